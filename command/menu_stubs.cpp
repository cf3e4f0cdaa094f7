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


