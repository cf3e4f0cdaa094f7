// The HUD map on foot: filters and range levels, the contacts plotted (the
// target in every filter), caret placement, the tint, the clip it leaves.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/radar_fixture.h"

namespace {

// Values outside the tables are part of the contract: filters 4 and -1 have an empty letter, and
// levels 4 and -1 fall back to 5000, the range of level 0.
TEST(HudMap, FilterLettersSetsAndRanges) {
    const char* letters[] = {"P", "V", "C", "A", "", ""};
    const int filters[] = {0, 1, 2, 3, 4, -1};
    for (int i = 0; i < 6; ++i) EXPECT_STREQ(hud_map_filter_letter(filters[i]), letters[i]) << filters[i];
    struct shows_case {
        int class_type;
        bool p, v, c, a;
    };
    // The fourth filter shows exactly the classes that one of the first three shows. Classes 2, 6,
    // 25 and 40 belong to none of them, so it leaves them out too.
    const shows_case shows[] = {
        {5, true, false, false, true},   {6, false, false, false, false}, {9, true, false, false, true},
        {14, false, true, false, true},  {17, false, true, false, true},  {19, false, false, true, true},
        {24, false, false, true, true},  {25, false, false, false, false}, {28, false, true, false, true},
        {33, false, true, false, true},  {34, true, false, false, true},  {39, true, false, false, true},
        {40, false, false, false, false}, {2, false, false, false, false},
    };
    for (const shows_case& s : shows) {
        SCOPED_TRACE(s.class_type);
        EXPECT_EQ(hud_map_filter_shows(0, s.class_type), s.p);
        EXPECT_EQ(hud_map_filter_shows(1, s.class_type), s.v);
        EXPECT_EQ(hud_map_filter_shows(2, s.class_type), s.c);
        EXPECT_EQ(hud_map_filter_shows(3, s.class_type), s.a);
        // An unknown filter is wider than the fourth one: it lets through even class 2, which all
        // four real filters reject.
        EXPECT_TRUE(hud_map_filter_shows(4, s.class_type));  // every class
    }
    const float ranges[][2] = {{0, 5000}, {1, 1000}, {2, 200}, {3, 40}, {4, 5000}, {-1, 5000}};
    for (auto r : ranges) EXPECT_FLOAT_EQ(hud_map_range(int(r[0])), r[1]) << r[0];
}

TEST(HudMap, DotsWithinTheLevelsRangeAndTurnedByHeading) {
    struct dot_case {
        vec3d offset;
        int level, heading;
        bool shown;
        int x, y;
    };
    // Map at (560, 90), half sizes 65: the rim circle is 42.25 pixels.
    const dot_case cases[] = {
        {{39, 0, 0}, 3, 0, true, 560, 49},      // just inside 40 units, up at heading 0
        {{41, 0, 0}, 3, 0, false, 0, 0},        // just past it
        {{4999, 0, 0}, 0, 0, true, 560, 48},
        {{0, 100, 500}, 1, 0, true, 556, 90},   // the vertical part is ignored
        {{5001, 0, 0}, 0, 0, false, 0, 0},
        {{39, 0, 0}, 3, 0x4000, true, 519, 90}, // a quarter turn
    };
    for (const dot_case& c : cases) {
        SCOPED_TRACE(c.offset.x + c.offset.y);
        int co = 0, si = 0;
        // The heading is a 16-bit angle and sincos_bam takes a 32-bit one, so it is shifted up:
        // 0x4000 becomes 0x40000000, a quarter of the full circle.
        sincos_bam(co, si, uint32_t(c.heading) << 16);
        int x = 0, y = 0;
        ASSERT_EQ(hud_map_dot(c.offset, hud_map_range(c.level), 560, 90, 65, 65, co, si, x, y), c.shown);
        // A contact out of range has no position to check; the zeros in its row are only fillers.
        if (!c.shown) continue;
        EXPECT_NEAR(x, c.x, 1);
        EXPECT_NEAR(y, c.y, 1);
    }
}

TEST(HudMap, CaretPlacement) {
    struct caret_case {
        const char* what;
        vec3d direction;  // forward, lateral, vertical
        int x, y, label_x, label_y;
    };
    // The caret sits on the map's edge, 65 pixels from the centre at (100, 100), and its label 13
    // pixels further out: ahead gives y 35 and 22. Positive lateral is to the right here, the
    // reverse of the offsets in the dot test. The vertical 0.5 in the last row does not pull the
    // caret in from the edge.
    const caret_case cases[] = {
        {"ahead: the top", {1, 0, 0}, 100, 35, 100, 22},
        {"right", {0, 1, 0}, 165, 100, 178, 100},
        {"left", {0, -1, 0}, 35, 100, 22, 100},
        {"behind: the bottom", {-1, 0, 0.5}, 100, 165, 100, 178},
    };
    for (const caret_case& c : cases) {
        SCOPED_TRACE(c.what);
        const hud_caret_place p = hud_map_caret_place(100, 100, 65, 65, c.direction);
        EXPECT_NEAR(p.x, c.x, 1);
        EXPECT_NEAR(p.y, c.y, 1);
        EXPECT_NEAR(p.label_x, c.label_x, 1);
        EXPECT_NEAR(p.label_y, c.label_y, 1);
    }
}

class HudMapContacts : public radartest::RadarFixture {};

// The distances of 30, 300, 20 and 900 units are picked against the ranges of 40, 200 and 1000 at
// levels 3, 2 and 1. Being the target lets the far fighter past the class filter but not past the
// range, so it is missing at levels 2 and 3. The player's own body is in no expected list.
TEST_F(HudMapContacts, FilterAndRangeTheTargetInEveryFilter) {
    craft_record& me = board(66, trooper);
    dynamic* near_trooper = make(trooper, {30, 0, 0});
    dynamic* far_trooper = make(trooper, {300, 0, 0});
    dynamic* tank_near = make(tank, {0, 20, 0});
    dynamic* fighter_far = make(fighter, {0, 900, 0});
    me.target = head_handle(fighter_far);
    // Sorted by address, as is the expected list in the next helper, so the test fixes which
    // contacts are plotted but not their order.
    auto plotted = [&](int filter, int level) {
        std::vector<const dynamic*> out;
        for (const hud_map_contact& c : hud_map_contacts(me, filter, level, 560, 90, 65, 65, 0)) out.push_back(c.object);
        std::sort(out.begin(), out.end());
        return out;
    };
    auto set = [](std::vector<const dynamic*> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    struct contacts_case {
        int filter, level;
        std::vector<const dynamic*> shown;
    };
    const contacts_case cases[] = {
        {0, 3, {near_trooper}},
        {0, 1, {near_trooper, far_trooper, fighter_far}},  // the target whatever its class
        {1, 1, {tank_near, fighter_far}},
        {2, 1, {fighter_far}},
        {3, 1, {near_trooper, far_trooper, tank_near, fighter_far}},
        {3, 2, {near_trooper, tank_near}},  // the target out of range
        {7, 3, {near_trooper, tank_near}},
    };
    for (const contacts_case& c : cases) {
        SCOPED_TRACE(c.filter * 10 + c.level);
        EXPECT_EQ(plotted(c.filter, c.level), set(c.shown));
    }
}

TEST_F(HudMapContacts, DrawLeavesTheFullScreenClipAndTintsLighter) {
    board(66, trooper);
    // A small clip is set first so that the full-screen one found afterwards must come from the
    // draw. The caller's clip is not restored, so code that needs its own has to set it again
    // after hud_draw_map.
    g2d_set_clip(10, 10, 100, 100);
    hud_draw_map(560, 90, 65, 65, 0, 0x80FFC000u);
    EXPECT_EQ(g2d_clip.left, 0);
    EXPECT_EQ(g2d_clip.top, 0);
    EXPECT_EQ(g2d_clip.right, 639);
    EXPECT_EQ(g2d_clip.bottom, 479);
    // Level 223 and above keep the palette entry; lower levels lighten it.
    const uint32_t entry = hud_palette_argb(4);
    const int red = int(entry >> 16 & 0xFF);
    int r = 0, g = 0, b = 0, a = 0;
    hud_tint_color(r, g, b, a, 4, 223);
    EXPECT_EQ(r, red);
    EXPECT_EQ(a, 255);
    hud_tint_color(r, g, b, a, 4, 1);
    // Level 1 is 222 steps below 223, so red moves 222/255 of the way to 255; a red of 0 would
    // become 222. At -500 the same sum would pass 255, and the result has to stop at full white.
    EXPECT_EQ(r, std::min(255, red + muldiv_sat(255 - red, 255 - 33, 255)));
    hud_tint_color(r, g, b, a, 4, -500);  // a level below the scale whitens fully
    EXPECT_EQ(r, 255);
}

}  // namespace
