// The navigation display on the recording device: the page table, the
// carrier's route (staleness, legs, clamps, words), the waypoint list and
// ETA, the relay and probe lines, the region map's projection, dots, grid
// and surface radar, the cancel of the navigation target, and the alpha
// mask reset of a texture.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/hud/weapons_fixture.h"

namespace {

using weaponstest::WeaponsFixture;

int nav_screen_width = 640;
int nav_mouse[2] = {100, 400};
int nav_hud_blink = 1;

class NavDisplay : public WeaponsFixture {
protected:
    void SetUp() override {
        WeaponsFixture::SetUp();
        nav_screen_width = 640;
        nav_mouse[0] = 100, nav_mouse[1] = 400;
        nav_hud_blink = 1;
        scene_host_hooks.screen_width = &nav_screen_width;
        scene_host_hooks.mouse_x = &nav_mouse[0];
        scene_host_hooks.mouse_y = &nav_mouse[1];
        scene_host_hooks.hud_blink = [] { return nav_hud_blink; };
        hud_nav_reset();
        radar_sweep_ms = radar_sweep_period_ms;
    }
    void TearDown() override {
        hud_nav_clear_route();
        hud_nav_reset();
        radar_sweep_ms = radar_sweep_period_ms;
        WeaponsFixture::TearDown();
    }
    // The carrier with its engines on and its reactor powering the display.
    craft_record& carrier() {
        craft_record& c = command_carrier();
        c.owner_slot = 1;  // powered by its engines here, not by the ship's power plan
        engines_on(c) = 1;
        nav_display_on(c) = 1;
        set_map_zoom_exp(c, 10);  // one map pixel is 1,024 units
        c.goal_region = -1;
        return c;
    }
    craft_record& pilot() {
        craft_record& c = fly_fighter();
        engines_on(c) = 1;
        nav_display_on(c) = 1;
        set_map_zoom_exp(c, 10);
        return c;
    }
    void draw(int left = 2, int top = 344, int right = 197, int bottom = 477) {
        rec.draws.clear();
        rec.texts.clear();
        contacts_clear_screen_positions();
        hud_draw_nav_display(left, top, right, bottom, camera);
        if (gfx) gfx->flushText();
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const auto& t : rec.texts)
            if (out.empty() || out.back() != t.text) out.push_back(t.text);
        return out;
    }
    bool has_text(const std::string& s) const {
        const auto all = texts();
        return std::find(all.begin(), all.end(), s) != all.end();
    }
    static const contact_entry* entry_of(const object_core* o) {
        for (int i = 0; i < contact_count; ++i)
            if (contact_buffer[i].object == o) return &contact_buffer[i];
        return nullptr;
    }
    // A route of the regions given (each hop leads to the next region).
    static region_route* route_of(std::vector<int> legs, int to) {
        auto* r = new region_route{};
        r->references = 1;
        legs.push_back(to);
        for (size_t i = 0; i + 1 < legs.size(); ++i) route_hop_set(r->hops[i], int(100 + i), legs[i], legs[i + 1]);
        return r;
    }

    obj_transform camera;  // identity: camera x right, y up, z ahead
};

TEST_F(NavDisplay, PageTablePerKindAndProgram) {
    struct Case {
        bool carrier, client;
        int asked, page, stored;
    };
    const Case cases[] = {
        {true, false, 0, 0, 0},  {true, false, 1, 1, 1},  {true, false, 2, 2, 2},   {true, false, 3, 3, 3},
        {true, true, 1, -1, 2},  {true, true, 3, -1, 2},  {true, true, 0, 0, 0},    {true, false, 4, 0, 0},
        {false, false, 1, 1, 1}, {false, false, 3, -1, 0}, {false, false, 18, 0, 0}, {false, true, 3, -1, 0},
    };
    for (const Case& k : cases) {
        const nav_page_pick p = hud_nav_page_route(k.carrier, k.client, k.asked);
        EXPECT_EQ(p.page, k.page) << k.carrier << k.client << " page " << k.asked;
        EXPECT_EQ(p.stored, k.stored) << k.carrier << k.client << " page " << k.asked;
    }
}

TEST_F(NavDisplay, DispatcherPowerJammingAndStoredPage) {
    craft_record& c = pilot();
    engines_on(c) = 0;
    c.energy = 0;
    c.power_store = 0;
    draw();
    EXPECT_TRUE(has_text("MALFUNCTION"));

    engines_on(c) = 1;
    nav_page(c) = 3;  // a fighter has no probe page: back to the map, nothing this frame
    draw();
    EXPECT_EQ(nav_page(c), 0);
    EXPECT_TRUE(rec.texts.empty());
    draw();
    EXPECT_TRUE(has_text("R 0"));  // the map the next frame

    nav_display_on(c) = 0;
    draw();
    EXPECT_TRUE(rec.texts.empty());
    EXPECT_TRUE(rec.draws.empty());
}

TEST_F(NavDisplay, RouteLegsRunPastRegionZero) {
    // An unused hop ends the list; a leg in region 0 does not.
    region_route* r = route_of({vega, sol, surface}, nulspace);
    EXPECT_EQ(hud_route_leg_regions(*r), (std::vector<int>{vega, sol, surface}));
    region_route empty{};
    EXPECT_TRUE(hud_route_leg_regions(empty).empty());
    delete r;
}

TEST_F(NavDisplay, RouteRebuiltWhenStale) {
    craft_record& c = carrier();
    c.goal_region = vega;
    ASSERT_TRUE(hud_nav_refresh_route(c));
    ASSERT_NE(nav_route, nullptr);
    EXPECT_EQ(nav_route_owner, &c);
    EXPECT_EQ(nav_route_start_cache, sol);
    EXPECT_EQ(nav_route_dest_cache, vega);
    EXPECT_EQ(nav_leg_count(c), 1);

    // A selected leg survives a fresh route; each stale case starts again.
    struct Case {
        const char* name;
        void (*change)(craft_record&);
        bool rebuilt;
    };
    const Case cases[] = {
        {"unchanged", [](craft_record&) {}, false},
        {"other owner", [](craft_record&) { nav_route_owner = nullptr; }, true},
        {"start moved", [](craft_record& k) { k.route_position = int16_t(vega); }, true},
        {"destination moved", [](craft_record&) { nav_route_dest_cache = nulspace; }, true},
        {"no route held", [](craft_record&) { hud_nav_clear_route(); }, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        set_nav_selected_leg(c, 5);
        k.change(c);
        EXPECT_TRUE(hud_nav_refresh_route(c));
        EXPECT_EQ(nav_selected_leg(c), k.rebuilt ? 0 : 5);
        EXPECT_EQ(int(c.route_position), int(sol));
    }

    // The carrier left the route's regions: no route from there.
    c.region = region_handle(vega);
    EXPECT_FALSE(hud_nav_refresh_route(c));
    EXPECT_EQ(nav_route, nullptr);
    EXPECT_EQ(nav_route_start_cache, -1);
    // Without a destination the page lists the waypoints instead.
    c.region = region_handle(sol);
    c.goal_region = -1;
    nav_page(c) = 1;
    draw();
    EXPECT_TRUE(has_text("HUD_NO_WAY1"));
    EXPECT_TRUE(has_text("HUD_NO_WAY2"));
}

TEST_F(NavDisplay, RouteLinesClampTheLegAndNameItsPlace) {
    craft_record& c = carrier();
    nav_route = route_of({sol, surface, vega}, nulspace);
    set_nav_leg_count(c, 3);
    struct Case {
        int selected, here;
        int shown;
        const char* word;
    };
    const Case cases[] = {
        {0, sol, 0, "HUD_W_NEXT"},     {0, surface, 0, "HUD_W_PRIOR"}, {2, surface, 2, "HUD_W_UPCOMING"},
        {1, nulspace, 1, "HUD_W_UPCOMING"}, {3, sol, 0, "HUD_W_NEXT"},  {-1, sol, 2, "HUD_W_UPCOMING"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.selected) + " in " + std::to_string(k.here));
        set_nav_selected_leg(c, k.selected);
        c.region = region_handle(k.here);
        const std::vector<nav_line> lines = hud_route_lines(c);
        ASSERT_EQ(lines.size(), 9u);
        EXPECT_EQ(nav_selected_leg(c), k.shown);
        EXPECT_EQ(lines[0].text, "HUD_W_WAYPOINT " + std::to_string(k.shown + 1) + " HUD_W_OF 3");
        EXPECT_EQ(lines[1].text, std::string(k.word) + " HUD_W_JUMP:");
        EXPECT_EQ(lines[3].text, region_display_name(regions[k.shown == 0 ? sol : k.shown == 1 ? surface : vega].name()));
        EXPECT_EQ(lines[5].text, "HUD_W_DEST");
        EXPECT_EQ(lines[7].text, "NulSpace");  // where the last jump leads
        EXPECT_EQ(lines[0].colour, 15);
        EXPECT_EQ(lines[3].colour, 7);
    }

    // After a jump the leg taken in the new region is selected.
    c.region = region_handle(vega);
    set_nav_selected_leg(c, 0);
    hud_nav_select_route_leg();
    EXPECT_EQ(nav_selected_leg(c), 2);
    EXPECT_TRUE(hud_nav_route_has_region(c));
    c.region = region_handle(nulspace);
    EXPECT_FALSE(hud_nav_route_has_region(c));
}

TEST_F(NavDisplay, CancelDropsTheNavigationTarget) {
    craft_record& c = carrier();
    dynamic* gate = make(buoy, {0, 0, 5000});
    c.route_gate = head_handle(gate);
    c.target = head_handle(gate);
    target(c, gate);
    c.order_bits = 0x07;
    nav_page(c) = 2;
    c.index_word = -1;  // no navigation index: nothing to drop
    nav_cancel_target();
    EXPECT_EQ(target_of(c), gate);
    EXPECT_EQ(nav_page(c), 2);

    c.index_word = 4;
    nav_cancel_target();
    EXPECT_EQ(target_of(c), nullptr);
    EXPECT_EQ(c.get_target(), nullptr);
    EXPECT_EQ(nav_page(c), 0);
    EXPECT_EQ(c.order_bits, 0x04);
    EXPECT_FALSE(c.route_gate);
    EXPECT_EQ(int(c.index_word), -1);
}

TEST_F(NavDisplay, WaypointRowsDistancesAndEta) {
    craft_record& c = pilot();
    waypoint_set& w = *waypoint_sets(1);
    waypoints_clear_set(1);
    auto point = [&](int n, int where, vec3d at, uint8_t order) {
        w.kinds[n] = waypoint_point;
        w.orders[n] = order;
        w.regions[n] = region_handle(where);
        w.points[n] = at;
    };
    point(0, sol, {1000, 0, 0}, order_proceed);  // a point waypoint is at the craft's height
    point(1, sol, {10000, 0, 0}, order_wait);
    point(2, vega, {}, order_proceed);
    point(3, surface, {}, order_proceed);
    w.current = 0;  // the next waypoint, row 2, is the current one

    nav_waypoint_page page = hud_waypoint_page(c, 2000.0f);
    ASSERT_TRUE(page.has_set);
    EXPECT_EQ(page.rows[0].right, "R:1.00");
    EXPECT_EQ(page.rows[1].right, "R:10.0");
    EXPECT_EQ(page.rows[2].right, " (Vega) ");
    EXPECT_EQ(page.rows[3].right, "Sol surface");
    EXPECT_EQ(page.rows[4].right, "");
    EXPECT_EQ(page.rows[4].colour, 96);  // empty
    EXPECT_EQ(page.rows[0].colour, 10);
    EXPECT_TRUE(page.rows[1].current && page.rows[1].marker);
    EXPECT_FALSE(page.rows[0].current);
    EXPECT_EQ(page.rows[1].left.substr(0, 3), "2: ");
    EXPECT_EQ(page.eta_seconds, 5000);

    struct Case {
        float speed;
        int eta;
    };
    for (const Case& k : {Case{1000.0f, 0}, Case{1001.0f, 0}, Case{1400.0f, 7142}, Case{1600.0f, 6250}}) {
        // Above two hours (10,000 x 1000 / 1001 s) no ETA; at 1,000 or less none.
        EXPECT_EQ(hud_waypoint_page(c, k.speed).eta_seconds, k.eta) << k.speed;
    }
    // The current waypoint in another region: no marker, no ETA.
    w.current = 1;
    page = hud_waypoint_page(c, 5000.0f);
    EXPECT_TRUE(page.rows[2].current);
    EXPECT_FALSE(page.rows[2].marker);
    EXPECT_EQ(page.eta_seconds, 0);

    EXPECT_EQ(hud_eta_text(5000), "ETA: 1:23:20");
    EXPECT_EQ(hud_eta_text(4), "ETA: 0:00:04");
    struct Blink {
        int seconds, phase;
        bool shown;
    };
    for (const Blink& b : {Blink{4, 1, false}, Blink{4, 0, true}, Blink{5, 1, true}, Blink{0, 0, false}})
        EXPECT_EQ(hud_eta_shown(b.seconds, b.phase), b.shown) << b.seconds << " " << b.phase;

    // Drawn: the current line boxed and its marker in the 3D view.
    w.current = 0;
    nav_page(c) = 1;
    draw();
    EXPECT_TRUE(has_text("R:10.0"));
    EXPECT_FALSE(has_text("HUD_NO_WAY1"));
}

TEST_F(NavDisplay, RelayLinesInSpaceAndOnASurface) {
    craft_record& c = carrier();
    std::vector<nav_relay_line> lines = hud_relay_lines(c, 640);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0].label, "HUD_L_QUAD");
    EXPECT_EQ(lines[1].label, "HUD_L_SECTOR");
    EXPECT_EQ(lines[3].label, "HUD_L_REGION");
    EXPECT_EQ(lines[3].value, "Sol");
    EXPECT_EQ(lines[4].label, "HUD_L_DATE");
    EXPECT_TRUE(lines[4].gap_before);
    EXPECT_EQ(lines[4].value.size(), 10u);
    EXPECT_EQ(lines[4].value[2], '/');
    EXPECT_EQ(lines[5].label, "HUD_L_TIME");
    EXPECT_EQ(lines[5].value.size(), 8u);  // hh:mm:ss

    // A surface without a loaded planet: its texts, two empty position
    // lines, the local time after the clock.
    c.region = region_handle(surface);
    lines = hud_relay_lines(c, 640);
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0].label, "PLANET: ");
    EXPECT_EQ(lines[0].value, "Planet");
    EXPECT_EQ(lines[1].value, "NONE");
    EXPECT_EQ(lines[2].label, "MZONE: ");
    EXPECT_EQ(lines[3].label, "SCENE: ");
    EXPECT_EQ(lines[4].value, "");
    EXPECT_EQ(lines[5].value, "");
    EXPECT_NE(lines[7].value.find(" -"), std::string::npos);

    struct Km {
        int km;
        const char *north, *east;
    };
    for (const Km& k : {Km{0, "0 N", "0 W"}, Km{-12, "12 N", "12 W"}, Km{1, "1 S", "1 E"}, Km{40, "40 S", "40 E"}}) {
        EXPECT_EQ(hud_relay_north(k.km), k.north);
        EXPECT_EQ(hud_relay_east(k.km), k.east);
    }
}

TEST_F(NavDisplay, ProbeLinesWithAndWithoutAProbe) {
    craft_record& c = carrier();
    for (int slot : {0, 9}) EXPECT_EQ(hud_probe_slot_wrap(slot), slot);
    EXPECT_EQ(hud_probe_slot_wrap(10), 0);
    EXPECT_EQ(hud_probe_slot_wrap(-1), 9);

    std::vector<std::string> lines = hud_probe_lines(c, 3);
    ASSERT_EQ(lines.size(), 8u);
    for (size_t i = 1; i <= 6; ++i) EXPECT_EQ(lines[i].substr(lines[i].size() - 5), ": ---") << lines[i];
    EXPECT_EQ(lines[7], "HUD_P_JUMPS: 0/0");

    dynamic* probe = make(buoy, {0, 0, 0}, friendly, vega);
    dynamic* beacon = make(buoy, {0, 0, 900}, neutral, vega);
    probe->target = head_handle(beacon);
    probe->orbit_centre = head_handle(beacon);
    probe_slot& p = c.probes[3];
    p.object = head_handle(probe);
    p.state = 3;
    p.launch_time = 60 * 24 * 31 + 61;  // 1 February 3000, 01:01
    p.detached = 1;
    p.item = 197;
    p.jumps = 2;
    lines = hud_probe_lines(c, 3);
    EXPECT_EQ(lines[1], "HUD_P_REGION: Vega");
    EXPECT_EQ(lines[2], "HUD_P_PLANET2: HUD_P_PLANET1");
    EXPECT_EQ(lines[3], "HUD_P_DATE: 02/01/3000");
    EXPECT_EQ(lines[4], "HUD_P_TIME: 01:01");
    EXPECT_EQ(lines[5], "HUD_P_PROGRAM: HUD_P_SILENT");
    EXPECT_EQ(lines[6], std::string("HUD_P_TARGET: ") + full_name(beacon));
    EXPECT_EQ(lines[7], "HUD_P_JUMPS: 2/6");
    p.detached = 7;
    probe->orbit_centre = {};
    lines = hud_probe_lines(c, 3);
    EXPECT_EQ(lines[5], "HUD_P_PROGRAM: UNKNOWN");
    EXPECT_EQ(lines[2], "HUD_P_PLANET2: ---");

    // The page keeps the slot within 0..9.
    selected_probe_slot(c) = uint8_t(-1);
    nav_page(c) = 3;
    draw();
    EXPECT_EQ(selected_probe_slot(c), 9);
}

TEST_F(NavDisplay, MapProjectionAndShade) {
    struct Case {
        vec3d at;
        int zoom, x, y, shade;
    };
    const Case cases[] = {
        {{2048, 0, 0}, 10, 2, 0, 40},          // right, level: the middle shade
        {{-1500, 0, 3100}, 10, -1, 3, 40},     // truncated toward zero
        {{0, 5000, 0}, 10, 0, 0, 8},           // straight up
        {{0, -5000, 0}, 10, 0, 0, 63},         // straight below: clamped
        {{0, 0, 1 << 20}, 20, 0, 1, 40},       // 2^20 units a pixel
    };
    for (const Case& k : cases) {
        const map_point m = hud_map_project(k.at, {}, camera, k.zoom);
        EXPECT_EQ(m.x, k.x);
        EXPECT_EQ(m.y, k.y);
        EXPECT_NEAR(m.shade, k.shade, 1);  // the unit vector is the table's approximation
    }
    // The player's offset counts, and the camera turns it.
    obj_transform turned;
    turned.set_axis(0, 0, 0, 1);
    turned.set_axis(2, -1, 0, 0);
    const map_point m = hud_map_project({5000, 0, 3048}, {5000, 0, 1000}, turned, 10);
    EXPECT_EQ(m.x, -2);
    EXPECT_EQ(m.y, 0);

    // Dot colours: palette entry x 4 plus the shade, clamped; 9 reads 135.
    const palette_colour& p = base_palette[135];
    const uint32_t expected = 0xFF000000u | uint32_t(std::min(p.r * 4 + 40, 255)) << 16 |
                              uint32_t(std::min(p.g * 4 + 40, 255)) << 8 | uint32_t(std::min(p.b * 4 + 40, 255));
    EXPECT_EQ(hud_map_dot_argb(9, 40), expected);
    EXPECT_EQ(hud_map_dot_argb(15, 63) & 0xFF000000u, 0xFF000000u);
}

TEST_F(NavDisplay, SpaceMapDotsEdgesAndScreenPositions) {
    craft_record& c = carrier();
    // The display (2, 344)-(197, 477) shrinks to (4, 346)-(195, 475): centre
    // (99, 410); one pixel is 1,024 units.
    dynamic* inside = make(buoy, {10 * 1024, 0, 20 * 1024}, neutral);
    dynamic* on_edge = make(buoy, {96 * 1024, 0, 0}, neutral);  // x = 195, the right edge
    dynamic* fighter_craft = make(fighter, {0, 0, 10 * 1024}, hostile);  // not a navigation class
    dynamic* far_out = make(buoy, {0, 0, 500 * 1024}, neutral);
    contact_count = -1;
    draw();
    const contact_entry* e = entry_of(inside);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->screen_x, 109);
    EXPECT_EQ(e->screen_y, 390);
    for (const object_core* o : {static_cast<object_core*>(on_edge), static_cast<object_core*>(far_out)}) {
        const contact_entry* x = entry_of(o);
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(x->screen_x, -1);
    }
    if (const contact_entry* f = entry_of(fighter_craft)) EXPECT_EQ(f->screen_x, -1);
    EXPECT_TRUE(has_text("R 0"));
    EXPECT_TRUE(has_text("C 0"));
    EXPECT_TRUE(has_text("x65536"));

    // The mouse away from the display: drawn but not pickable.
    nav_mouse[0] = 400;
    draw();
    EXPECT_EQ(entry_of(inside)->screen_x, -1);

    // Zoomed out and targeted: the label follows the zoom, the target is
    // named with its range.
    set_map_zoom_exp(c, 20);
    target(c, inside);
    draw();
    EXPECT_TRUE(has_text("x64"));
    EXPECT_FALSE(has_text("R 0"));
    EXPECT_TRUE(has_text(full_name(inside)));
}

TEST_F(NavDisplay, GridOnlyTowardsATarget) {
    craft_record& c = carrier();
    EXPECT_TRUE(hud_region_map_grid_lines(4, 194, 346, 476, c, nullptr).empty());
    // The nose is world +z, the craft's second axis world +x.
    struct Case {
        vec3d target;
        int tip_x, tip_y;
    };
    const Case cases[] = {{{0, 0, 9000}, 99, 411 - 95}, {{9000, 0, 0}, 99 + 95, 411}};
    for (const Case& k : cases) {
        const std::vector<map_segment> lines = hud_region_map_grid_lines(4, 194, 346, 476, c, &k.target);
        ASSERT_EQ(lines.size(), 34u);  // 11 pairs of lines, 6 chevrons of two
        // The first chevron's tip points at the target.
        EXPECT_NEAR(lines[22].x1, k.tip_x, 1);
        EXPECT_NEAR(lines[22].y1, k.tip_y, 1);
    }
}

TEST_F(NavDisplay, SurfaceRadarSweepAndRingReveal) {
    craft_record& c = drive_vehicle();
    engines_on(c) = 1;
    nav_display_on(c) = 1;
    set_map_zoom_exp(c, 20);  // 640 / 2^20 pixels a unit
    EXPECT_EQ(hud_map_zoom_step(19, 1, true), 19);
    EXPECT_EQ(hud_map_zoom_step(26, 1, false), 26);
    EXPECT_EQ(hud_map_zoom_step(10, -1, false), 10);

    // North (world x) is up, east (world y) right: 40 pixels north.
    dynamic* north = make(buoy, {40.0 * 1048576 / 640, 0, 0}, neutral, surface);
    dynamic* east = make(buoy, {0, 40.0 * 1048576 / 640, 0}, neutral, surface);
    contact_count = -1;
    sensor_setting(c) = 1;
    // The sweep a quarter turn round (500 ms of 2000) points up, at north.
    radar_sweep_ms = 500;
    const vec3d up = hud_sweep_direction(500);
    EXPECT_TRUE(hud_sweep_reveals({0, 40, 0}, up));
    EXPECT_TRUE(hud_sweep_reveals({12, 40, 0}, up));    // about 17 degrees off
    EXPECT_FALSE(hud_sweep_reveals({14, 40, 0}, up));   // about 19 degrees off
    hud_surface_map_contacts(2, 197, 344, 477, camera);
    EXPECT_EQ(object_detected(north), 1);
    EXPECT_EQ(object_detected(east), 0);
    EXPECT_EQ(entry_of(north)->screen_y, 410 - 40);
    EXPECT_EQ(entry_of(east)->screen_x, -1);  // not revealed: not drawn
    // The sweep moves on; what it revealed stays.
    radar_sweep_ms = 0;
    contacts_clear_screen_positions();
    hud_surface_map_contacts(2, 197, 344, 477, camera);
    EXPECT_EQ(object_detected(north), 1);
    EXPECT_EQ(object_detected(east), 1);
    EXPECT_EQ(entry_of(east)->screen_x, 99 + 40);

    // The ring grows from the centre: radius R (2000 - clock) / 500.
    object_detected_reset();
    sensor_setting(c) = 2;
    EXPECT_EQ(hud_ring_radius(97, 1950), 9);
    EXPECT_EQ(hud_ring_radius(97, 2000), 0);  // too small to show
    EXPECT_EQ(hud_ring_radius(97, 1500), 0);  // past the rim
    radar_sweep_ms = 1880;  // a ring of 23 pixels: neither contact yet
    hud_surface_map_contacts(2, 197, 344, 477, camera);
    EXPECT_EQ(object_detected(north), 0);
    radar_sweep_ms = 1800;  // 38 pixels: not yet at 40
    hud_surface_map_contacts(2, 197, 344, 477, camera);
    EXPECT_EQ(object_detected(north), 0);
    radar_sweep_ms = 1790;  // 40 pixels
    hud_surface_map_contacts(2, 197, 344, 477, camera);
    EXPECT_EQ(object_detected(north), 1);
    EXPECT_EQ(object_detected(east), 1);
}

TEST_F(NavDisplay, SurfaceMapAtTheTopZoomShowsNoContacts) {
    craft_record& c = drive_vehicle();
    engines_on(c) = 1;
    nav_display_on(c) = 1;
    sensor_setting(c) = 1;
    dynamic* north = make(buoy, {20.0 * 262144 / 640, 0, 0}, neutral, surface);
    object_set_detected(north, 1);
    contact_count = -1;
    set_map_zoom_exp(c, 25);  // held to 19 on a surface: the terrain picture, no contacts
    draw();
    EXPECT_EQ(map_zoom_exp(c), 19);
    EXPECT_EQ(entry_of(north)->screen_x, -1);
    set_map_zoom_exp(c, 18);
    draw();
    EXPECT_EQ(entry_of(north)->screen_y, 410 - 20);
    EXPECT_TRUE(has_text("x2"));
}

// A recording device that knows the sizes of the textures it made.
class SizedGfx : public RecordingGfx {
public:
    int getTextureWidth(int handle) override { return handle >= 1000 ? created.at(size_t(handle - 1000)).width : 0; }
    int getTextureHeight(int handle) override { return handle >= 1000 ? created.at(size_t(handle - 1000)).height : 0; }
};

TEST_F(NavDisplay, AlphaMaskClearedOnlyForThirtyTwoBitFormats) {
    SizedGfx device;
    Gfx* before = gfx;
    gfx = &device;
    struct Case {
        int format;
        uint32_t first;  // texel (0, 0) before
        uint32_t after;  // texel (2, 1) afterwards, from 0x00123456
    };
    const Case cases[] = {{21, 0x00123456u, 0xFF123456u},
                          {22, 0x00123456u, 0xFF123456u},
                          {21, 0xFF000000u, 0x00123456u},  // already opaque: left alone
                          {23, 0x00000000u, 0x00003456u}};  // 16 bits a texel: no alpha byte
    for (const Case& k : cases) {
        SCOPED_TRACE(k.format);
        device.createdFormat = k.format;
        device.createdPitch = k.format == 23 ? 0 : 4 * 3 + 8;  // rows padded past their texels
        const int handle = device.createTexture(3, 2, "map", k.format, 0);
        auto& t = device.created.back();
        const int bytes = k.format == 23 ? 2 : 4;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) {
                const uint32_t v = x == 0 && y == 0 ? k.first : 0x00123456u;
                std::memcpy(t.texels.data() + size_t(y) * size_t(t.pitch) + size_t(x * bytes), &v, size_t(bytes));
            }
        texture_clear_alpha_mask(handle);
        EXPECT_EQ(device.texel(handle, 2, 1), k.after);
        if (t.pitch > 12) EXPECT_EQ(t.texels[12 + 3], 0);  // the padding is not a texel
        EXPECT_EQ(device.textureUnlocks.back(), handle);
    }
    texture_clear_alpha_mask(0);  // no texture: nothing locked
    gfx = before;
}

}  // namespace
