// Stand-ins of the menus still to come (see menu_stubs.h).
#include "command/menu_stubs.h"

#include "dynamics/dynamics.h"

namespace {
popup_menu* menu_stub_open(const char* name, popup_menu* menu) {
    if (!menu) standin_record(name, nullptr);
    return menu;
}
}  // namespace

popup_menu* menu_planet_regions(popup_menu* menu, int) { return menu_stub_open("menu_planet_regions", menu); }
popup_menu* menu_support_craft_list(popup_menu* menu, int) { return menu_stub_open("menu_support_craft_list", menu); }
popup_menu* menu_officers(popup_menu* menu, int) { return menu_stub_open("menu_officers", menu); }
popup_menu* menu_crew_classes(popup_menu* menu, int) { return menu_stub_open("menu_crew_classes", menu); }
popup_menu* menu_tacops_filter(popup_menu* menu, int) { return menu_stub_open("menu_tacops_filter", menu); }
popup_menu* menu_select_profile(popup_menu* menu, int) { return menu_stub_open("menu_select_profile", menu); }
popup_menu* menu_select_craft(popup_menu* menu, int) { return menu_stub_open("menu_select_craft", menu); }
popup_menu* menu_select_waypoint(popup_menu* menu, int) { return menu_stub_open("menu_select_waypoint", menu); }
popup_menu* menu_waypoint_action(popup_menu* menu, int) { return menu_stub_open("menu_waypoint_action", menu); }
popup_menu* menu_diag_select_class(popup_menu* menu, int) { return menu_stub_open("menu_diag_select_class", menu); }
popup_menu* menu_diagnostics(popup_menu* menu, int) { return menu_stub_open("menu_diagnostics", menu); }

void tacops_next_ots_weapon() { standin_record("tacops_next_ots_weapon", nullptr); }

int diag_mode = 0;
region* diag_region = nullptr;
dynamic* diag_subject = nullptr;
