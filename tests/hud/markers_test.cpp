// The object markers on the recording device (shapes, labels, distance
// bands, the view tests) and the scope projection.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "tests/support/radar_fixture.h"

namespace {

using Line = std::array<int, 4>;
using Lines = std::multiset<Line>;

class Markers : public radartest::RadarFixture {
protected:
    void SetUp() override {
        RadarFixture::SetUp();
        player = &board(17, fighter);
    }
    // Every line drawn, as its end pixels; with `palette` only those of
    // that base-palette colour.
    Lines lines(int palette = -1) const {
        Lines out;
        for (size_t i = 0; i < rec.draws.size(); ++i) {
            if (rec.draws[i].primitiveType != GFX_LINE_LIST) continue;
            auto v = rec.drawn<GFXVERTEXT>(i);
            for (size_t k = 0; k + 1 < v.size(); k += 2) {
                if (palette >= 0 && v[k].colour != argb(palette)) continue;
                out.insert({int(v[k].x + 0.5f), int(v[k].y + 0.5f), int(v[k + 1].x + 0.5f), int(v[k + 1].y + 0.5f)});
            }
        }
        return out;
    }
    static uint32_t argb(int index) {
        const palette_colour& c = palette[size_t(index)];
        return 0xFF000000u | uint32_t(c.r << 2) << 16 | uint32_t(c.g << 2) << 8 | uint32_t(c.b << 2);
    }
    int triangles() const {
        int n = 0;
        for (const auto& d : rec.draws) n += d.primitiveType == GFX_TRIANGLE_LIST;
        return n;
    }
    // The texts drawn, each once: a label's shadow copy (one pixel right
    // and down, drawn first) is left out.
    std::vector<RecordingGfx::Text> labels() const {
        std::vector<RecordingGfx::Text> out;
        for (size_t i = 0; i < rec.texts.size(); ++i) {
            const RecordingGfx::Text& t = rec.texts[i];
            if (i + 1 < rec.texts.size()) {
                const RecordingGfx::Text& n = rec.texts[i + 1];
                if (n.text == t.text && n.x == t.x - 1 && n.y == t.y - 1) continue;
            }
            out.push_back(t);
        }
        return out;
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const RecordingGfx::Text& t : labels()) out.push_back(t.text);
        return out;
    }
    bool has_text(const std::string& s) const {
        const auto all = texts();
        return std::find(all.begin(), all.end(), s) != all.end();
    }
    void clear() {
        rec.draws.clear();
        rec.texts.clear();
    }
    // The object straight ahead at depth z (camera frame = world frame).
    void mark(dynamic* object, double z, int style, int identified = 0, int colour = 12) {
        if (object) object->set_position({0, 0, z});
        hud_draw_object_marker(object, player->position, 0, 0, z, colour, style, identified, 0, 3);
    }

    craft_record* player = nullptr;
};

TEST_F(Markers, EachStyleDrawsItsShapeAroundTheScreenPoint) {
    dynamic* d = make(fighter);
    d->radius = 5;  // a = 5 * 600 / 1000 = 3
    hud_label_flags = 7;
    struct Case {
        int style;
        Lines expected;
    };
    const Case cases[] = {
        {1, {{317, 236, 323, 236}, {317, 244, 323, 244}, {316, 237, 316, 243}, {324, 237, 324, 243}}},
        {2, {{317, 240, 323, 240}, {320, 237, 320, 243}}},
        {3,
         {{316, 236, 316, 239}, {316, 236, 319, 236}, {316, 244, 316, 241}, {316, 244, 319, 244},
          {324, 236, 324, 239}, {324, 236, 321, 236}, {324, 244, 324, 241}, {324, 244, 321, 244}}},
        {0, {{317, 237, 323, 237}, {317, 243, 323, 243}, {317, 237, 317, 243}, {323, 237, 323, 243}}},
        {0x101, {{317, 237, 323, 237}, {317, 243, 323, 243}, {317, 237, 317, 243}, {323, 237, 323, 243}}},
    };
    for (const Case& k : cases) {
        clear();
        mark(d, 1000, k.style);
        EXPECT_EQ(lines(12), k.expected) << "style " << k.style;
        EXPECT_EQ(triangles(), 0) << "style " << k.style;
        EXPECT_TRUE(rec.texts.empty()) << "style " << k.style;
    }
    // The numbered disc (a filled circle of radius 6) and square (a filled
    // 13 x 13 rectangle), each with number + 1.
    clear();
    mark(d, 1000, 4);
    EXPECT_TRUE(lines(12).count({314, 240, 326, 240}));
    EXPECT_EQ(triangles(), 0);
    EXPECT_EQ(texts(), std::vector<std::string>{"4"});
    clear();
    mark(d, 1000, 5);
    EXPECT_TRUE(lines().empty());
    EXPECT_EQ(triangles(), 1);
    EXPECT_EQ(texts(), std::vector<std::string>{"4"});
    EXPECT_EQ(hud_marker_colour, 12);
}

TEST_F(Markers, SizeFromRadiusAndRangeWithTheCentreDotAndTag) {
    dynamic* d = make(fighter);
    hud_label_flags = 7;
    // 600 times the radius away: a = 1, raised to 2.
    d->radius = 1;
    mark(d, 600, 0);
    EXPECT_EQ(lines(12),
              (Lines{{318, 238, 322, 238}, {318, 242, 322, 242}, {318, 238, 318, 242}, {322, 238, 322, 242}}));
    EXPECT_EQ(triangles(), 0);
    // Very close: a above 200 draws as 2, but the 5 x 5 dot is there.
    clear();
    d->radius = 100;
    mark(d, 100, 0);
    EXPECT_EQ(lines(12).size(), 4u);
    EXPECT_TRUE(lines(12).count({318, 238, 322, 238}));
    EXPECT_EQ(triangles(), 1);
    // A tag outlines the dot and, for a small bracket, adds an outer one.
    hud_object_fields.tag_countdown_ms = [](const dynamic&) { return 300000; };
    clear();
    d->radius = 10;  // a = 6: dot and outline
    mark(d, 1000, 0);
    EXPECT_EQ(lines(14),
              (Lines{{317, 237, 323, 237}, {317, 243, 323, 243}, {317, 237, 317, 243}, {323, 237, 323, 243}}));
    clear();
    d->radius = 5;  // a = 3: the bracket's tag lines
    mark(d, 1000, 1);
    EXPECT_EQ(lines(14),
              (Lines{{315, 234, 325, 234}, {315, 246, 325, 246}, {314, 235, 314, 245}, {326, 235, 326, 245}}));
}

TEST_F(Markers, NothingOutsideTheViewButTheColourIsStored) {
    dynamic* d = make(fighter);
    struct Case {
        const char* what;
        double x, y, z;
    };
    const Case cases[] = {
        {"behind", 0, 0, -10},
        {"below 2^-21 deep", 0, 0, 1e-7},
        {"outside the horizontal cone", 100, 0, 100},
        {"outside the vertical cone", 0, 140, 100},
        {"above the screen", 0, 120, 100},  // |y| < 4/3 z but sy < 0
    };
    for (const Case& k : cases) {
        clear();
        hud_marker_colour = 0;
        hud_draw_object_marker(d, player->position, k.x, k.y, k.z, 33, 0, 0, 0, 0);
        EXPECT_TRUE(rec.draws.empty()) << k.what;
        EXPECT_TRUE(rec.texts.empty()) << k.what;
        EXPECT_EQ(hud_marker_colour, 33) << k.what;
    }
}

TEST_F(Markers, ADockedObjectDrawsNothingAndAsksForARebuild) {
    dynamic* d = make(fighter);
    d->state_bits |= state_docked;
    rebuild();
    ASSERT_GE(contact_count, 0);
    mark(d, 1000, 0);
    EXPECT_TRUE(rec.draws.empty());
    EXPECT_EQ(contact_count, -1);
    EXPECT_EQ(hud_marker_colour, 0);
}

TEST_F(Markers, LabelBlockByIdentification) {
    dynamic* d = make(fighter, {}, radartest::RadarFixture::hostile);
    d->radius = 5;
    d->shield = 40;
    d->armour = 250;
    d->condition = 77;
    d->caste = 0;
    identified_percent(d);  // marks the object whole: its name is the class name
    const std::string name = d->display_name(false);
    const std::string side = std::string(race_code(d->race)) + "/" + caste_code(0);
    mark(d, 1000, 1);
    EXPECT_EQ(texts(), (std::vector<std::string>{name, side, "40", "250", "77"}));
    // Name below the bracket (gap a + 3 = 6): top at sy + 7.
    EXPECT_EQ(labels()[0].y, 247);
    // At 60 %: the name and the range above, measured less both radii.
    d->identification = 0x7fffff * 6 / 10;
    player->radius = 10;
    clear();
    mark(d, 1000, 1);
    char range[32];
    hud_format_km(range, sizeof range, "", 985.0f);
    EXPECT_EQ(texts(), (std::vector<std::string>{d->display_name(false), range}));
    // Shown identified: the full block.
    clear();
    mark(d, 1000, 1, 1);
    EXPECT_EQ(texts().size(), 5u);
    // A bare point has no labels.
    clear();
    hud_draw_object_marker(nullptr, player->position, 0, 0, 1000, 12, 1, 1, 0, 0);
    EXPECT_TRUE(rec.texts.empty());
    EXPECT_FALSE(lines().empty());
}

// The sensors' steps (the craft update's identification of its target)
// fill the label in: the name and the range while the object is partly
// identified, then the side and the numbers once it is whole.
TEST_F(Markers, TheLabelFillsInAsTheSensorsIdentifyTheTarget) {
    dynamic* d = make(fighter, {0, 0, 1000}, radartest::RadarFixture::hostile);
    d->radius = 50;
    d->identification = 0;
    ::frame_ms = 100;
    FILE* const log = program_log;
    program_log = nullptr;  // an open debug log identifies at once
    const std::string name = d->display_name(false);
    std::vector<size_t> counts;  // the label's texts after each step
    for (int step = 0; step < 20 && d->identification != 0x7fffffff; ++step) {
        // 200,000,000 x (50 x 100 / 1000) / (1000 + 31): 969,932 a step.
        identify_step(*d, *player, 200000000, false);
        clear();
        mark(d, 1000, 1);
        counts.push_back(texts().size());
        if (d->identification != 0x7fffffff) {
            EXPECT_EQ(int(d->identification), 969932 * (step + 1));
            EXPECT_EQ(texts().size(), 2u) << "step " << step;
            EXPECT_TRUE(has_text(d->display_name(false))) << "step " << step;
        }
    }
    program_log = log;
    // Eight partial steps (7,759,456 of 8,388,607), the ninth makes it whole.
    ASSERT_EQ(counts.size(), 9u);
    EXPECT_EQ(counts.back(), 5u);
    EXPECT_EQ(identified_percent(d), 100);
    EXPECT_TRUE(has_text(d->display_name(false)));
}

TEST_F(Markers, LabelFlagsHideTheirKinds) {
    dynamic* d = make(fighter);
    identified_percent(d);
    const std::string name = d->display_name(false);
    struct Case {
        int flags;
        size_t count;
    };
    const Case cases[] = {{0, 5}, {1, 4}, {2, 2}, {4, 4}, {6, 1}, {7, 0}};
    for (const Case& k : cases) {
        hud_label_flags = k.flags;
        clear();
        mark(d, 1000, 1);
        EXPECT_EQ(texts().size(), k.count) << "flags " << k.flags;
        EXPECT_EQ(has_text(name), !(k.flags & 1)) << "flags " << k.flags;
    }
    // In the tactical map the hidden kinds stay hidden while no key is held.
    hud_label_flags = 7;
    view_mode = view_mode_tactical_map;
    clear();
    mark(d, 1000, 1);
    EXPECT_TRUE(rec.texts.empty());
}

TEST_F(Markers, MineTimerBlinksItsColon) {
    dynamic* m = make(mine);
    m->lifetime = 95000;
    mark(m, 1000, 1);
    EXPECT_TRUE(has_text("1:35"));
    radartest::blink = 1;
    clear();
    mark(m, 1000, 1);
    EXPECT_TRUE(has_text("1 35"));
}

TEST_F(Markers, NameTagOnlyWithinTheDistanceBand) {
    struct Case {
        int where;
        int cls;
        double d;
        bool shown;
    };
    const Case cases[] = {
        {sol, trooper, 500, true},    {sol, trooper, 1500, false}, {sol, fighter, 800, false},
        {sol, fighter, 2000, true},   {sol, fighter, 160000, false}, {surface, trooper, 50, true},
        {surface, trooper, 150, false}, {surface, tank, 30, true},  {surface, tank, 20, false},
    };
    for (const Case& k : cases) {
        player->region = region_handle(k.where);
        dynamic* d = make(k.cls, {}, neutral, k.where);
        clear();
        mark(d, k.d, 6);
        char range[32];
        hud_format_km(range, sizeof range, " : ", float(k.d));
        const std::string expected = std::string(short_name(d)) + range;
        EXPECT_EQ(has_text(expected), k.shown) << k.where << " " << k.cls << " " << k.d;
        EXPECT_EQ(rec.texts.size(), k.shown ? 1u : 0u);
        EXPECT_TRUE(lines().empty());
    }
}

TEST_F(Markers, OnFootPassMarksPersonsAndTaggedObjects) {
    craft_record& body = board(66, trooper);
    dynamic* person = make(trooper, {0, 0, 500});
    dynamic* ship = make(fighter, {0, 0, 2000});
    dynamic* tagged = make(fighter, {0, 0, 3000});
    (void)person;
    (void)ship;
    hud_object_fields.tag_countdown_ms = [](const dynamic& d) { return d.skill == 9 ? 1000 : 0; };
    tagged->skill = 9;
    hud_label_flags = 7;
    view_mode = view_base_foot;
    hud_draw_object_markers(camera_frame);
    // The person and the tagged ship get name tags; the plain ship none;
    // the tagged ship also a bracket.
    EXPECT_EQ(rec.texts.size(), 2u);
    EXPECT_FALSE(lines().empty());
    (void)body;
}

TEST_F(Markers, ScopeProjection) {
    struct Case {
        vec3d v;
        bool ok;
        int px, py;
    };
    const Case cases[] = {
        {{0, 0, 0}, true, 0, 0},        {{0, 0, 5}, false, 77, 77},     {{3, 4, 0}, false, 77, 77},
        {{0, 0, 100}, true, 0, 0},      {{0, 0, -100}, true, 100, 0},   {{100, 0, 0}, true, 50, 0},
        {{-100, 0, 0}, true, -50, 0},   {{0, 100, 0}, true, 0, 50},     {{0, -100, 0}, true, 0, -50},
        {{100, 0, 100}, true, 25, 0},   {{0, 100, -100}, true, 0, 75},
    };
    for (const Case& k : cases) {
        int px = 77, py = 77;
        EXPECT_EQ(radar_project(k.v, px, py, 100), k.ok) << k.v.x << "," << k.v.y << "," << k.v.z;
        // The angle tables are coarse near their ends: within 2 pixels.
        EXPECT_LE(std::abs(px - k.px), 2) << k.v.x << "," << k.v.y << "," << k.v.z;
        EXPECT_LE(std::abs(py - k.py), 2) << k.v.x << "," << k.v.y << "," << k.v.z;
    }
}

}  // namespace
