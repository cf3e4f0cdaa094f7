/*
 * Adds the single-player parts to the ship computer and the 3D view. Setting up the navigation map
 * picks a state from the condition of two ship components, centres the view on the carrier's
 * region and draws the screen. The key handler changes the debug eye offset, and the install step
 * connects both parts.
 */
#include "singleplayer/navitron_setup.h"

#include <cstring>
#include <string>

#include "core/core.h"
#include "frontend/frontend.h"
#include "gamedata/gamedata.h"
#include "player/player.h"
#include "singleplayer/debug_view.h"

namespace {

constexpr uint32_t sp_red = 0xffff0000u;

// The carrier's two navigation systems.
constexpr int sp_navigation_main = 2, sp_navigation_aux = 3;

// Without a player or the component the answer is 100, so the map opens as if undamaged.
int sp_condition(int component) {
    const component_record* c = gamer ? gamer->component(component) : nullptr;
    return c ? c->condition : 100;
}

}  // namespace

int navitron_setup() {
    if (active_screen != screen_navigation) return 4;
    navitron_scroll_x = navitron_scroll_y = 0;
    fe_font_create(fe_screen_font);
    fe_screen_begin("navitron.bmp");
    navitron_map.load(nullptr, "galaxy.bmp");
    // Either system below 15 gives state 3. Above that only the main system matters: main 89 gives
    // state 2 with its warnings, while main 95 with aux 20 gives state 1.
    if (sp_condition(sp_navigation_main) < 15 || sp_condition(sp_navigation_aux) < 15) {
        navitron_state = 3;
    } else if (sp_condition(sp_navigation_main) < 90) {
        navitron_state = 2;
        fe_set_colour(sp_red);
        fe_text_xy(msgtree_lookup("NAVITRON_WARNING1"), 21, 446);
        fe_text_xy(msgtree_lookup("NAVITRON_WARNING2"), 21, 461);
    } else {
        navitron_state = 1;
    }
    // The view opens centred on the region the carrier is in, unclamped
    // until the player scrolls.
    if (const nav_region* here = navitron_region_by_name(fe_nav_centre); here && navitron_system_of(fe_nav_centre)) {
        if (gamer) gamer->set_nav_name(fe_nav_centre);
        navitron_scroll_x = float(navitron_region_x(*here) - navitron_view_w / 2);
        navitron_scroll_y = float(navitron_region_y(*here) - navitron_view_h / 2);
    }
    navitron_prev_destination.clear();
    // The length is bounded by the field's size, because the text may fill it without a
    // terminator.
    if (gamer) navitron_prev_destination.assign(gamer->nav_text(), strnlen(gamer->nav_text(), sizeof gamer->nav_second));
    navitron_info_drawn = 0;
    navitron_draw_destinations();
    fe_clear_layers(0, true);
    navitron_draw_map();
    return 2;
}

bool singleplayer_view_key(int code) {
    if (code == 447) {
        debug_view_offset_on ^= 1;
        return false;
    }
    // With the switch off the five keys pass through to their other uses.
    if (!debug_view_offset_on) return false;
    switch (code) {
        case 23: debug_offset_add(0, 0, -0.01f); return true;   // I
        case 24: debug_offset_add(0.01f, 0, 0); return true;    // O
        case 36: debug_offset_add(0, -0.01f, 0); return true;   // J
        case 37: debug_offset_add(0, 0.01f, 0); return true;    // K
        case 38: debug_offset_add(-0.01f, 0, 0); return true;   // L
        default: return false;
    }
}

void singleplayer_hooks_install() {
    singleplayer_camera_hooks_install();
    navitron_setup_hook = navitron_setup;
}
