#pragma once
// LOGISTIX, the logistics computer (screen id 18): its tabs and page loop,
// the power page that shares the reactor's output among the ship's systems
// with sliders, the mineral levels, the cargo page that lists the stores by
// category and fills the cargo pod, the load-out page that arms a fighter's
// or ground vehicle's ten item slots, and the finances line.
#include <cstdint>
#include <string>
#include <vector>

#include "frontend/kit.h"

// ---- the screen and its tabs ----

// True when the player is at a headquarters, station or base (the stored
// location kind is not 0).
extern bool logistix_at_base;
// The load-out button ("lxcrb1.bmp"; its idle look is the deck tabs' marker).
extern fe_bitmap logistix_loadout_button;
// The sixteen unit-number buttons: inactive and active picture of unit n + 1.
extern fe_bitmap launch_unit_bitmaps[16][2];

// Tabs shown for a ship type: 1 for a fighter, 2 for a shuttle or vehicle,
// 3 otherwise.
int logistix_tab_count(int ship_type);
// An armed fighter (its class has weapon systems) or an armed ground
// vehicle (its class has system 4) of the player's own.
bool logistix_offers_loadout();
// In open space with the LOGISTIX computer (carrier component 15) or the
// main computer (3) destroyed.
bool logistix_computer_blocked();

void launch_unit_buttons(int load);
int logistix_screen();
void logistix_tabs();

// ---- the power page ----

// The slider bitmaps of the power page ("slider01.bmp", "slider02.bmp").
extern fe_bitmap logistix_power_frame, logistix_power_fill;
constexpr int logistix_no_system = 19;

int logistix_power_page(int ignored);
// Steps 1 to 3 of the page: its picture, lines, sliders, spots and the
// opening sweep (the page is then ready for the modal loop).
void logistix_power_page_draw();
void logistix_power_totals(bool update_only);
void logistix_minerals();
void logistix_power_line(int system, int allocation);
void logistix_slider(const fe_bitmap& frame, const fe_bitmap& fill, int y, int x, int percent);
void logistix_power_slider(const fe_bitmap& frame, const fe_bitmap& fill, int system, int percent);
// Green at 90 % of the reference or more, yellow at 50 %, else red; with no
// reference (0 or below) green above 0, else red.
uint32_t logistix_level_colour(int value, int reference);
// A system's allocation as a percentage of its maximum (0 when the maximum is 0).
int logistix_power_percent(int system);
int logistix_power_down(fe_hotspot* spot);
int logistix_power_up(fe_hotspot* spot);

// ---- the cargo and load-out pages ----

constexpr int logistix_category_count = 8;
constexpr int logistix_list_rows = 21;
struct logistix_item_range {
    int first, last;
};
extern const logistix_item_range logistix_categories[logistix_category_count];
// The names of the unique items 435 to 444; null for another item.
const char* logistix_unique_name(int item);
// The name a list shows for an item (a bounded copy of the item table's).
const char* logistix_item_name(int item);

extern int logistix_category;
extern int logistix_first_item;
extern bool logistix_loadout_mode;
extern std::vector<int> logistix_loadout_items;
extern int logistix_selected_row;  // -1 none
extern int logistix_amount;
// The category buttons (state 0, 1), the transfer buttons "lxrb0".."lxrb3"
// and the bay sliders ("slider05.bmp", "slider06.bmp").
extern fe_bitmap logistix_category_buttons[logistix_category_count][2];
extern fe_bitmap logistix_transfer_buttons[4];
extern fe_bitmap logistix_bay_frame, logistix_bay_fill;

int logistix_cargo_page(int redraw_only);
int logistix_loadout_page(int ignored);
int logistix_choose_category(fe_hotspot* spot);
int logistix_category_menu(fe_hotspot* spot);
void logistix_item_list();
int logistix_item_scroll(fe_hotspot* spot);
int logistix_item_clicked(fe_hotspot* spot);
int logistix_transfer_changed(fe_hotspot* spot);
int logistix_slot_changed(fe_hotspot* spot);
int logistix_transfer_box(fe_hotspot* spot);
void logistix_amount_box();
void logistix_bay_labels();
void logistix_bay_levels();
int logistix_item_held(int item);
int logistix_holder_free(int row);
int logistix_item_at(int row);
void logistix_load_category_buttons();
void logistix_free_category_buttons();
void logistix_finances_line();

// The categories the menu offers: eight in a shuttle, seven otherwise.
int logistix_menu_categories();
// The load-out page's list: the asset's own LOADOUT, or for a fighter or
// close-air asset every LOADOUTS row, sorted without repeats.
std::vector<int> logistix_build_loadout_list();
// The first row after paging `direction` (-1, 1) pages from `first`, kept
// within the category (or the load-out list).
int logistix_page_from(int first, int direction);
// The holder rows of the player's ship: capacity per row (0: not shown).
int logistix_holder_capacity(int row);
int logistix_holder_rows();
// Moves `amount` of the item between the stores and the pod (1 in, -1
// back, 0 all the stores hold); the amount that moved.
int logistix_pod_move(int item, int amount);
// Arms (+1) or clears (-1) one item slot of the player's craft with the
// item; true when a slot changed.
bool logistix_slot_step(int item, int direction);

// ---- the systems page: decks, craft and their systems ----

// Selection kinds: 0 the carrier's decks, 1 FC, 2 SC, 3 OC, 4 TP, 5 drone.
constexpr int logistix_list_rows_per_page = 18;
constexpr int logistix_service_result = 0;

// The selection within the shell's caches (kind, deck or craft number) and
// this page's own state.
extern int logistix_system;       // system within the selection, -1 none
extern int logistix_system_row;   // its row on screen, -1 none
extern int logistix_strip_first;  // first entry of the craft strip (a multiple of 4)
extern int logistix_list_page;    // page of 18 system rows
extern int logistix_engineer_first;  // 0, 10, or 20 at a base
extern int logistix_last_type_button;
// The action buttons "lxcbut<k><s>.bmp": button k 0..4, state 0 disabled, 1 enabled.
extern fe_bitmap logistix_action_buttons[5][2];
extern fe_bitmap logistix_deck_strip_button;  // "lx-but.bmp"
extern fe_bitmap logistix_back_arrow, logistix_right_arrow, logistix_right_arrow_off;
extern fe_bitmap logistix_charge_frame, logistix_charge_fill;

// The first and last component index of a selection; false for no such entry.
bool logistix_component_range(int type, int index, int* first, int* last);
// The place of a component index or of a decontamination duty 738..741.
const char* logistix_component_place(int component_or_duty);
// "FC  3", "  DECK  1"; empty for no selection (index -1).
std::string logistix_craft_title(int type, int index);
// "FC3", "CC DECK 1".
std::string logistix_craft_short_title(int type, int index);

bool logistix_craft_usable(int type, int index);
bool logistix_craft_aboard(int type, int index);
bool logistix_craft_deployed(int type, int index);
bool logistix_craft_destroyed(int type, int index);
bool logistix_craft_serviceable(int type, int index);
bool logistix_deck_radiated(int type, int index);

// Component of entry k of the selection (-1 outside) and its system row (-1 none).
int logistix_component_of(int type, int index, int k);
int logistix_system_type_of(int type, int index, int k);
// The entries k of the selection the list shows, all pages, in order.
std::vector<int> logistix_listed_systems(int type, int index);
// The row's label: the system's name, with the chosen upgrade for 51, 52, 63, 64.
std::string logistix_system_label(int type, int index, int k);
uint32_t logistix_system_colour(int state, int condition);
// A player of another side than the base's gets no free service.
bool logistix_friendly_base();
// True when the player flies a craft of his own, which then is the selection.
bool logistix_sync_player_craft();
// The picture's file for a selection: a model or asset name with "bmp" for its extension.
std::string logistix_picture_name(int type, int index);

int logistix_systems_page(int ignored = 0);
// The page's entry (pictures, strip or own craft, engineers) without the loop.
void logistix_systems_page_draw();
// The page's pictures released and its spots cleared.
void logistix_systems_release();
int logistix_craft_type_clicked(fe_hotspot* spot);
void logistix_craft_strip(bool scroll_only, int type);
int logistix_strip_scroll(fe_hotspot* spot);
int logistix_strip_back(fe_hotspot* spot);
void logistix_craft_picture(int index);
void logistix_title_bar(const char* text);
int logistix_craft_selected(fe_hotspot* spot);
void logistix_system_list();
int logistix_list_scroll(fe_hotspot* spot);
int logistix_system_clicked(fe_hotspot* spot);
void logistix_draw_system_row(int k, int row, bool highlighted);
int logistix_engineer_page(fe_hotspot* spot);
void logistix_engineer_list();
int logistix_clear_radiation(fe_hotspot* spot);
void logistix_refresh_engineers();
void logistix_refresh_systems();

// ---- repairs, upgrades and craft service ----

// The item a part stands for: the chosen upgrade for 990..993 (0 when the
// asset has no such list), else the part itself.
int logistix_part_item(int part);
// What is at hand of an item: the market's stock at a base, else the stores.
int logistix_available(int item);
bool logistix_can_replace(int component);
bool logistix_can_repair_with_parts(int component);
bool logistix_can_upgrade(int component);
uint32_t logistix_part_colour(int needed, int available);

// A service quote of one component at the bound market.
struct logistix_quote_figures {
    bool replace = false;       // part 0 is a part and still needed
    bool replace_stock = false; // the market holds it
    long long replace_cost = 0;
    int replace_tenths = 0;     // hours x 10
    int taken = 0, shortfall = 0;
    long long parts_cost = 0;
    bool destroyed_main = false;  // a destroyed system whose main part is missing
    bool none_to_take = false;    // parts missing, none in the market
    bool with_parts = false;      // the repair with parts is offered
    long long repair_cost = 0;
    int repair_hundredths = 0;    // hours x 100
    int result = 0;               // condition after the repair
};
logistix_quote_figures logistix_quote_of(int component);
// Affordable: always at a friendly base, else when the credits cover it.
bool logistix_affordable(long long cost);
// Pays and repairs: kind 2 with parts, 3 replacement; the minutes of service.
int logistix_pay_repair(int component, int kind);
void logistix_note_service_time(int minutes);
extern int logistix_service_minutes;  // the longest service of this visit

void logistix_parts_panel(int component, int flags);
int logistix_parts_page(fe_hotspot* spot);
int logistix_repair_clicked(fe_hotspot* spot);
void logistix_repair_status(int component, bool partial);
int logistix_engineers_changed(fe_hotspot* spot);
int logistix_upgrade_clicked(fe_hotspot* spot);
void logistix_upgrade_list(int component);
int logistix_upgrade_chosen(fe_hotspot* spot);
int logistix_service_craft(fe_hotspot* spot);
void logistix_repair_quote(int component);
int logistix_quote_clicked(fe_hotspot* spot);
// Engineers on a repair and idle: the base crews at a base, else the ship's.
int logistix_engineers_on(int component);
int logistix_engineers_idle();

// The screen's state back to its start, its pictures released (tests).
void logistix_reset();
