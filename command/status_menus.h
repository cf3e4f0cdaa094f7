#pragma once
// The small menus behind the carrier display's status-page buttons and the
// tactical map's filter and waypoint buttons: which support craft or crew
// member the visual-data page shows, what the map shows, and the selected
// craft's slot, mission profile, current waypoint and that waypoint's order;
// and the step of the map's orbital weapon. Every handler follows the menu
// protocol (menu_protocol.h).
#include <cstdint>

struct popup_menu;

// The Support Ship Status page's craft list: the player's asset's fighter,
// shuttle and ground-vehicle slots; a pick sets the page's craft index and
// shows the page.
popup_menu* menu_support_craft_list(popup_menu* menu, int row);
// The Crew Status page's lists (whole-menu texts MENU_CVD_PERSON_CLASS,
// MENU_OFFICER, MENU_PILOT): the class, then the officer or pilot shown.
popup_menu* menu_crew_classes(popup_menu* menu, int row);
popup_menu* menu_officers(popup_menu* menu, int row);
popup_menu* menu_pilots(popup_menu* menu, int row);
// The tactical map's filter: 31 toggles over `tacops_filter` and
// `tacops_display_flags`, and Done.
popup_menu* menu_tacops_filter(popup_menu* menu, int row);
// The filter's rows: the flag word a toggle flips (0 `tacops_filter`, 1
// `tacops_display_flags`), its bit, and whether its mark shows the bit clear.
struct tacops_filter_row {
    const char* text;
    int word;
    int32_t bit;
    bool inverted;
};
inline constexpr int tacops_filter_row_count = 31;
extern const tacops_filter_row tacops_filter_rows[tacops_filter_row_count];

// The map's waypoint buttons: the craft slot edited, a fighter's mission
// profile, the current waypoint and its order.
popup_menu* menu_select_craft(popup_menu* menu, int row);
popup_menu* menu_select_profile(popup_menu* menu, int row);
popup_menu* menu_select_waypoint(popup_menu* menu, int row);
popup_menu* menu_waypoint_action(popup_menu* menu, int row);

// The map's next orbital weapon: the first qualifying store slot after the
// selected one whose item differs from it, else the first qualifying slot,
// else none (-1); the weapon's state goes back to idle.
void tacops_next_ots_weapon();
