#pragma once
// The menus the hotspots open whose handlers are still to come. Until each
// lands it opens nothing: its build call records its name (`standin_record`)
// and returns null. Each handler's own change deletes its stand-in here.
struct popup_menu;
struct region;
struct dynamic;

// The planet zone menus (Mission Zone of the region target menu).
popup_menu* menu_planet_regions(popup_menu* menu, int row);
// The status-page, tactical-map filter and waypoint menus.
popup_menu* menu_support_craft_list(popup_menu* menu, int row);
popup_menu* menu_officers(popup_menu* menu, int row);
popup_menu* menu_crew_classes(popup_menu* menu, int row);
popup_menu* menu_tacops_filter(popup_menu* menu, int row);
popup_menu* menu_select_profile(popup_menu* menu, int row);
popup_menu* menu_select_craft(popup_menu* menu, int row);
popup_menu* menu_select_waypoint(popup_menu* menu, int row);
popup_menu* menu_waypoint_action(popup_menu* menu, int row);
// The diagnostic menus.
popup_menu* menu_diag_select_class(popup_menu* menu, int row);
popup_menu* menu_diagnostics(popup_menu* menu, int row);

// The tactical map's next orbital weapon (records "tacops_next_ots_weapon").
void tacops_next_ots_weapon();
// The diagnostics' mode, region and subject, set before their menus open.
extern int diag_mode;
extern region* diag_region;
extern dynamic* diag_subject;
