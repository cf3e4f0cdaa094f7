// The navigation display of a fighter in the single-player game over a real
// window on the demo data: the fighter's profile, two point waypoints set as
// the tactical map sets them, and the display on its waypoint page. The list
// gives each waypoint its distance, and the current one's marker stands in
// the 3D view where its position projects; without the waypoints neither is
// drawn.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "command/command.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "frontend/frontend.h"
#include "game/game.h"
#include "hud/hud.h"
#include "platform/platform.h"
#include "player/player.h"
#include "render/render.h"
#include "scene/scene.h"
#include "tests/game/support/cockpit_window.h"
#include "tests/support/test_support.h"
#include "world/world.h"

namespace {

class NavDisplayWindow : public qvtest::CockpitWindowTest {
protected:
    // A screenshot of the next frame.
    gpu::decoded_image shot() {
        request_screenshot();
        EXPECT_EQ(frame(), 1);
        char name[32];
        std::snprintf(name, sizeof name, "PHOTO%03d.PNG", screenshot_number);
        const std::string bytes = qvtest::read_file(dir.path() / "SHOTS" / name);
        gpu::decoded_image image;
        EXPECT_TRUE(gpu::decode_image(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), image, nullptr));
        return image;
    }
    // Pixels that differ by more than a little between two pictures inside
    // (x1, y1)-(x2, y2), in screen units scaled to the pictures.
    static int changed(const gpu::decoded_image& a, const gpu::decoded_image& b, int x1, int y1, int x2, int y2) {
        const int sw = scene_screen_width(), sh = scene_screen_height();
        int n = 0;
        for (int y = std::max(0, y1 * a.height / sh); y <= std::min(a.height - 1, y2 * a.height / sh); ++y)
            for (int x = std::max(0, x1 * a.width / sw); x <= std::min(a.width - 1, x2 * a.width / sw); ++x) {
                const uint32_t p = a.argb[size_t(y) * size_t(a.width) + size_t(x)];
                const uint32_t q = b.argb[size_t(y) * size_t(b.width) + size_t(x)];
                int d = 0;
                for (int s = 0; s < 24; s += 8) d += std::abs(int((p >> s) & 255) - int((q >> s) & 255));
                n += d > 60;
            }
        return n;
    }
};

TEST_F(NavDisplayWindow, TheFightersWaypointListShowsDistancesAndTheCurrentWaypointsMarker) {
    ASSERT_NO_FATAL_FAILURE(start(6));
    craft_record* fighter = craft_record_of(player_craft);
    ASSERT_NE(fighter, nullptr);
    ASSERT_TRUE(fighter->kind_fighter);
    hud_hidden = 0;
    nav_display_on(*fighter) = 1;
    nav_page(*fighter) = 1;
    ASSERT_EQ(frame(), 1);
    const gpu::decoded_image without = shot();

    // Two points ahead of the view, 3 and 6 km deep, right of and above its
    // middle, set in the fighter's own set as the tactical map does.
    waypoint_set* w = waypoint_sets(player_craft->owner_slot);
    ASSERT_NE(w, nullptr);
    for (int n = 0; n < 2; ++n) {
        const double depth = 3000.0 * (n + 1);
        const double view[3] = {depth / 6 - camera_frame.origin.x, depth / 10 - camera_frame.origin.y,
                                depth - camera_frame.origin.z};
        const float* r = camera_frame.r;
        const vec3d at{render_origin.x + r[0] * view[0] + r[3] * view[1] + r[6] * view[2],
                       render_origin.y + r[1] * view[0] + r[4] * view[1] + r[7] * view[2],
                       render_origin.z + r[2] * view[0] + r[5] * view[1] + r[8] * view[2]};
        w->points[n] = at;
        w->kinds[n] = waypoint_point;
        w->orders[n] = order_proceed;
        w->regions[n] = player_craft->region;
        w->lifted[n] = 1;
    }
    w->current = -1;
    ASSERT_EQ(player_craft->waypoint_set(), w);

    const nav_waypoint_page page = hud_waypoint_page(*player_craft, 0.0f);
    ASSERT_TRUE(page.has_set);
    int current = -1;
    for (int n = 0; n < 2; ++n) {
        EXPECT_EQ(page.rows[n].right.rfind("R:", 0), 0u) << page.rows[n].right;
        if (page.rows[n].current) current = n;
    }
    EXPECT_TRUE(page.rows[2].right.empty());
    ASSERT_GE(current, 0);
    ASSERT_TRUE(page.rows[current].marker);

    const gpu::decoded_image with = shot();
    ASSERT_EQ(with.width, without.width);
    // The list: rows of text in the navigation display where its "no
    // waypoints" lines stood.
    const int left = w_units(2), top = h_units(344), right = w_units(197), bottom = h_units(477);
    EXPECT_GT(changed(without, with, left, top, right, bottom), 200);
    // The marker: where the current waypoint projects in the 3D view.
    const vec3d v = view_from_world(camera_frame, page.rows[current].position);
    ASSERT_GT(v.z, 0.0);
    int sx = 0, sy = 0;
    g2d_project(v.x, v.y, v.z, sx, sy);
    ASSERT_GT(sx, 0);
    ASSERT_LT(sx, scene_screen_width());
    ASSERT_GT(sy, 0);
    ASSERT_LT(sy, scene_screen_height());
    EXPECT_GT(changed(without, with, sx - 12, sy - 12, sx + 12, sy + 12), 8) << sx << "," << sy;
    // Away from both, the two pictures agree.
    EXPECT_LT(changed(without, with, right + 40, top, right + 120, bottom), 20);
}

// The carrier's course to Vashti, picked on the navigation computer's map:
// the route crosses Calder, so the route page counts two legs, the Calder
// Gate's first, and names Calder's gate on to Vashti as the one after. A
// probe launched from the first pod (the Launch row of its menu) is then on
// the probe link: its region and launch time where dashes stood.
TEST_F(NavDisplayWindow, TheCarriersCourseToVashtiHasTwoLegsAndALaunchedProbeIsOnTheLink) {
    ASSERT_NO_FATAL_FAILURE(start());
    craft_record* carrier = craft_record_of(player_craft);
    ASSERT_NE(carrier, nullptr);
    ASSERT_TRUE(carrier->kind_carrier);
    hud_hidden = 0;
    nav_display_on(*carrier) = 1;
    nav_page(*carrier) = 1;
    ASSERT_EQ(frame(), 1);
    EXPECT_TRUE(hud_route_lines(*carrier).empty());
    const gpu::decoded_image no_route = shot();

    fe_stand_in_player = [](int screen) {
        if (screen != screen_navigation) return int(screen_3d_view);
        if (const nav_region* vashti = navitron_region_by_name("VASHTI")) {
            fe_click_x = navitron_view_x + navitron_region_x(*vashti) - int(navitron_scroll_x);
            fe_click_y = navitron_view_y + navitron_region_y(*vashti) - int(navitron_scroll_y);
            navitron_pick_destination();
        }
        return int(screen_3d_view);
    };
    active_screen = screen_navigation;
    const int picked = frame();
    fe_stand_in_player = nullptr;
    ASSERT_EQ(picked, 1);
    const region* vashti = region_find("VASHTIZ");
    const region* calder = region_find("DEEPZ");
    ASSERT_NE(vashti, nullptr);
    ASSERT_NE(calder, nullptr);
    ASSERT_EQ(int(player_craft->goal_region), int(vashti->index));

    nav_page(*carrier) = 1;
    ASSERT_EQ(frame(), 1);
    EXPECT_EQ(int(nav_leg_count(*carrier)), 2);
    std::vector<nav_line> lines = hud_route_lines(*carrier);
    ASSERT_EQ(lines.size(), 9u);
    const std::string of_two = std::string(" ") + msgtree_lookup("HUD_W_OF") + " 2";
    EXPECT_EQ(lines[0].text, msgtree_lookup("HUD_W_WAYPOINT") + std::string(" 1") + of_two);
    EXPECT_EQ(lines[7].text, region_display_name(vashti->name()));  // where the last jump leads
    const gpu::decoded_image route = shot();
    const int sw = scene_screen_width(), sh = scene_screen_height();
    EXPECT_GT(changed(no_route, route, 0, sh / 2, sw / 3, sh), 50) << "the route page did not change";
    // The next leg is the one taken in Calder.
    set_nav_selected_leg(*carrier, 1);
    lines = hud_route_lines(*carrier);
    EXPECT_EQ(lines[0].text, msgtree_lookup("HUD_W_WAYPOINT") + std::string(" 2") + of_two);
    EXPECT_EQ(lines[3].text, region_display_name(calder->name()));

    // A probe from the first pod, launched from its menu.
    nav_page(*carrier) = 3;
    selected_probe_slot(*carrier) = 0;
    const std::vector<std::string> idle = hud_probe_lines(*carrier, 0);
    ASSERT_EQ(idle.size(), 8u);
    EXPECT_NE(idle[1].find(": ---"), std::string::npos) << idle[1];
    menu_probe_index = 0;
    popup_menu_chain = menu_probe_orders(nullptr, 0);
    ASSERT_NE(popup_menu_chain, nullptr);
    const int launch = qvtest::menu_row_named(popup_menu_chain, platform::upper_ascii(msgtree_lookup("MENU_GEN_LAUNCH")));
    ASSERT_GT(launch, 0);
    click(qvtest::menu_row(popup_menu_chain, launch));
    const int32_t state = carrier->probes[0].state;  // a packed field
    EXPECT_EQ(state, 2);
    ASSERT_NE(dynamic_resolve(carrier->probes[0].object), nullptr);
    ASSERT_EQ(frame(), 1);
    const std::vector<std::string> linked = hud_probe_lines(*carrier, 0);
    ASSERT_EQ(linked.size(), 8u);
    const region* here = region_from_handle(player_craft->region);
    ASSERT_NE(here, nullptr);
    EXPECT_NE(linked[1].find(region_display_name(here->name())), std::string::npos) << linked[1];
    EXPECT_EQ(linked[3].find(": ---"), std::string::npos) << linked[3];  // the launch date
}

}  // namespace
