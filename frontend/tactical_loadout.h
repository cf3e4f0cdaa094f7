#pragma once
// The tactical computer's load-out tab (tab value 1): a bar of picture menus
// chooses the transporter, the carrier, a fighter, a shuttle or a ground
// vehicle and one of its pages. The weapons, probes and mines pages move
// items one at a time between the carrier's stores and launcher slots; a
// destroyed unit is replaced from the spare units in store; the crew page
// moves crew onto and off the transporter, a shuttle or a ground vehicle;
// the cargo page moves items between the stores and a unit's hold and picks
// the vehicle and drone a shuttle carries; the drone page unloads or
// jettisons a drone's cargo.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "frontend/kit.h"

// ---- unit kinds, menus and pictures ----

enum : int {
    loadout_carrier = 0,
    loadout_fighter = 1,
    loadout_shuttle = 2,
    loadout_vehicle = 3,
    loadout_transporter = 4,
    loadout_drone = 5,
};
// Menu items: 0 weapons, 1 probes, 2 mines, 3 crew, 4 cargo, 5 drone, 6 the
// root picture, 7 the unit-number strip, 8 back.
enum : int {
    loadout_item_weapons = 0,
    loadout_item_probes = 1,
    loadout_item_mines = 2,
    loadout_item_crew = 3,
    loadout_item_cargo = 4,
    loadout_item_drone = 5,
    loadout_item_root = 6,
    loadout_item_strip = 7,
    loadout_item_back = 8,
};
constexpr int loadout_picture_count = 9;
constexpr int loadout_strip_units = 4;
constexpr int loadout_stock_rows = 20;
// Spare units in the stores.
enum : int { spare_fighter = 168, spare_shuttle = 225, spare_vehicle = 98, spare_drone = 188 };

// The menu's items, left to right.
std::vector<int> loadout_menu_items(int menu);
// The menu a kind opens: 2 the carrier (9 for the "unarmed transport" role,
// 10 for "armed transport"), 3, 4, 5 the unit strips of fighters, shuttles
// and ground vehicles.
int loadout_kind_menu_of(int kind);
// The menu of one unit: 8 a fighter, 6 a shuttle, 7 a ground vehicle; -1 other.
int loadout_unit_menu_of(int kind);
// The unit indices the strip shows from the first one shown.
std::vector<int> loadout_strip_units_from(int kind, int first);

extern fe_bitmap loadout_pictures[loadout_picture_count];
extern fe_bitmap loadout_none[2];  // "none0.bmp", "none1.bmp"
extern fe_bitmap loadout_next_arrow;  // "ar51.bmp"
extern fe_bitmap loadout_unload_all[2], loadout_jettison_all[2];
extern fe_bitmap loadout_gauge_frame, loadout_gauge_fill;
extern fe_bitmap loadout_bar, loadout_bar_copy;
extern int loadout_first_unit;  // first unit shown in the strip (0, moved by 4)
extern int loadout_menu;        // the menu the bar shows

// ---- the screen and its menus ----

int loadout_screen();
// The tab's entry (pictures, the root menu) and its way out, around the loop.
void loadout_open();
void loadout_close();
int loadout_root_menu(fe_hotspot* spot);
// Lays the menu's items into the bar, centred; the items' screen x into
// `xs` (at least 4 entries) from the bar's screen x; the item count.
int loadout_menu_draw(int menu, int* xs, int x);
int loadout_kind_menu(fe_hotspot* spot);
int loadout_unit_menu(fe_hotspot* spot);
int loadout_transporter_menu(fe_hotspot* spot);
int loadout_item_action(fe_hotspot* spot);
// The item's work (after the click): the unit check, then its page.
void loadout_item_run(int item);

// ---- the stock list (weapons, probes, mines) ----

struct loadout_stock_state {
    int category = 0;  // 0 weapons, 1 probes, 2 mines
    int first = 0, last = -1;
    int top = 0;
    int selected = -1;
    std::array<int16_t, 30> loaded{};
};
extern loadout_stock_state loadout_stock;

// The item range of a category for a kind; false when the kind has none.
bool loadout_stock_range(int kind, int category, int* first, int* last);
// The unit's slots of the category: the carrier's 20 weapon, 10 probe or 10
// mine slots, a fighter's or ground vehicle's 10; 0 for another.
int loadout_slot_count(int kind, int category);
int loadout_slot_item(int kind, int index, int category, int slot);
void loadout_slot_put(int kind, int index, int category, int slot, int item);
// The stock shown for an item: 1 with the unlimited flag set.
int loadout_stock_of(int item);
// How many slots of the selected unit hold each item of the range.
void loadout_count_loaded();
enum : int { loadout_moved, loadout_no_slot, loadout_no_stock, loadout_not_loaded, loadout_kept };
// One item into the first empty slot, or out of the first slot holding it:
// what happened (the notice belongs to no_slot and not_loaded).
int loadout_load_one(int kind, int index, int category, int item);
int loadout_unload_one(int kind, int index, int category, int item);
void stock_list_open(int category);
void stock_list_draw(bool full);
// The row's arrow buttons only with `buttons` (a redrawn row keeps its own).
void stock_row_draw(int row, bool buttons);
void slot_gauges_draw(bool full, int item);
// The gauges of the bays from `first_bay` to 3 that have a capacity, from y 185.
void loadout_bay_gauges(int first_bay);
// A label, the free space in its level colour and the slider at y.
void loadout_gauge(int y, const std::string& label, int free, int capacity);
int stock_load_clicked(fe_hotspot* spot);
int stock_unload_clicked(fe_hotspot* spot);

void carrier_weapon_slot_set(int slot, int item);
void carrier_probe_slot_set(int slot, int item);
void carrier_mine_slot_set(int slot, int item);

// ---- the unit check and replacements ----

struct loadout_unit_lines {
    int answer = 0;           // 0 usable, 1 destroyed or ejected, 2 not aboard
    const char* first = nullptr;   // key of the first line
    const char* second = nullptr;  // key of the second line
    bool replace = false;     // the replace button is offered
};
loadout_unit_lines loadout_unit_state(int kind, int index);
int loadout_unit_check(int kind, int index, int page);
// A free fighter bay (undamaged, unoccupied), -1 none.
int loadout_free_fc_bay();
// Takes a spare of the kind from the stores and sets the unit up afresh;
// false (nothing changed) when the check offers no replacement.
bool loadout_replace(int kind, int index);
int loadout_replace_clicked(fe_hotspot* spot);

// ---- the crew page ----

struct loadout_crew_state {
    int duty = 0;      // the transfer duty
    int capacity = 0;  // 10 transporter, 20 shuttle, 4 ground vehicle
    std::array<int16_t, 20> list{};  // personnel slots, 255 free
    int group = 0;     // 0 officers .. 7 prisoners
    int top = 0;
};
extern loadout_crew_state loadout_crew;
struct loadout_crew_group {
    int first, size;
};
extern const loadout_crew_group loadout_crew_groups[8];

void crew_transfer_target(int kind, int index);
void crew_transfer_page(int group, bool reset);
bool loadout_crew_may_move(int slot);
// True when the person moved.
bool loadout_crew_add(int slot);
bool loadout_crew_remove(int slot);
std::string loadout_crew_name(int slot);

// ---- the cargo page ----

struct loadout_cargo_state {
    int category = 0;
    int first = 0, last = 41;
    int top = 0;
};
extern loadout_cargo_state loadout_cargo;
constexpr int loadout_cargo_rows = 16;
constexpr int loadout_cargo_categories = 7;
extern const int loadout_cargo_ranges[loadout_cargo_categories][2];
constexpr int loadout_transporter_capacity = 1500;
constexpr int loadout_carried_space = 750;

// What the selected unit holds of an item, its free space and capacity.
int loadout_unit_cargo(int item);
int loadout_unit_free();
int loadout_unit_capacity();
bool loadout_unit_holds_cargo();
// The notice's key, or null when the move went through or did nothing quietly.
const char* loadout_cargo_load_one(int item);
bool loadout_cargo_unload_one(int item);
// "TRADCOM_MSG3" nothing held, "TRADCOM_MSG4" something left, "TRADCOM_MSG5" all moved.
const char* loadout_cargo_unload_all();
void cargo_page(int category, bool reset);
void cargo_gauges_draw(bool full, int item);
void sc_carried_units_draw();
// Choice 0 none, k the unit k - 1; the notice shown (empty: none).
std::string loadout_carry_vehicle(int shuttle, int choice);
std::string loadout_carry_drone(int shuttle, int choice);
// The drones the lists offer: as many as the asset has shuttle classes.
int loadout_drone_count();

// ---- the drone page ----

std::string loadout_drone_status_line(int drone);
struct loadout_drone_row {
    int item, count;
};
std::vector<loadout_drone_row> loadout_drone_rows(int drone);
// False when some cargo did not fit in the stores.
bool loadout_drone_unload(int drone);
void loadout_drone_jettison(int drone);
void drone_page(int drone, bool reset);

// The tab's state back to its start, its pictures released (tests).
void loadout_reset();
