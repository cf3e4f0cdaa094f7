#pragma once
// The cargo and ground-vehicle menus of a shuttle or ground vehicle cockpit:
// pick items out of the craft's hold and move them into the carried ground
// vehicle, back into the shuttle, or out into a new cargo pod beside the
// craft; collect a targeted cargo pod; deploy, cargo-handle or pick up the
// ground vehicle a shuttle carries. Each is a handler of the menu protocol
// (menu_protocol.h). Shuttle n is craft record 17 + n and SC record n of
// the command state, ground vehicle n craft record 33 + n and OC record n;
// the craft is `menu_craft_slot` of kind `hotspot_cockpit_kind` (2 shuttle,
// 3 ground vehicle).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct popup_menu;

// The units of each item selected for the next transfer (0 not selected).
extern std::array<int16_t, 462> cargo_selection;
void cargo_selection_clear();
// The item of each listed item row of the open cargo menu (row 4 first).
extern std::vector<int> cargo_row_items;
// The destinations the transfer menu offers: 1 the shuttle, 2 the ground
// vehicle, 4 a cargo pod.
extern int cargo_transfer_targets;
// The hold the selection comes from: 0 the shuttle's, 1 the vehicle's.
extern int cargo_transfer_source;

// An item's name as a menu row shows it (control characters dropped), ""
// for an item past the table.
std::string cargo_item_name(int item);

// The shuttle's hold: its name row, Transfer, Collect, a ticking row per item.
popup_menu* menu_shuttle_cargo(popup_menu* menu, int row);
// The same for the ground vehicle (the cockpit's, or the one the shuttle carries).
popup_menu* menu_vehicle_cargo(popup_menu* menu, int row);
// Where the selection goes: the ground vehicle, the shuttle or a cargo pod.
popup_menu* menu_cargo_transfer(popup_menu* menu, int row);
// The shuttle's ground vehicle on a planet surface: deploy, its cargo, or
// picking one up.
popup_menu* menu_atv_options(popup_menu* menu, int row);
// The ground vehicles standing in the region that the shuttle may pick up.
popup_menu* menu_atv_extract(popup_menu* menu, int row);
