// The tactical map drawn over the demo world on Mesa's software renderer,
// 800 x 600, with a fixed frame time: the opened space grid, the demo
// craft's dots in their contact colours, a selection circle and the
// carrier's route with its squares, numbers, legs and designation; over the
// demo planet's surface, its overview with the zone and an owner region.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "command/command.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "game/game.h"
#include "gamedata/gamedata.h"
#include "hud/hud.h"
#include "player/player.h"
#include "render/render.h"
#include "scene/scene.h"
#include "terrain/terrain.h"
#include "tests/support/demo_working.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/test_support.h"
#include "world/world.h"

namespace {

using qvgl::channels_near;

int map_gl_w = 800, map_gl_h = 600, map_gl_frame_ms = 40, map_gl_clock_ms = 100000;
int map_gl_mouse_x = 0, map_gl_mouse_y = 0, map_gl_buttons = 0;

uint32_t palette_rgb(int index) {
    const palette_colour& c = base_palette[size_t(index & 255)];
    return 0xFF000000u | uint32_t(c.r * 4) << 16 | uint32_t(c.g * 4) << 8 | uint32_t(c.b * 4);
}

class TacopsGl : public qvgl::DeviceFixture {
protected:
    void SetUp() override {
        before = std::filesystem::current_path();
        work = folder.path() / "work";
        ASSERT_TRUE(qvtest::copy_demo_working(work)) << "the demo folder was not built";
        static const static_setup_step steps[] = {
            sqrt_table_setup_step,
            {"craft records", craft_records_static_build, craft_records_static_tear_down},
            {"waypoint sets", waypoints_static_build, waypoints_static_tear_down},
        };
        ASSERT_EQ(static_setup_run(steps), 0);
        std::filesystem::current_path(work);
        ASSERT_EQ(resfs_parse_setup("qvsetup.ini"), 0);
        ASSERT_TRUE(world_headless_open(false));
        opened = true;
        // The device comes after the resource sets, which its first
        // renderer would otherwise open before they are set up.
        qvgl::DeviceFixture::SetUp();
        if (HasFatalFailure()) return;
        // The world loads its models on the device that draws them.
        const int set_a = ::gfx->textureSetA, set_b = ::gfx->textureSetB;
        delete ::gfx;
        ::gfx = gfx.get();
        gfx->textureSetA = set_a;
        gfx->textureSetB = set_b;
        gamer_load_profile();
        ASSERT_TRUE(world_restart());
        ASSERT_NE(player_craft, nullptr);
        saved_hooks = scene_host_hooks;
        scene_host_hooks.screen_width = &map_gl_w;
        scene_host_hooks.screen_height = &map_gl_h;
        scene_host_hooks.frame_ms = &map_gl_frame_ms;
        scene_host_hooks.frame_clock_ms = &map_gl_clock_ms;
        scene_host_hooks.mouse_x = &map_gl_mouse_x;
        scene_host_hooks.mouse_y = &map_gl_mouse_y;
        scene_host_hooks.mouse_buttons = &map_gl_buttons;
        palette_load(0);
        tacops_state_reset();
    }
    void TearDown() override {
        tacops_state_reset();
        if (opened) {
            scene_host_hooks = saved_hooks;
            // The models go with the device they were made on.
            if (gfx && ::gfx == gfx.get()) {
                world_flush();
                g2d_fonts_shutdown();
                g2d_kinds_reset();
                frame2d_reset();
                ::gfx = new GfxCon;
            }
            world_headless_close();
        }
        static_teardown();
        if (!before.empty()) std::filesystem::current_path(before);
        if (gfx) qvgl::DeviceFixture::TearDown();
    }
    // The map over the player's region, looking straight down on his craft.
    void open_map(float zoom) {
        region* home = region_from_handle(player_craft->region);
        ASSERT_NE(home, nullptr);
        view_mode = view_mode_tactical_map;
        tacops_region = home;
        tacops_reset_view(true);
        tacops_camera = player_craft->position;
        tacops_zoom = zoom;
        tacops_pitch = tacops_pitch_down;
        tacops_yaw = tacops_roll = 0;
    }
    // The carrier's three position waypoints ahead of the start.
    void carrier_route(const vec3d* points, int count) {
        waypoint_set* set = waypoint_sets(0);
        ASSERT_NE(set, nullptr);
        for (int n = 0; n < count; ++n) {
            set->points[n] = points[n];
            set->regions[n] = player_craft->region;
            set->kinds[n] = 1;
            set->orders[n] = 201;
        }
        set->orders[count] = 200;
        set->current = 0;
        set->last_reached = -1;
    }
    static dynamic* named(const char* name) {
        for (int i = 0; i < region_count; ++i)
            for (dynamic* d = dynamic_resolve(regions[i].objects); d; d = dynamic_resolve(d->next))
                if (std::string(d->display_name(false)) == name) return d;
        return nullptr;
    }
    scene_host_hook_table saved_hooks;
    qvtest::TempDir folder;
    std::filesystem::path before, work;
    bool opened = false;
};

TEST_F(TacopsGl, TheWideMapShowsTheOpenedGridInItsSettledColour) {
    open_map(3.0e8f);
    tacops_draw(0);
    tacops_draw(600);  // the grid has opened all its lines
    if (const char* dump = std::getenv("QV_TACOPS_SHOT")) g2d_screenshot((std::string(dump) + "_wide.png").c_str());
    const uint32_t settled = palette_rgb(106);
    // The map's projection, for the test's own points.
    gfx->selectViewport(0);
    gfx->getPM(&g2d_projection);
    // A point of every grid line a quarter of the view off the focus, clear
    // of the contacts' texts in the middle.
    const double spacing = 33554432.0, aside = 0.25 * tacops_zoom;
    int crossings = 0, lit = 0;
    for (int k = -32; k <= 32; ++k)
        for (const vec3d& p : {vec3d(k * spacing, tacops_camera.y + aside, tacops_camera.z),
                               vec3d(tacops_camera.x + aside, k * spacing, tacops_camera.z)}) {
            int sx = 0, sy = 0;
            if (!tacops_project(p, sx, sy) || sx < 2 || sx > 797 || sy < 20 || sy > 580) continue;
            ++crossings;
            bool on = false;
            for (int d = -1; d <= 1; ++d)
                for (int e = -1; e <= 1; ++e) on = on || channels_near(backPixel(sx + d, sy + e), settled, 24);
            lit += on;
        }
    EXPECT_GE(crossings, 6);
    EXPECT_EQ(lit, crossings);
}

TEST_F(TacopsGl, TheCloseMapShowsDotsASelectionCircleAndTheCarriersRoute) {
    open_map(8000);
    dynamic* station = named("Lantern Hold");
    ASSERT_NE(station, nullptr);
    // The people and fixtures on the station's ring lie within a pixel or
    // two of it at this zoom and would cover its dot and circle: they are
    // moved far out of this map's view.
    for (dynamic* d = dynamic_resolve(region_from_handle(station->region)->objects); d; d = dynamic_resolve(d->next))
        if (d->script_id() >= 2061 && d->script_id() <= 2069)
            d->set_position(vec3d_add(d->position, vec3d(0, 0, 5.0e7)));
    tacops_selected = station;
    tacops_craft_slot = 1;  // the carrier's route in its own colour
    const vec3d at = player_craft->position;
    const vec3d route[3] = {vec3d(at.x + 1500, at.y + 2000, at.z), vec3d(at.x + 2500, at.y - 500, at.z),
                            vec3d(at.x - 1000, at.y - 2500, at.z)};
    carrier_route(route, 3);
    tacops_draw(0);
    tacops_draw(600);
    if (const char* dump = std::getenv("QV_TACOPS_SHOT")) g2d_screenshot((std::string(dump) + "_close.png").c_str());

    // Every listed contact that got a label shows its dot in its colour.
    int dots = 0, coloured = 0, circle_x = -1, circle_y = -1;
    std::vector<std::pair<int, int>> squares;
    for (int i = 0; i < tacops_label_count; ++i) {
        const tacops_label& l = tacops_labels[size_t(i)];
        if (l.kind == tacops_label_position_waypoint) {
            EXPECT_EQ(l.ref, 0);
            squares.emplace_back(l.screen_x, l.screen_y);
            continue;
        }
        if (l.kind != tacops_label_object || l.screen_x < 0 || l.screen_x >= 800 || l.screen_y < 0 ||
            l.screen_y >= 600)
            continue;
        const contact_entry& e = contact_buffer[l.ref];
        ++dots;
        coloured += channels_near(backPixel(l.screen_x, l.screen_y), palette_rgb(e.colour), 24) ? 1 : 0;
        if (e.object == station) circle_x = l.screen_x, circle_y = l.screen_y;
    }
    EXPECT_GE(dots, 4);
    EXPECT_EQ(coloured, dots);
    // The selection circle: white pixels on a ring 5 x 800 / 640 pixels out.
    ASSERT_GE(circle_x, 0);
    const uint32_t white = palette_rgb(15);
    int ring = 0;
    for (int a = 0; a < 8; ++a) {
        const int dx[8] = {6, -6, 0, 0, 4, 4, -4, -4}, dy[8] = {0, 0, 6, -6, 4, -4, 4, -4};
        bool on = false;
        for (int ox = -1; ox <= 1; ++ox)
            for (int oy = -1; oy <= 1; ++oy)
                on = on || channels_near(backPixel(circle_x + dx[a] + ox, circle_y + dy[a] + oy), white, 24);
        ring += on;
    }
    EXPECT_EQ(ring, 8);

    // The route: three squares in the carrier's colour with their black
    // numbers, the bracket on the first, legs between them with their
    // lengths, and "CC" under the first square.
    ASSERT_EQ(squares.size(), 3u);
    const uint32_t grey = palette_rgb(7), black = 0xFF000000u;
    for (const auto& [x, y] : squares) {
        EXPECT_TRUE(channels_near(backPixel(x - 3, y - 3), grey, 24)) << x << "," << y;
        EXPECT_TRUE(channels_near(backPixel(x + 3, y + 3), grey, 24)) << x << "," << y;
        int dark = 0;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) dark += channels_near(backPixel(x + dx, y + dy), black, 40) ? 1 : 0;
        EXPECT_GE(dark, 2) << "the number on " << x << "," << y;
    }
    // The bracket's corner around the waypoint the carrier heads for.
    EXPECT_TRUE(channels_near(backPixel(squares[0].first - 6, squares[0].second - 6), grey, 24));
    EXPECT_FALSE(channels_near(backPixel(squares[1].first - 6, squares[1].second - 6), grey, 24));
    for (size_t n = 1; n < squares.size(); ++n) {
        const auto [x0, y0] = squares[n - 1];
        const auto [x1, y1] = squares[n];
        // A quarter along the leg lies its line; at the middle its length.
        const int qx = x0 + (x1 - x0) / 4, qy = y0 + (y1 - y0) / 4;
        int line = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) line += channels_near(backPixel(qx + dx, qy + dy), grey, 24) ? 1 : 0;
        EXPECT_GE(line, 1) << "leg " << n;
        int text = 0;
        for (int dy = -6; dy <= 6; ++dy)
            for (int dx = -16; dx <= 16; ++dx)
                text += channels_near(backPixel((x0 + x1) / 2 + dx, (y0 + y1) / 2 + dy), white, 40) ? 1 : 0;
        EXPECT_GE(text, 8) << "the length of leg " << n;
    }
    int designation = 0;
    for (int dy = 7; dy <= 17; ++dy)
        for (int dx = -10; dx <= 10; ++dx)
            designation += channels_near(backPixel(squares[0].first + dx, squares[0].second + dy), grey, 24) ? 1 : 0;
    EXPECT_GE(designation, 8);
}

TEST_F(TacopsGl, OverOrrinPrimeTheMapShowsThePlanetOverviewWithItsZone) {
    region* surface = nullptr;
    for (int i = 0; i < region_count; ++i)
        if (regions[i].name() && std::string(regions[i].name()) == "OrrinPrime") surface = &regions[i];
    ASSERT_NE(surface, nullptr);
    // The demo's surface as its data makes it: a planet surface where
    // objects are not in space.
    EXPECT_EQ(surface->surface_kind, 7);
    EXPECT_NE(surface->surface_flag, 0);
    planet_terrain_start();
    ASSERT_TRUE(planet_terrain_running());
    view_mode = view_mode_tactical_map;
    tacops_region = surface;
    tacops_chosen_region = surface;  // observed wherever the player's craft is
    tacops_reset_view(true);
    tacops_zoom = 2.0e9f;
    tacops_draw(0);
    tacops_draw(5000);  // the owner regions and the zone's square have settled
    if (const char* dump = std::getenv("QV_TACOPS_SHOT")) g2d_screenshot((std::string(dump) + "_planet.png").c_str());
    ASSERT_NE(ded2CurrentPlanet, nullptr);
    EXPECT_STREQ(ded2CurrentPlanet->name, "OrrinPrime");
    EXPECT_EQ(tacops_detail, 1);
    // Three quarters of a planet of four tiles would be the zone view's
    // range: the overview keeps a zoom just above it.
    EXPECT_FLOAT_EQ(tacops_zoom, 819200.0f);
    // The one map zone (tile 1, 1 of h = 409,600) is labelled at its centre.
    ASSERT_EQ(tacops_label_count, 1);
    EXPECT_EQ(tacops_labels[0].kind, tacops_label_mzone);
    EXPECT_EQ(int(tacops_labels[0].pos.x), 102400);
    EXPECT_EQ(int(tacops_labels[0].pos.y), -102400);
    gfx->selectViewport(0);
    gfx->getPM(&g2d_projection);
    const auto near = [this](const vec3d& p, uint32_t argb) {
        int sx = 0, sy = 0;
        if (!tacops_project(p, sx, sy)) return false;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (channels_near(backPixel(sx + dx, sy + dy), argb, 24)) return true;
        return false;
    };
    // The zone's square (an outpost without a base: colour 14) on the
    // overview's half scale, and the first owner region's edge (colour 10).
    EXPECT_TRUE(near(vec3d(102400, -150000, tacops_camera.z), palette_rgb(14)));
    EXPECT_TRUE(near(vec3d(170000, -204800, tacops_camera.z), palette_rgb(10)));
    // The planet's picture lies under the lines: the map is not black.
    int sx = 0, sy = 0;
    ASSERT_TRUE(tacops_project(vec3d(-150000, 150000, tacops_camera.z), sx, sy));
    EXPECT_FALSE(channels_near(backPixel(sx, sy), 0xFF000000u, 8));

    // The zone view over the outpost's zone: the terrain window framed
    // around the focus, the zone's origin and its site's label.
    ASSERT_NE(ded2CurrentPlanet->mzones, nullptr);
    tacops_focus_mzone(ded2CurrentPlanet->mzones, false);
    EXPECT_EQ(tacops_camera.x, 102400);  // the zone's centre
    EXPECT_EQ(tacops_camera.y, -102400);
    scene_host_hooks.hud_blink = [] { return 1; };  // the blink's on phase
    tacops_anim_ms = 0;
    tacops_draw(0);
    tacops_draw(960);
    if (const char* dump = std::getenv("QV_TACOPS_SHOT")) g2d_screenshot((std::string(dump) + "_zone.png").c_str());
    EXPECT_EQ(tacops_detail, 2);
    EXPECT_NE(ded2TileMapTexture, 0);
    EXPECT_TRUE(tacops_mzone_focused);
    EXPECT_EQ(tacops_mzone_origin_x, 204800);
    EXPECT_EQ(tacops_mzone_origin_y, -204800);
    ASSERT_GE(tacops_label_count, 1);
    EXPECT_EQ(tacops_labels[0].kind, tacops_label_site);
    // The outpost's settled box (colour 15) at its label.
    int box = 0;
    for (int dy = -5; dy <= 5; ++dy)
        for (int dx = -5; dx <= 5; ++dx)
            box += channels_near(backPixel(tacops_labels[0].screen_x + dx, tacops_labels[0].screen_y + dy),
                                 palette_rgb(15), 24)
                       ? 1
                       : 0;
    EXPECT_GE(box, 3);  // 800 units across: a box of a few pixels
    gfx->getPM(&g2d_projection);
    const vec3d f = tacops_camera;
    EXPECT_TRUE(near(vec3d(f.x + 102400, f.y, f.z), palette_rgb(9)));
    EXPECT_TRUE(near(vec3d(f.x, f.y - 102400, f.z), palette_rgb(9)));
    ASSERT_TRUE(tacops_project(vec3d(f.x + 50000, f.y + 50000, f.z), sx, sy));
    EXPECT_FALSE(channels_near(backPixel(sx, sy), 0xFF000000u, 8));  // the window's lit ground
    planet_terrain_stop();
    tacops_chosen_region = nullptr;
}

// The jump pad's destination menu opens centred over the map of Orrin
// Prime and covers nothing of it beyond its frame; while the transporter
// recharges the pad only says how long.
TEST_F(TacopsGl, TheDestinationMenuOpensCentredOverThePlanetsMap) {
    region* surface = nullptr;
    for (int i = 0; i < region_count; ++i)
        if (regions[i].name() && std::string(regions[i].name()) == "OrrinPrime") surface = &regions[i];
    ASSERT_NE(surface, nullptr);
    planet_terrain_start();
    ASSERT_TRUE(planet_terrain_running());
    view_mode = view_mode_tactical_map;
    tacops_region = surface;
    tacops_chosen_region = surface;
    tacops_reset_view(true);
    tacops_zoom = 2.0e9f;
    tacops_draw(0);
    tacops_draw(5000);
    ASSERT_NE(ded2CurrentPlanet, nullptr);
    std::vector<uint32_t> map(size_t(map_gl_w * map_gl_h));
    for (int y = 0; y < map_gl_h; ++y)
        for (int x = 0; x < map_gl_w; ++x) map[size_t(y * map_gl_w + x)] = backPixel(x, y);

    player_craft->station_wait = 0;
    menu_open_portal_destination();
    popup_menu* dest = popup_menu_chain;
    ASSERT_NE(dest, nullptr);
    EXPECT_EQ(dest->handler, menu_portal_destination);
    gfx->beginScene();
    dest->draw();
    gfx->flushText();
    gfx->endScene();
    if (const char* dump = std::getenv("QV_TACOPS_SHOT")) g2d_screenshot((std::string(dump) + "_pads.png").c_str());
    const int* f = dest->frame;
    EXPECT_NEAR((f[0] + f[2]) / 2, map_gl_w / 2, 1);
    EXPECT_NEAR((f[1] + f[3]) / 2, map_gl_h / 2, 1);
    int inside = 0, outside = 0;
    for (int y = 0; y < map_gl_h; ++y)
        for (int x = 0; x < map_gl_w; ++x) {
            const bool changed = !channels_near(backPixel(x, y), map[size_t(y * map_gl_w + x)], 8);
            const bool in = x >= f[0] - 2 && x <= f[2] + 2 && y >= f[1] - 2 && y <= f[3] + 2;
            (in ? inside : outside) += changed ? 1 : 0;
        }
    EXPECT_GT(inside, (f[2] - f[0]) * (f[3] - f[1]) / 4);
    EXPECT_EQ(outside, 0);
    std::vector<std::string> rows;
    for (int i = 0; i < dest->count; ++i)
        if (dest->rows[size_t(i)].kind == popup_menu_item::kind_row) rows.push_back(dest->rows[size_t(i)].text);
    EXPECT_EQ(rows, (std::vector<std::string>{"CLOSE", "LOCAL PORTALS", "PLANET REGIONS"}));
    popup_menu_close_all();

    player_craft->station_wait = 120000;
    menu_open_portal_destination();
    EXPECT_EQ(popup_menu_chain, nullptr);
    player_craft->station_wait = 0;

    planet_terrain_stop();
    tacops_chosen_region = nullptr;
}

}  // namespace
