#pragma once
// The drone menus of a shuttle cockpit (show a drone's cargo, deploy the
// carried drone, watch a deployed drone on the video link, pick one up,
// unload the carried drone's cargo) and the shuttle order menu, for the
// player's shuttle or shuttles ordered from the carrier, singly or as a
// wing. Each is a handler of the menu protocol (menu_protocol.h). The
// shuttle is craft record 17 + `menu_craft_slot`; the drones out are the
// carrier record's `drones` handles.
struct popup_menu;

// The drone (0-15) whose cargo `menu_drone_cargo` shows.
extern int menu_drone_index;

popup_menu* menu_drone_options(popup_menu* menu, int row);
// The deployed drones in the player's region: the chosen one becomes the
// target, shown on the video link.
popup_menu* menu_drone_target(popup_menu* menu, int row);
// The deployed drones in the player's region: the shuttle picks one up.
popup_menu* menu_drone_extract(popup_menu* menu, int row);
// The drones whose cargo may be shown: out in the region, or carried by
// the player's shuttle.
popup_menu* menu_drone_cargo_list(popup_menu* menu, int row);
// The cargo of drone `menu_drone_index`.
popup_menu* menu_drone_cargo(popup_menu* menu, int row);
// The orders of the shuttles of `menu_order_craft`; the rows by
// `menu_order_sections` (1 navigation, 2 targets, 4 direct orders) and
// `menu_show_systems`.
popup_menu* menu_shuttle_orders(popup_menu* menu, int row);
