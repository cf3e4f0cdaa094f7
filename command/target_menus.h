#pragma once
// The target-picking menus: the second pick of an order (its object, among
// the region's objects by category, the recently observed objects or the
// priority targets), which completes the pending order (pending_order.h).
// They also make an object the player's target, show it on the tactical
// map, put it on the priority list or give it to a fire-control slot.
struct popup_menu;

// "Targets In <region>": the categories of `menu_region`, the recently
// observed and the priority list, and for code 30 the map's view rows.
popup_menu* menu_targets_in_region(popup_menu* menu, int row);
// The radar's target menu and the navigation map's: the title and the
// category rows come from MENU_TAC_TARGETS and MENU_NAV_TARGETS.
popup_menu* menu_tac_targets(popup_menu* menu, int row);
popup_menu* menu_nav_targets(popup_menu* menu, int row);
// The objects of `menu_region` in `menu_target_category`, one row each.
popup_menu* menu_object_class_targets(popup_menu* menu, int row);
// The recently observed objects that pass `recently_observed_filter`.
popup_menu* menu_recently_observed(popup_menu* menu, int row);
// The priority targets; a row removes, replaces, views or picks by
// `priority_menu_mode` (1 to 4).
popup_menu* menu_priority_items(popup_menu* menu, int row);

// The category a target menu's objects must pass (0-15); the whole test of
// one contact for the pending order's code, for tests and the benchmark.
struct object_core;
bool menu_target_category_matches(object_core* object, int colour, int category, int code);
