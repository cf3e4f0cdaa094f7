// The map's drawing helpers: the camera's visibility test and text cut, the
// height marker, the contacts always shown on a planet map, the clipped dot
// and the static frame under a scripted random source.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "tests/command/tacops_fixture.h"

namespace {

using tacops_test::TacopsMap;

class TacopsDraw : public TacopsMap {
protected:
    void TearDown() override {
        tacops_static_random = [] { return std::rand(); };
        TacopsMap::TearDown();
    }
    // The texts drawn, without their shadow copies.
    std::vector<RecordingGfx::Text> drawn_texts() const {
        std::vector<RecordingGfx::Text> out;
        for (const RecordingGfx::Text& t : rec.texts)
            if ((t.colour & 0xFFFFFF) != 0) out.push_back(t);
        return out;
    }
    std::vector<std::array<int, 2>> points() const {
        std::vector<std::array<int, 2>> out;
        for (size_t i = 0; i < rec.draws.size(); ++i)
            if (rec.draws[i].primitiveType == GFX_POINT_LIST)
                for (const GFXVERTEXT& v : rec.drawn<GFXVERTEXT>(i)) out.push_back({int(v.x + 0.5f), int(v.y + 0.5f)});
        return out;
    }
};

TEST_F(TacopsDraw, WorldTextShowsOnlyInFrontOfTheCameraAndIsCut) {
    struct text_case {
        vec3d at;
        int max_length;
        const char* shown;  // null: nothing drawn
    };
    const text_case cases[] = {
        {{0, 0, 0}, -1, "ALPHA BRAVO"},
        {{0, 0, 0}, 5, "ALPHA"},
        {{0, 0, 0}, 0, ""},
        {{0, 0, 999.9}, -1, "ALPHA BRAVO"},  // just below the eye
        {{0, 0, 1000}, -1, nullptr},         // at the eye
        {{0, 0, 1500}, -1, nullptr},         // behind it
        {{0, -999, 0}, -1, "ALPHA BRAVO"},   // inside the cone
        {{0, -1001, 0}, -1, nullptr},        // beside it
        {{700, 0, 0}, -1, "ALPHA BRAVO"},   // high, but inside the screen's shape
        {{1400, 0, 0}, -1, nullptr},         // above it
    };
    for (const text_case& c : cases) {
        rec.texts.clear();
        tacops_draw_world_text("ALPHA BRAVO", c.at, 0, 0, 0x00FFFFFF, c.max_length);
        if (gfx) gfx->flushText();
        const auto texts = drawn_texts();
        if (!c.shown) {
            EXPECT_TRUE(texts.empty()) << c.at.x << " " << c.at.y << " " << c.at.z;
            continue;
        }
        ASSERT_EQ(texts.size(), 1u) << c.at.z;
        EXPECT_EQ(texts[0].text, c.shown);
    }
    int sx = 0, sy = 0;
    ASSERT_TRUE(tacops_project(vec3d(0, -500, 0), sx, sy));
    EXPECT_EQ(sx, 480);
    EXPECT_EQ(sy, 240);
}

TEST_F(TacopsDraw, TheMarkerDropsToTheGroundAndShowsTheHeightInFeet) {
    // In space the base is the camera's height.
    tacops_draw_marker(camera_frame, vec3d(100, 0, 500), vec3d(1, 2, 3), 0xFF00FF00u, true, true, 10, true);
    gfx->flushText();
    EXPECT_EQ(rec.lines3d.size(), 7u);  // the drop line, four sides, two centre lines
    ASSERT_FALSE(rec.lines3d.empty());
    const auto& drop = rec.lines3d[0];
    EXPECT_FLOAT_EQ(drop.z2 - drop.z1, 500.0f);  // down the view from 500 to 0
    auto texts = drawn_texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "1640");

    // On a surface the probe finds the ground (0 where the terrain cannot
    // tell): 30.48 units above it is 100 feet, and the drop line ends on it.
    tacops_region = &surface;
    rec.texts.clear();
    rec.lines3d.clear();
    tacops_draw_marker(camera_frame, vec3d(0, 0, 30.48), vec3d(0, 0, 999), 0xFF00FF00u, false, true, 10, true);
    gfx->flushText();
    ASSERT_EQ(rec.lines3d.size(), 1u);
    EXPECT_FLOAT_EQ(rec.lines3d[0].z2, 1000.0f);
    texts = drawn_texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "100");
    // With the debug log open a second line runs from the ground to height 0.
    tacops_test::log_is_open = true;
    rec.lines3d.clear();
    tacops_draw_marker(camera_frame, vec3d(0, 0, 30.48), vec3d(0, 0, 999), 0xFF00FF00u, false, false, 10, true);
    EXPECT_EQ(rec.lines3d.size(), 2u);
}

TEST_F(TacopsDraw, PlanetMapsAlwaysShowThePlayersOwnContacts) {
    dynamic& own = contact(0, {}, 1);
    own.owner_slot = 3;
    dynamic& team = contact(1, {}, 1);
    team.person_id = 7;
    dynamic& hostile = contact(2, {}, 1);
    dynamic& evacuee = contact(3, {}, 1);
    evacuee.flags |= object_evacuate;
    struct shown_case {
        const dynamic* object;
        int detail;
        bool selected, shown;
    };
    const shown_case cases[] = {
        {&own, 1, false, true},      {&team, 2, false, true},      {&hostile, 1, false, false},
        {&hostile, 1, true, true},   {&hostile, 3, false, true},   {&evacuee, 0, false, true},
        {nullptr, 3, false, false},
    };
    for (const shown_case& c : cases) {
        tacops_detail = c.detail;
        tacops_selected = c.selected ? const_cast<dynamic*>(c.object) : nullptr;
        EXPECT_EQ(tacops_planet_contact_shown(c.object), c.shown) << c.detail << c.selected;
    }
}

TEST_F(TacopsDraw, ADotIsDrawnInsideTheClipEdgesIncluded) {
    g2d_set_clip(10, 20, 100, 200);
    const std::array<int, 2> inside[] = {{10, 20}, {100, 200}, {50, 100}};
    const std::array<int, 2> outside[] = {{9, 20}, {101, 200}, {10, 19}, {100, 201}};
    for (const auto& p : inside) tacops_dot(p[0], p[1], 5);
    for (const auto& p : outside) tacops_dot(p[0], p[1], 5);
    const auto drawn = points();
    ASSERT_EQ(drawn.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(drawn[i], inside[i]);
}

TEST_F(TacopsDraw, TheStaticFrameRunsItsPatternBitsAcrossRows) {
    // An 8 x 2 screen: row 0 draws a run of 3, skips 2 and draws 3 (7 cut
    // to what is left); row 1 carries the skip on, then draws 4.
    tacops_test::screen_w = 8;
    tacops_test::screen_h = 2;
    static const std::vector<int> script = {98, 0, 3, 2, 7, 0, 4, 4};
    static size_t next = 0;
    next = 0;
    tacops_static_random = [] { return next < script.size() ? script[next++] : 1; };
    std::array<uint16_t, 97> patterns{};
    patterns[1] = 0x0045;  // the start word (98 % 97): bits 0, 2 and 6
    scene_host_hooks.noise_patterns = patterns.data();
    static int pumped = 0;
    pumped = 0;
    scene_host_hooks.pump_messages = [] { ++pumped; };
    screen_flash_level = 300;
    tacops_static_frame();
    const std::vector<std::array<int, 2>> expected = {{0, 0}, {2, 0}, {4, 1}};
    EXPECT_EQ(points(), expected);
    EXPECT_EQ(next, script.size());
    EXPECT_EQ(screen_flash_level, 0);
    EXPECT_EQ(pumped, 1);
    EXPECT_FALSE(rec.clears.empty());
}

}  // namespace
