#pragma once
// The orders of an allied craft that takes the player's orders: orders for
// the craft itself (`menu_group_leader`, class type `menu_group_class`), its
// system switches, and orders for the craft in its bays or for its missiles.
// A bay craft is launched on its order: a direct order launches one at once,
// a targeted one leaves its class in `menu_order_group` for the pending
// order. Each is a handler of the menu protocol (menu_protocol.h).
struct popup_menu;
struct dynamic;

// The class type of the bay craft the group menu chose: 24 carriers, 23
// cruisers, 22 fighters, 21 transports, 20 shuttles, 7 marines.
extern int menu_group_category;
// The missile store (index in the leader's stock) the missile menu chose;
// -1 none. The pending order of code 26 launches one missile of it.
extern int menu_missile_store;
inline constexpr int order_launch_missile_code = 26;
inline constexpr int order_bay_craft_code = 27;

popup_menu* menu_group_orders(popup_menu* menu, int row);
// Weapons, launches, cloaking and halt switches; the recall of the flight group.
popup_menu* menu_system_controls(popup_menu* menu, int row);
// The leader's missile stores with missiles left.
popup_menu* menu_select_missile(popup_menu* menu, int row);
// The classes of `menu_group_category` aboard the leader, with counts.
popup_menu* menu_select_bay_craft(popup_menu* menu, int row);
// The orders a bay craft of class `menu_order_group` is launched with.
popup_menu* menu_bay_craft_orders(popup_menu* menu, int row);
// Clears both arrays, then counts the leader's craft aboard whose class has
// class type `menu_group_category`, one element per class in bay order (at
// most `capacity`; later classes are dropped).
void bay_craft_classes(dynamic& leader, int* classes, int* counts, int capacity);
// Launches one missile of store `menu_missile_store` of the launcher at the
// target (the pending order of code 26); false when none flew.
bool group_launch_missile(dynamic& launcher, dynamic& target);
// The module's state back to its start (tests, a new run).
void group_menus_reset();
