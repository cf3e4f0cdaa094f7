// The map's overlays on the recording device: which contacts get a label
// and a dot (the overview and planet rules), " EVAC ", the cross-hair and
// the waypoint-target cross; the routes' legs, leg lengths, numbers,
// heading bracket, designation and labels after the contacts'.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gamedata/gamedata.h"
#include "player/player.h"
#include "tests/command/tacops_fixture.h"

namespace {

using tacops_test::screen_h;
using tacops_test::screen_w;
using tacops_test::TacopsMap;

class TacopsOverlay : public TacopsMap {
protected:
    void SetUp() override {
        TacopsMap::SetUp();
        tacops_region = &space;
        tacops_zoom = 1000;
    }
    // The texts in drawing order, without the shadow copy drawn one pixel
    // right and down before a text.
    std::vector<std::string> texts() const {
        if (gfx) gfx->flushText();
        std::vector<std::string> out;
        const auto& all = rec.texts;
        for (size_t i = 0; i < all.size(); ++i) {
            const bool shadow = i + 1 < all.size() && all[i + 1].text == all[i].text && all[i].x == all[i + 1].x + 1;
            if (!shadow) out.push_back(all[i].text);
        }
        return out;
    }
    size_t line_vertices() const {
        size_t n = 0;
        for (size_t i = 0; i < rec.draws.size(); ++i)
            if (rec.draws[i].primitiveType == GFX_LINE_LIST) n += rec.drawn<GFXVERTEXT>(i).size();
        return n;
    }
};

TEST_F(TacopsOverlay, ContactsGetLabelsByTheOverviewAndPlanetRules) {
    contact(0, vec3d(0, -100, 0), 5);                           // hostile
    dynamic& evac = contact(1, vec3d(100, 0, 0), 5);
    evac.flags |= object_evacuate;
    contact(2, vec3d(0, 0, 5000), 5);                           // behind the eye
    contact_buffer[3].object = &craft;                          // the player's craft
    contact_count = 4;
    struct contact_case {
        bool surface;
        int detail;
        std::vector<int> labelled;
    };
    const contact_case cases[] = {
        {false, 0, {0, 1, 3}},
        {true, 2, {1, 3}},  // a hostile stays unlabelled on a planet map
        {true, 3, {0, 1, 3}},
        {true, 1, {3}},     // the overview shows only the player's craft
    };
    for (const contact_case& c : cases) {
        tacops_region = c.surface ? &surface : &space;
        tacops_detail = c.detail;
        tacops_label_count = 0;
        tacops_draw_contacts(c.surface);
        std::vector<int> labelled;
        for (int i = 0; i < tacops_label_count; ++i) labelled.push_back(tacops_labels[size_t(i)].ref);
        EXPECT_EQ(labelled, c.labelled) << c.surface << c.detail;
    }
    const auto drawn = texts();
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), " EVAC "), drawn.end());
}

TEST_F(TacopsOverlay, SelectionCirclesAre17PixelsOnAnEvacuatingObjectElseScaledWithTheScreen) {
    dynamic& o = contact(0, vec3d(0, 0, 0), 5);
    tacops_display_flags = 0;  // no text markers: only the dot and the circle
    struct circle_case {
        bool evacuating, selected;
        int width, radius;  // 0: no circle
    };
    for (const circle_case& c : {circle_case{true, true, 640, 17}, {true, true, 1280, 17}, {false, true, 640, 5},
                                 {false, true, 1280, 10}, {true, false, 1280, 0}, {false, false, 640, 0}}) {
        screen_w = c.width;
        screen_h = c.width * 3 / 4;
        g2d_set_clip(0, 0, screen_w - 1, screen_h - 1);
        o.flags = object_placed | object_is_dynamic | (c.evacuating ? object_evacuate : 0);
        tacops_selected = c.selected ? &o : nullptr;
        rec.draws.clear();
        rec.texts.clear();
        tacops_draw_contacts(false);
        float lo = 1e9f, hi = -1e9f;
        for (size_t i = 0; i < rec.draws.size(); ++i)
            if (rec.draws[i].primitiveType == GFX_POINT_LIST)
                for (const GFXVERTEXT& v : rec.drawn<GFXVERTEXT>(i)) lo = std::min(lo, v.x), hi = std::max(hi, v.x);
        EXPECT_EQ(hi < lo ? 0 : int(hi - lo) / 2, c.radius) << c.evacuating << c.selected << c.width;
        const auto drawn = texts();
        EXPECT_EQ(std::count(drawn.begin(), drawn.end(), " EVAC "), c.evacuating ? 1 : 0);
    }
}

TEST_F(TacopsOverlay, TheCrossHairAndTheTargetCrossAreLines) {
    tacops_transporter_set = true;
    tacops_transporter_pos = vec3d(0, 0, 0);
    tacops_transporter_colour = 9;
    tacops_draw_contacts(false);
    const size_t with_cross_hair = line_vertices();
    EXPECT_GE(with_cross_hair, 8u);  // four arms
    rec.draws.clear();
    tacops_transporter_set = false;
    tacops_pick = tacops_pick_waypoint_target;
    tacops_draw_contacts(false);
    EXPECT_EQ(line_vertices(), 4u);  // two diagonals
    rec.draws.clear();
    tacops_detail = 1;
    tacops_draw_contacts(false);
    EXPECT_EQ(line_vertices(), 0u);
}

TEST_F(TacopsOverlay, TheFlareAtTheWidestZoomKeepsItsDepthInRange) {
    // The detonation flare at the focus of the widest view: its depth is
    // 2^31, one past the largest int.
    look_down(vec3d(0, 0, 0), 2147483648.0);
    tacops_zoom = tacops_zoom_widest;
    tacops_ots_weapon = 3;
    tacops_ots_state = 2;
    tacops_detonation_pos = vec3d(0, 0, 0);
    tacops_flare_ms = 0;
    tacops_draw_contacts(false);
    EXPECT_GT(tacops_flare_ms, 0);  // the flare was reached and pulses
}

TEST_F(TacopsOverlay, TheFlarePulsesOnceASecondGrowingToTheWeaponsReachAndFading) {
    // A carrier whose store slot 3 holds a weapon of reach 1,000 (class 1),
    // the detonation point at the focus, 1,000 below the eye: the reach
    // projects to 321 pixels.
    std::vector<uint8_t> gamer_bytes(sizeof(GAMER_CLASS));
    gamer = reinterpret_cast<GAMER_CLASS*>(gamer_bytes.data());
    gamer->weapon_items[3] = 280;
    object_class_list = {{"NONE.3D", "", 0}, {"OTS_STALLION.3D", "", 0x1400}};
    objdef_table.assign(2, objdef{});
    objdef_table[1].max_range = 1000;
    item_class_index_reset();
    // The flare's bitmap, as the resource sets would give it.
    bitmap_free_all();
    bitmap* flare = bitmap_new(64, 64, "flare4.bmp", BITMAP_8888, false);
    flare->next = bitmap_list;
    bitmap_list = flare;
    tacops_ots_weapon = 3;
    tacops_detonation_pos = vec3d(0, 0, 0);
    tacops_flare_ms = 0;
    struct pulse_case {
        int state;      // 2 ready, else counting down
        int flare_ms;   // after the frame (100 ms, twice that a frame)
        int half_size;  // of the square, in pixels
        int alpha;
        int colour;
    };
    const pulse_case frames[] = {
        {1, 200, 80, 229, 79},   {1, 400, 160, 204, 79}, {2, 600, 240, 178, 99}, {2, 800, 321, 153, 99},
        {2, 1000, 401, 127, 99}, {2, 1200, 401, 102, 99}, {2, 1400, 401, 76, 99}, {2, 1600, 401, 51, 99},
        {2, 1800, 401, 25, 99},  {2, 0, 0, 255, 99},     {2, 200, 80, 229, 99},
    };
    for (const pulse_case& f : frames) {
        tacops_ots_state = f.state;
        rec.draws.clear();
        tacops_draw_contacts(false);
        EXPECT_EQ(tacops_flare_ms, f.flare_ms);
        ASSERT_EQ(rec.draws.size(), 1u) << f.flare_ms;
        const std::vector<GFXVERTEXTM> quad = rec.drawn<GFXVERTEXTM>(0);
        ASSERT_EQ(quad.size(), 6u);
        // The square runs from the point - s to + s, both pixels included.
        EXPECT_EQ(quad[1].x - quad[0].x, float(2 * f.half_size + 1)) << f.flare_ms;
        EXPECT_EQ(quad[0].x, float(320 - f.half_size)) << f.flare_ms;
        const palette_colour& c = base_palette[size_t(f.colour)];
        const uint32_t argb = uint32_t(f.alpha) << 24 | uint32_t(c.r * 4 * f.alpha / 256) << 16 |
                              uint32_t(c.g * 4 * f.alpha / 256) << 8 | uint32_t(c.b * 4 * f.alpha / 256);
        EXPECT_EQ(quad[0].colour, argb) << f.flare_ms;
    }
    // Hidden behind the eye, the pulse keeps its phase.
    tacops_detonation_pos = vec3d(0, 0, 5000);
    tacops_draw_contacts(false);
    EXPECT_EQ(tacops_flare_ms, 200);
    gamer = nullptr;
    object_class_list.clear();
    objdef_table.clear();
    item_class_index_reset();
    bitmap_free_all();
}

TEST_F(TacopsOverlay, RoutesDrawLegsNumbersTheBracketAndTheDesignation) {
    // The carrier's route: three position waypoints 100 units apart, heading
    // for the second. Waypoints without a region lie in a map without one.
    tacops_region = nullptr;
    waypoint_set& set = *waypoint_sets(0);
    for (int n = 0; n < 3; ++n) {
        set.points[n] = vec3d(0, -100.0 * n, 0);
        set.kinds[n] = 1;
        set.orders[n] = 1;
    }
    set.last_reached = 0;
    set.current = -1;
    tacops_craft_slot = 5;
    contact(0, vec3d(0, 0, 0), 5);
    tacops_add_label(1, 1, 0, 0, tacops_label_object, 0, 0, 0);
    tacops_draw_routes();
    EXPECT_EQ(rec.lines3d.size(), 2u);  // two legs
    EXPECT_EQ(texts(), (std::vector<std::string>{"0.10", "0.10", "1", "CC", "2", "3"}));
    ASSERT_EQ(tacops_label_count, 4);
    for (int n = 0; n < 3; ++n) {
        const tacops_label& l = tacops_labels[size_t(n + 1)];
        EXPECT_EQ(l.kind, tacops_label_position_waypoint);
        EXPECT_EQ(l.sub, n);
        EXPECT_EQ(double(l.pos.y), -100.0 * n);
    }
    // Leg lengths hide with flag 0x400 unless this slot's waypoint is being placed.
    tacops_display_flags |= 0x400;
    rec.texts.clear();
    tacops_draw_routes();
    EXPECT_EQ(texts(), (std::vector<std::string>{"1", "CC", "2", "3"}));
    tacops_craft_slot = 0;
    tacops_pick = tacops_pick_waypoint_position;
    rec.texts.clear();
    tacops_draw_routes();
    EXPECT_EQ(texts().size(), 6u);
    // An ended list draws nothing after its end.
    set.orders[1] = 200;
    rec.texts.clear();
    rec.lines3d.clear();
    tacops_draw_routes();
    EXPECT_EQ(texts(), (std::vector<std::string>{"1", "CC"}));
    EXPECT_TRUE(rec.lines3d.empty());
}

TEST_F(TacopsOverlay, RoutesBreakAtOtherRegionsAndEmptyWaypointsAndWriteLegsByLength) {
    std::vector<connect_region_desc> list(2);
    list[0].names = {"Shown", "", "", "", ""};
    list[1].names = {"NulSpace", "", "", "", ""};  // elsewhere
    ASSERT_EQ(connect_read(*connect_file_bytes(list), "connect.dat"), "");
    tacops_region = &regions[0];
    tacops_craft_slot = 5;
    constexpr int gap = -1;  // a waypoint of kind 0
    struct route_case {
        const char* name;
        std::vector<int> where;  // region index per waypoint, or gap
        size_t legs;
        std::vector<std::string> texts;
    };
    // The waypoints lie 10,000 then 9,999 then 100 apart.
    const route_case cases[] = {
        {"all shown", {0, 0, 0, 0}, 3, {"10.0", "10.00", "0.10", "1", "CC", "2", "3", "4"}},
        {"the first elsewhere", {1, 0, 0, 0}, 2, {"10.00", "0.10", "2", "CC", "3", "4"}},
        {"the second elsewhere", {0, 1, 0, 0}, 1, {"0.10", "1", "CC", "3", "4"}},
        {"an empty second", {0, gap, 0, 0}, 1, {"0.10", "1", "CC", "3", "4"}},
    };
    const double ys[4] = {0, -10000, -19999, -20099};
    for (const route_case& c : cases) {
        waypoints_reset_all();
        waypoint_set& set = *waypoint_sets(0);
        for (int n = 0; n < 4; ++n) {
            set.points[n] = vec3d(0, ys[n], 0);
            set.kinds[n] = c.where[size_t(n)] == gap ? 0 : 1;
            set.regions[n] = region_handle(c.where[size_t(n)] == 1 ? 1 : 0);
            set.orders[n] = 201;
        }
        look_down(vec3d(0, -10000, 0), 40000);
        rec.texts.clear();
        rec.lines3d.clear();
        tacops_label_count = 0;
        tacops_draw_routes();
        EXPECT_EQ(rec.lines3d.size(), c.legs) << c.name;
        EXPECT_EQ(texts(), c.texts) << c.name;
    }
    // The selected slot writes its designation again under its current
    // waypoint (the last route: its third); routes take the slot's colour,
    // white for the selected one.
    waypoint_sets(0)->current = 2;
    tacops_craft_slot = 0;
    rec.texts.clear();
    tacops_draw_routes();
    EXPECT_EQ(texts(), (std::vector<std::string>{"0.10", "1", "CC", "3", "CC", "4"}));
    const auto argb = [](int index) {
        const palette_colour& p = base_palette[size_t(index)];
        return 0xFF000000u | uint32_t(p.r * 4) << 16 | uint32_t(p.g * 4) << 8 | uint32_t(p.b * 4);
    };
    struct colour_case {
        int slot, selected, colour;
    };
    for (const colour_case& c : {colour_case{0, 70, 7}, {0, 0, 15}, {1, 70, 10}, {16, 70, 10}, {17, 70, 14},
                                 {33, 70, 9}, {48, 70, 9}, {49, 70, 4}, {66, 70, 4}, {40, 40, 15}}) {
        waypoints_reset_all();
        waypoint_set& route = *waypoint_sets(c.slot);
        for (int n = 0; n < 2; ++n) {
            route.points[n] = vec3d(0, -100.0 * n, 0);
            route.kinds[n] = 1;
            route.regions[n] = region_handle(0);
            route.orders[n] = 201;
        }
        tacops_craft_slot = c.selected;
        rec.lines3d.clear();
        tacops_draw_routes();
        ASSERT_EQ(rec.lines3d.size(), 1u) << c.slot;
        EXPECT_EQ(uint32_t(rec.lines3d[0].colour), argb(c.colour)) << c.slot;
    }
    tacops_craft_slot = 1;
    waypoints_reset_all();
    connect_free();
}

}  // namespace
