#pragma once
// The carrier's menus as a whole: the command-craft menu, the carrier's own
// order list, the selections of several fighters or shuttles that hand them
// to a wing order menu, the slot menus of one shuttle or ground vehicle, and
// the ground vehicle's orders. Craft records: 0 the carrier, 1 + i fighter
// i, 17 + i shuttle i, 33 + i ground vehicle i.
struct popup_menu;

popup_menu* menu_command_craft(popup_menu* menu, int row);
popup_menu* menu_command_craft_orders(popup_menu* menu, int row);
popup_menu* menu_select_fighters(popup_menu* menu, int row);
popup_menu* menu_select_shuttles(popup_menu* menu, int row);
// Shuttle and ground vehicle `menu_craft_slot`.
popup_menu* menu_sc_slot(popup_menu* menu, int row);
popup_menu* menu_oc_slot(popup_menu* menu, int row);
popup_menu* menu_vehicle_orders(popup_menu* menu, int row);
