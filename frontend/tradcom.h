#pragma once
// TRADCOM, the trading computer (screen id 9): at a station or base it lists
// the market's goods by category with their price, what the player holds
// (with what damaged systems still need) and the market's stock; it buys
// into and sells out of the player's holds, hires crew, searches the holds
// for contraband where the place forbids it, and shows the planet and its
// star system.
#include <cstdint>
#include <string>
#include <vector>

#include "frontend/kit.h"
#include "frontend/kit_text.h"

struct nav_point;

// ---- state ----

constexpr int tradcom_personnel = 7;  // the category of hired crew, items 455..458
constexpr int tradcom_rows = 15;
extern int tradcom_category;
extern int tradcom_first_item;
extern int tradcom_last_item;
extern int tradcom_info_item;  // -1 none
extern int tradcom_page;       // 0 trade, 1 information
// Per item, what the damaged systems of the carrier and its craft still need.
extern int tradcom_needed[462];
extern fe_font_record tradcom_info_font;
// The buy, sell and hire buttons (kind 0..2, state 0 or 1).
extern fe_bitmap tradcom_buttons[3][2];
extern fe_bitmap tradcom_slider_frame, tradcom_slider_fill;

// ---- the screen ----

int tradcom_screen();
// The entry (market, background, search, fonts, pictures, tabs, the trade
// page) and the way out, around the modal loop.
void tradcom_enter();
void tradcom_leave();
int tradcom_tab_clicked(fe_hotspot* spot);
void tradcom_trade_page(bool from_click);
void tradcom_info_page();
void tradcom_list(int category, bool is_new);
void tradcom_row(int row, bool refresh);
int tradcom_scroll(fe_hotspot* spot);
int tradcom_category_menu(fe_hotspot* spot);
int tradcom_buy(fe_hotspot* spot);
int tradcom_sell(fe_hotspot* spot);
int tradcom_hover(fe_hotspot* spot);
void tradcom_info_box(int item);
void tradcom_notice(const char* text);
void tradcom_hold_labels();
void tradcom_hold_levels();

// ---- the rules ----

// The count of an item held by the unit of the current selection
// (`fe_ship_kind_cache`): 0 the carrier's stores, 2 a shuttle's cargo (its
// crew and officers counted in the stores), 3 a ground vehicle's cargo, 4 the
// transporter's store; another kind 0.
int loadout_cargo_count(int ignored, int index, int item);
// Trading goes to the holder of the player's ship type: 0 the stores, 2 the
// shuttle's cargo, 3 the vehicle's; others hold nothing and take nothing.
int tradcom_held(int item);
// How much of `count` does not fit (0: it all fits).
int tradcom_overflow(int item, int count);
void tradcom_add_to_holder(int item, int count);
// The persons aboard the shuttle as its crew.
int tradcom_craft_crew(int shuttle);
void tradcom_compute_needed();
// 1 - (low + (high - low) x the market's random factor) % by the item's class.
double tradcom_sell_factor(int item);
// What a sale of one unit pays: the integer part of factor x price.
int64_t tradcom_sale_value(int item);
// The text key of the notice that refuses buying one unit, or null when the
// purchase goes through: money first, then room, then stock.
const char* tradcom_buy_refusal(int item);
// Buys (refusal null) or sells one unit; the refusal's key or null.
const char* tradcom_buy_one(int item);
const char* tradcom_sell_one(int item);
// The categories the menu offers, in order (7 personnel).
std::vector<int> tradcom_menu_categories();
// The first category of the trade page by caste.
int tradcom_first_category();
// The first and last item of a category.
void tradcom_category_items(int category, int* first, int* last);

// The place of the player's location in the current region: its stations
// first, then its bases; null when the location names neither. `is_base`
// tells which list it came from.
const nav_point* tradcom_place(bool ignore_case, bool* is_base = nullptr);
// Binds the market of the place the player is at, unless it is bound.
void tradcom_bind_market();
// The violation check on entry: the search, then the notice when anything
// was taken.
void tradcom_violation_check();
// The search alone: removes the contraband of the holds searched, records
// the violation and its log entry; the number of counts taken. `pod_draw`
// (0..99) decides whether the cargo pod is searched too (above 20); below 0
// it is drawn.
int tradcom_confiscate(int pod_draw);
// The pod is searched on a draw above 20.
bool tradcom_pod_searched(int draw);
// The text key of a planet letter: kind 0 type, 1 weather, 2 temperature.
const char* tradcom_letter_key(int kind, char letter);

// The screen's state back to its start, its pictures and font released (tests).
void tradcom_reset();
