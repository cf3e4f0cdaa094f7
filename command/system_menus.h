#pragma once
// The cockpit's ship-system menus: the priority list and its bulk add and
// remove, the mission page, the main gun's and the turret arrays' charge
// levels, and the shields, cloak, reactor and engines of the player's craft.
// Each is a handler of the menu protocol (menu_protocol.h); most take their
// title and rows from one text key, so the row numbers below are the rows
// that key's text gives, in that order.
#include <cstdint>

struct popup_menu;

// What the bulk priority menus do with their pick: 1 add, 2 remove, 0 none.
extern int priority_add_all_mode;
// The player's craft is in a jump: its cloak menu is locked.
extern uint8_t menu_cloak_locked;

// 1 remove one, 2 remove all, 3 add one (from the map's region), 4 add all,
// 5 clear the list, 6 view it.
popup_menu* menu_priority_control(popup_menu* menu, int row);
// 1 hostile, 2 neutral, 3 friendly, then by race, caste and class; without
// graphics (the dedicated server) only race, caste and class.
popup_menu* menu_priority_all(popup_menu* menu, int row);
popup_menu* menu_priority_race(popup_menu* menu, int row);
popup_menu* menu_priority_caste(popup_menu* menu, int row);
popup_menu* menu_priority_class(popup_menu* menu, int row);
// 1 the visual-data display on its mission page, 2 the mission key.
popup_menu* menu_mission(popup_menu* menu, int row);
// Rows 1-11 the main gun's charge level 0-10; row 12 the carrier's main-gun
// toggle or a ground vehicle's gun modes.
popup_menu* menu_iod_set(popup_menu* menu, int row);
// Rows 1-11 the turret arrays' level 0-10; leaving 0 arms them and says so.
popup_menu* menu_pta_set(popup_menu* menu, int row);
// Rows 1-5 the shields at 0, 25, 50, 75 or 100 percent.
popup_menu* menu_shield_set(popup_menu* menu, int row);
// 1 cloak on, 2 cloak off; during a jump only a notice.
popup_menu* menu_cloak_set(popup_menu* menu, int row);
// 1 start, 2 stop.
popup_menu* menu_reactor_set(popup_menu* menu, int row);
popup_menu* menu_engine_set(popup_menu* menu, int row);
