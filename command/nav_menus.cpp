// The navigation display's page menus (see nav_menus.h).
#include "command/nav_menus.h"

#include <string>

#include "command/hotspot_dispatch.h"
#include "command/hud_fields.h"
#include "command/menu_protocol.h"
#include "command/menu_stubs.h"
#include "command/target_menus.h"
#include "command/hover_feedback.h"
#include "command/radio.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "hud/hud.h"
#include "scene/scene.h"
#include "world/world.h"

namespace {

// Two page menus of the navigation display, both built through one helper that adds a clear-route
// row while a route exists. The rows are numbered from the text itself, so the order of the pieces
// in the text fixes the codes the handlers test. A choice either opens the target list as a child
// or acts on the map or route and closes every menu.
menu_action_table nid_map_table, nid_wts_table;

constexpr int nav_zoom_first_row = 3, nav_zoom_last_row = 19;
constexpr int nav_screen_navitron = 8;
constexpr int nav_screen_return = 20;

void nav_clear_route() {
    nav_cancel_target();
    hud_nav_clear_route();
}

popup_menu* nav_build(popup_menu_handler self, menu_action_table& table, std::string text) {
    // Appending it last keeps the fixed rows' codes unchanged: the clear row is 20 on the map menu
    // and 2 on the other.
    if (route_hud_current) text += "|Clear Navigation Route";
    return menu_build_rows(self, table, text);
}

}  // namespace

popup_menu* menu_nid_map(popup_menu* menu, int row) {
    if (!menu) {
        return nav_build(menu_nid_map, nid_map_table,
                         "NID MAP|-|Select Target@|-|Zoom Factor|1|2|4|8|16|32|64|128|256|512|1024|2048|4096|8192|"
                         "16384|32768|65536");
    }
    const int action = nid_map_table.action(row);
    if (action == 0 || action == 2) return menu;  // the zoom factor's label
    if (action == 1) {
        // Order code and region are set before the child opens, because `menu_open_child` runs the
        // child's build at once.
        menu_order_code = 13;
        menu_region = hud_view_region();
        return menu_open_child(menu, menu_nav_targets);
    }
    if (action >= nav_zoom_first_row && action <= nav_zoom_last_row) {
        // Factor 2^(row - 3): the exponent 26 - log2(factor).
        if (craft_record* c = craft_record_of(dynamics_player_craft())) set_map_zoom_exp(*c, 29 - action);
        return menu_done();
    }
    // Codes 0 to 19 are handled above, so only the clear row, 20, gets here.
    nav_clear_route();
    return menu_done();
}

popup_menu* menu_nid_wts(popup_menu* menu, int row) {
    if (!menu) return nav_build(menu_nid_wts, nid_wts_table, "NID WTS|-|Set Navigation Route");
    const int action = nid_wts_table.action(row);
    if (action == 1) {
        const dynamic* player = dynamics_player_craft();
        const region* here = player ? region_from_handle(player->region) : nullptr;
        // The name stays empty when there is no player craft or its region does not resolve. The
        // local string keeps the characters alive for the hook call below.
        const std::string name = here ? region_display_name(here->name()) : "";
        if (scene_host_hooks.set_screen) scene_host_hooks.set_screen(nav_screen_navitron, name.c_str(), nav_screen_return);
        view_mode = view_mode_tactical_map;
        radio_message_post(4, msgtree_lookup("ZRV82ONO"), "ZRV82ONO.WAV", nullptr, 500, 15, 4);
        return menu_done();
    }
    if (action == 2) {
        nav_clear_route();
        return menu_done();
    }
    return menu;
}
