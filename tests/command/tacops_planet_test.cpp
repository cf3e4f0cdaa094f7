// The map's planet layers on the recording device over a fixture planet of
// 8 tiles (half side h = 819,200): three climates, two owner regions and
// three map zones whose sites are a mining outpost, a base and ruins. The
// detail and zoom by the zoom, loading on a name change only, the
// overview's climate lines and names, hour lines, owner regions, zone
// labels and squares, and the zone view's window and site boxes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "tests/command/tacops_planet_fixture.h"

namespace {

using namespace tacops_test;

constexpr double h = fixture_half;

TEST_F(TacopsPlanet, TheZoomAloneChoosesTheDetailAndTheZoneViewPinsIt) {
    struct zoom_case {
        float zoom;
        int detail;
        float after;
    };
    const zoom_case cases[] = {
        {2e9f, 1, 1228800.0f},  // clamped to three quarters of the side
        {1228800.5f, 1, 1228800.0f},
        {819200.5f, 1, 819200.5f},
        {819200.0f, 2, 204800.0f},
        {25600.5f, 2, 204800.0f},
        {25600.0f, 3, 25600.0f},
        {100.0f, 3, 100.0f},
    };
    for (const zoom_case& c : cases) {
        for (int before : {0, 1, 3}) {
            tacops_detail = before;
            tacops_zoom = c.zoom;
            tacops_draw_planet_layers();
            EXPECT_EQ(tacops_detail, c.detail) << c.zoom << " from " << before;
            EXPECT_FLOAT_EQ(tacops_zoom, c.after) << c.zoom;
        }
    }
    // On a planet of four tiles three quarters of the side (614,400) lie in
    // the zone view's range: the overview stays, just above it.
    planet.size = 4;
    tacops_zoom = 2e9f;
    for (int frame = 0; frame < 3; ++frame) {
        tacops_draw_planet_layers();
        EXPECT_EQ(tacops_detail, 1) << frame;
        EXPECT_GT(tacops_zoom, 819200.0f) << frame;
        EXPECT_LT(tacops_zoom, 819200.5f) << frame;
    }
    tacops_zoom = 300000.0f;
    tacops_draw_planet_layers();
    EXPECT_EQ(tacops_detail, 2);
    planet.size = 8;
    // Without a planet after the load the zoom keeps the map's widest
    // extent and nothing is drawn.
    tacops_planet_load.planet = [](const char*) { ++loads; };
    ded2CurrentPlanet = nullptr;
    ded2Engine.planetLoaded = 0;
    rec.lines3d.clear();
    tacops_zoom = 2e9f;
    tacops_anim_ms = 100000;
    tacops_draw_planet_layers();
    EXPECT_EQ(tacops_detail, 1);
    EXPECT_FLOAT_EQ(tacops_zoom, 33554432.0f);
    EXPECT_TRUE(rec.lines3d.empty());
    EXPECT_EQ(tacops_label_count, 0);
}

TEST_F(TacopsPlanet, ThePlanetLoadsOnlyWhenTheRegionsNameIsNotTheLoadedOnes) {
    struct name_case {
        const char* planet;  // the loaded planet's name; null: none
        int loads;
    };
    const name_case cases[] = {
        {"FIXTURE", 0}, {"fixture", 0}, {"Fixtur", 1}, {"FixtureX", 1}, {"Other", 1}, {nullptr, 1},
    };
    for (const name_case& c : cases) {
        loads = 0;
        ded2CurrentPlanet = c.planet ? &planet : nullptr;
        std::strcpy(planet.name, c.planet ? c.planet : "FIXTURE");
        ded2Engine.rebuildAll = 0;
        ded2Engine.timeOfDay = 7;
        minute_counter = 1500;
        tacops_zoom = 2e6f;
        tacops_draw_planet_layers();
        EXPECT_EQ(loads, c.loads) << (c.planet ? c.planet : "none");
        if (c.loads) {
            EXPECT_EQ(loaded_name, "Fixture");
            EXPECT_EQ(ded2Engine.rebuildAll, 1);
            EXPECT_EQ(ded2GetTimeOfDay(), 60);  // 1,500 minutes in a day of 1,440
        } else {
            EXPECT_EQ(ded2Engine.rebuildAll, 0);
            EXPECT_EQ(ded2GetTimeOfDay(), 7);
        }
    }
    minute_counter = 0;
}

TEST_F(TacopsPlanet, ARegionNoPlanetIsNamedForLoadsOnceNotEveryFrame) {
    // The engine gives another planet for a name it does not know: its
    // name never matches the region's, yet the load is not made again.
    std::strcpy(planet.name, "ELSEWHERE");
    for (int frame = 0; frame < 3; ++frame) {
        ded2Engine.rebuildAll = 0;
        overview(5000);
        EXPECT_EQ(loads, 1) << frame;
        EXPECT_EQ(ded2Engine.rebuildAll, frame == 0 ? 1 : 0) << frame;
    }
    // Another region loads; back on the first, so does it, once.
    tacops_region = &regions[1];
    overview(5000);
    EXPECT_EQ(loads, 2);
    EXPECT_EQ(loaded_name, "Above");
    tacops_region = shown;
    overview(5000);
    overview(5000);
    EXPECT_EQ(loads, 3);
    // The engine letting the planet go asks for the load again.
    ded2Engine.planetLoaded = 0;
    overview(5000);
    overview(5000);
    EXPECT_EQ(loads, 4);
    // A load remakes the zones' colours: zone A's base is gone.
    const auto zone_squares = [&](int colour) { return boxes(lines(palette_argb(colour))).size(); };
    EXPECT_EQ(zone_squares(4), 1u);
    EXPECT_EQ(zone_squares(14), 1u);
    set_scene(base, "RUINS_TWO");
    std::strcpy(planet.name, "FIXTURE");
    overview(5000);
    EXPECT_EQ(loads, 5);
    EXPECT_EQ(zone_squares(4), 2u) << "zone A now an outpost's, like B";
    EXPECT_EQ(zone_squares(14), 1u);
}

TEST_F(TacopsPlanet, ClimateBoundariesAreMirroredAboutTheEquatorWithTheirNames) {
    struct climate_case {
        int count;
        std::vector<long> boundaries;  // map X of the boundary lines
        std::vector<std::pair<std::string, double>> names;  // name and map X at Y = -h
    };
    const climate_case cases[] = {
        // b(1) = 65, b(2) = 185: lines at (h - h x b / 256) / 2.
        {3,
         {305600, -305600, 113600, -113600},
         {{"POLAR", 358400}, {"POLAR", -358400}, {"TEMPERATE", 209600}, {"TEMPERATE", -209600}, {"TROPIC", 0}}},
        {1, {}, {{"POLAR", 0}}},  // one climate: no boundary, its name on the equator
    };
    for (const climate_case& c : cases) {
        type.climateCount = c.count;
        overview(0);
        std::vector<long> xs;
        for (const map_line& l : lines(palette_argb(11))) {
            EXPECT_EQ(l.x1, l.x2);
            EXPECT_EQ(std::min(l.y1, l.y2), -long(h));
            EXPECT_EQ(std::max(l.y1, l.y2), long(h));
            xs.push_back(l.x1);
        }
        EXPECT_EQ(xs, c.boundaries) << c.count;
        std::vector<shown_text> names;
        for (const shown_text& t : texts())
            if (t.colour == 0xFFFEFFFFu) names.push_back(t);
        ASSERT_EQ(names.size(), c.names.size()) << c.count;
        for (size_t i = 0; i < names.size(); ++i) {
            EXPECT_EQ(names[i].text, c.names[i].first);
            const auto at = pixel(c.names[i].second, -h);
            EXPECT_EQ(names[i].x, at[0]) << names[i].text;
            EXPECT_EQ(names[i].y, at[1]) << names[i].text;
        }
    }
}

TEST_F(TacopsPlanet, HourLinesFollowTheTimeOfDayInGreyBands) {
    struct hour_case {
        int day, planetday, time;
        long first_y;   // map Y of the 00 line
        long second_y;  // map Y of the 01 line
    };
    const hour_case cases[] = {
        // t = 0: 00 at 2 x trunc(0 - h/2); 01 at 2 x trunc(34,133 - h/2).
        {1440, 0, 0, -819200, -750934},
        // t = 360: 00 at (1080 / 1440) of the side.
        {1440, 0, 360, 409600, 477866},
        // Half the planet's day is added: 720 minutes of 1,440 put 00 mid-map.
        {1440, 1440, 0, 0, 68266},
        // A day of 720 doubles the turn: 180 minutes are 360 of 1,440.
        {720, 0, 180, 409600, 477866},
        // A day of 0 counts as 1,440.
        {0, 0, 360, 409600, 477866},
    };
    for (const hour_case& c : cases) {
        location_from_handle(shown->planet_location)->planet_value = c.day;
        planet.planetday = c.planetday;
        ded2Engine.timeOfDay = c.time;
        overview(0);
        const auto hour_lines = lines(0xFF0000FFu);
        ASSERT_EQ(hour_lines.size(), 24u);
        for (const map_line& l : hour_lines) {
            EXPECT_EQ(l.y1, l.y2);
            EXPECT_EQ(l.x1, -long(h / 2));
            EXPECT_EQ(l.x2, long(h / 2));
        }
        EXPECT_EQ(hour_lines[0].y1, c.first_y) << c.day << " " << c.time;
        EXPECT_EQ(hour_lines[1].y1, c.second_y) << c.day << " " << c.time;
    }
    std::vector<std::string> numbers;
    std::vector<int> greys;
    for (const shown_text& t : texts())
        if (t.text.size() == 2 && std::isdigit(uint8_t(t.text[0]))) {
            numbers.push_back(t.text);
            greys.push_back(int(t.colour & 0xFF));
            EXPECT_EQ(t.colour & 0xFF, t.colour >> 8 & 0xFF);
        }
    ASSERT_EQ(numbers.size(), 24u);
    EXPECT_EQ(numbers.front(), "00");
    EXPECT_EQ(numbers.back(), "23");
    const std::vector<int> band = {80, 120, 160, 210, 255, 210, 160, 120};
    for (size_t m = 0; m < 24; ++m) EXPECT_EQ(greys[m], band[m / 3]) << m;
}

TEST_F(TacopsPlanet, OwnerRegionsGrowOneByOneAndTheirLabelsTypeOut) {
    struct owner_case {
        int ms, flags;
        std::vector<std::array<long, 4>> boxes;
        std::vector<std::string> labels;
    };
    // Region 0 covers tiles 1..2: X 204,800..307,200 (half scale), Y
    // -614,400..-409,600; region 1: X -307,200..-102,400, Y 0..409,600.
    const owner_case cases[] = {
        {63, 0x5, {}, {}},
        {64, 0x5, {{249600, -524800, 262400, -499200}}, {""}},  // 1 of 8 steps, no character yet
        {256, 0x5, {{230400, -563200, 281600, -460800}, {-243200, 128000, -166400, 281600}}, {" T", " "}},
        {2000, 0x5, {{204800, -614400, 307200, -409600}, {-307200, 0, -102400, 409600}}, {" TER/COL ", " MUL/MIL "}},
        {2000, 0x4, {{204800, -614400, 307200, -409600}, {-307200, 0, -102400, 409600}}, {}},
    };
    for (const owner_case& c : cases) {
        tacops_display_flags = c.flags;
        overview(c.ms);
        EXPECT_EQ(boxes(lines(palette_argb(10))), c.boxes) << c.ms;
        std::vector<std::string> labels;
        for (const shown_text& t : texts())
            if (t.colour == 0xFFFEFFFFu && t.text.find("POLAR") == std::string::npos &&
                t.text.find("TEMPERATE") == std::string::npos && t.text.find("TROPIC") == std::string::npos)
                labels.push_back(t.text);
        EXPECT_EQ(labels, c.labels) << c.ms;
    }
}

TEST_F(TacopsPlanet, ZoneLabelsComeAtOnceAndSquaresAfterFourSecondsInTheirSitesColours) {
    // Labels from the first frame, at the zones' full-scale centres.
    overview(0);
    ASSERT_EQ(tacops_label_count, 3);
    const std::array<long, 3> cx = {307200, -102400, 512000}, cy = {-512000, 102400, 512000};
    for (int j = 0; j < 3; ++j) {
        const tacops_label& l = tacops_labels[size_t(j)];
        EXPECT_EQ(l.kind, tacops_label_mzone);
        EXPECT_EQ(l.ref, j);
        EXPECT_EQ(long(l.pos.x), cx[size_t(j)]);
        EXPECT_EQ(long(l.pos.y), cy[size_t(j)]);
        const auto at = pixel(cx[size_t(j)] / 2, cy[size_t(j)]);
        EXPECT_EQ(l.screen_x, at[0]);
        EXPECT_EQ(l.screen_y, at[1]);
    }
    struct square_case {
        int ms;
        std::vector<int> colours;  // of the squares drawn, in zone order
        long zone0_width;           // map X extent of zone 0's square (overview scale)
    };
    const square_case cases[] = {
        {4000, {}, 0},
        {4031, {}, 0},             // zone 0 at step 0: off the view, not drawn
        {4032, {11}, 2457600},     // 24 times its size at step 1 (half scale)
        {4064, {11, 4}, 1228800},  // zone 0 at 12 times
        {4000 + 32 * 30, {11, 4, 14}, 102400},
    };
    for (const square_case& c : cases) {
        overview(c.ms);
        // Climate boundaries share colour 11: count zone 0's by its Y span.
        std::vector<int> drawn;
        long width = 0;
        for (int colour : {11, 4, 14})
            for (const auto& b : boxes([&] {
                     std::vector<map_line> own;
                     for (const map_line& l : lines(palette_argb(colour)))
                         if (!(l.x1 == l.x2 && std::abs(l.y1) == long(h) && std::abs(l.y2) == long(h))) own.push_back(l);
                     return own;
                 }())) {
                drawn.push_back(colour);
                if (colour == 11) width = b[2] - b[0];
            }
        EXPECT_EQ(drawn, c.colours) << c.ms;
        EXPECT_EQ(width, c.zone0_width) << c.ms;
    }
}

TEST_F(TacopsPlanet, FlagFourOffLeavesOnlyOwnerRegionsAndZones) {
    tacops_display_flags = 0x1;
    overview(5000);
    EXPECT_EQ(pictures, 1);  // the picture is read all the same
    EXPECT_TRUE(lines(0xFF0000FFu).empty());
    for (const map_line& l : lines(palette_argb(11))) EXPECT_FALSE(l.x1 == l.x2 && std::abs(l.y1) == long(h));
    EXPECT_EQ(boxes(lines(palette_argb(10))).size(), 2u);
    EXPECT_EQ(boxes(lines(palette_argb(4))).size(), 1u);
    for (const shown_text& t : texts()) EXPECT_TRUE(t.text.find('/') != std::string::npos) << t.text;
    EXPECT_TRUE(rec.draws.empty());  // no planet picture
    // The picture is read again only after a zone frame.
    overview(5000);
    EXPECT_EQ(pictures, 1);
    tacops_zoom = 204800;
    frame(0, vec3d(0, 0, 0), 204800);
    EXPECT_EQ(tacops_planet_map_stale, 1);
    overview(0);
    EXPECT_EQ(pictures, 2);
    EXPECT_EQ(tacops_planet_map_stale, 0);
}

TEST_F(TacopsPlanet, SiteBoxesSettleOnTheirCycleSkippingAbsentSites) {
    tacops_mzone = &zone_a;
    // Site 0 (the outpost) at tile (1.5, 2.5): A = h - z = 307,200,
    // B = x - h = -512,000; its box from the extents x1 z1 x2 z2.
    const std::array<long, 4> outpost_box = {306200, -514000, 310200, -508000};
    struct site_case {
        int ms, blink;
        std::vector<int> labels_pos_x;  // map X of the labels, in order
        std::vector<int> colours;       // of the boxes drawn, in order
        int first_half_width;           // of site 0's box in map X, 0 when not drawn
    };
    const long px0 = 308200;
    // The ruins (the third site, after an absent one) at A = 256,000.
    const std::vector<int> at = {308200, 257000};
    const site_case cases[] = {
        {0, 1, at, {}, 0},
        {32, 1, at, {}, 0},          // c = 1: site 0 at step 0, off the view
        {64, 1, at, {72}, 48000},    // c = 2: 24 times its half size of 2,000
        {32 * 20, 1, at, {90, 89}, 2526},
        {32 * 30, 1, at, {4, 15}, 2000},
        {32 * 30, 0, at, {0, 0}, 2000},    // the blink's off phase
        {4000 + 64, 1, at, {72}, 48000},  // the cycle starts again
    };
    for (const site_case& c : cases) {
        blink = c.blink;
        tacops_zoom = 204800;
        frame(c.ms, vec3d(px0, -511000, 0), 204800);
        ASSERT_EQ(tacops_label_count, 2) << c.ms;
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(tacops_labels[size_t(i)].kind, tacops_label_site);
            EXPECT_EQ(tacops_labels[size_t(i)].ref, i);
            EXPECT_EQ(long(tacops_labels[size_t(i)].pos.x), c.labels_pos_x[size_t(i)]) << c.ms;
        }
        std::vector<uint32_t> drawn, wanted;
        for (size_t i = 0; i < rec.lines3d.size(); i += 4) drawn.push_back(uint32_t(rec.lines3d[i].colour));
        for (int colour : c.colours) wanted.push_back(palette_argb(colour));
        EXPECT_EQ(drawn, wanted) << c.ms;
        if (c.first_half_width) {
            const auto b = boxes(lines(rec.lines3d[0].colour));
            ASSERT_FALSE(b.empty());
            EXPECT_NEAR(double(b[0][2] - b[0][0]) / 2, c.first_half_width, 1) << c.ms;
            if (c.first_half_width == 2000) EXPECT_EQ(b[0], outpost_box);
        }
    }
    // No terrain window without its texture; with it, the window square
    // around the focus, its frame, and the zone's origin.
    EXPECT_TRUE(rec.draws.empty());
    EXPECT_FALSE(tacops_mzone_focused);
    ded2TileMapTexture = 5;
    frame(0, vec3d(px0, -511000, 0), 204800);
    EXPECT_TRUE(tacops_mzone_focused);
    EXPECT_EQ(tacops_mzone_origin_y, 204800 - 819200);
    EXPECT_EQ(tacops_mzone_origin_x, 819200 - 409600);
    ASSERT_EQ(rec.draws.size(), 2u);  // two triangles
    EXPECT_EQ(rec.draws[0].texture0, 5);
    EXPECT_EQ(boxes(lines(palette_argb(9))),
              (std::vector<std::array<long, 4>>{{px0 - 102400, -511000 - 102400, px0 + 102400, -511000 + 102400}}));
}

}  // namespace
