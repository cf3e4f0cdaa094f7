#pragma once
// The Fleet C&C button's menu and the carrier's weapon-store and mine
// lamps' menus. Each is a handler of the menu protocol (menu_protocol.h).
struct popup_menu;

// One of the recently ordered entries is set.
bool recently_ordered_any();
// With fleet command refused, its reasons (any pick closes); otherwise
// 1 the command craft of the region, 2 the recently ordered craft.
popup_menu* menu_fleet_orders(popup_menu* menu, int row);
// The recently ordered craft; a pick opens that craft's own menu.
popup_menu* menu_recently_ordered(popup_menu* menu, int row);
// 1 lays a mine from the lamp's store, 2 cancels.
popup_menu* menu_mine_launch(popup_menu* menu, int row);
// The lamp's store: 1 makes it the current weapon (or frees the
// fire-control target it feeds), 2 designates a hostile for it.
popup_menu* menu_weapon_select(popup_menu* menu, int row);
// A fire-control target slot (1-8) of the player's craft names the store.
bool store_has_fatal_target(int store_slot);
