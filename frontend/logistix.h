#pragma once
// LOGISTIX, the logistics computer (screen id 18): its tabs and page loop,
// the power page that shares the reactor's output among the ship's systems
// with sliders, the mineral levels, the cargo page that lists the stores by
// category and fills the cargo pod, the load-out page that arms a fighter's
// or ground vehicle's ten item slots, and the finances line.
#include <cstdint>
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
// The page behind tab 1 until the systems page is built.
int logistix_systems_page();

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

// The screen's state back to its start, its pictures released (tests).
void logistix_reset();
