#pragma once
// The fighters' menus: the orders of one fighter or a wing, the missile
// load-out that launches fighters waiting in their bays, and the menu of a
// fighter's slot lamp.
struct popup_menu;

// The orders of the craft of `menu_order_craft` (one fighter, or a wing);
// the rows by `menu_order_sections` and `menu_show_systems`.
popup_menu* menu_fighter_orders(popup_menu* menu, int row);
// "Missile Loadout": each row gives the ordered fighters that are not out
// yet its mission profile and launches them.
popup_menu* menu_fc_loadout(popup_menu* menu, int row);
// The slot lamp of fighter `menu_craft_slot`.
popup_menu* menu_fc_slot(popup_menu* menu, int row);
// The mission profile of load-out row 1-10; -1 outside.
int fc_loadout_profile(int row);
