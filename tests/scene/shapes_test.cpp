// The 2D shapes on the recording device: what they draw, with which blend
// pair, depth test and depth.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "core/core.h"
#include "scene/scene.h"
#include "tests/scene/scene_fixture.h"

namespace {

using Pixels = std::vector<std::pair<int, int>>;
using PixelSet = std::set<std::pair<int, int>>;
using Line = std::array<int, 4>;
using Lines = std::vector<Line>;

// Draws 2D shapes through the g2d calls and checks the vertices, colours, depths and blend states
// that reach the recording device. The two helpers turn the recorded draws into plain lists: end
// pixels for line shapes, raw vertices for filled ones. Both walk the whole recording, so a test
// clears rec.draws before the next shape it wants to see alone. The lists keep draw order, and
// comparing them with an expected table therefore fixes the order of the lines as well as their
// places. Clip, blink value and noise table are shared state, set before the call that reads them.
class Shapes : public qvtest::SceneFixture {
protected:
    // Each line draw as its two end pixels.
    std::vector<std::array<int, 4>> lines() const {
        std::vector<std::array<int, 4>> out;
        for (size_t i = 0; i < rec.draws.size(); ++i) {
            if (rec.draws[i].primitiveType != GFX_LINE_LIST) continue;
            auto v = rec.drawn<GFXVERTEXT>(i);
            // Two vertices make one line, and an odd vertex at the end is skipped. Adding 0.5
            // before the cast gives the nearest pixel for coordinates of zero and up, as the cast
            // cuts towards zero.
            for (size_t k = 0; k + 1 < v.size(); k += 2)
                out.push_back({int(v[k].x + 0.5f), int(v[k].y + 0.5f), int(v[k + 1].x + 0.5f), int(v[k + 1].y + 0.5f)});
        }
        return out;
    }
    std::vector<GFXVERTEXT> triangles() const {
        std::vector<GFXVERTEXT> out;
        for (size_t i = 0; i < rec.draws.size(); ++i)
            if (rec.draws[i].primitiveType == GFX_TRIANGLE_LIST)
                for (const GFXVERTEXT& v : rec.drawn<GFXVERTEXT>(i)) out.push_back(v);
        return out;
    }
};

TEST_F(Shapes, FillRectCoversBothCornersInAnyOrderAndClips) {
    struct {
        int x1, y1, x2, y2;
        bool clip;
        int left, top, right, bottom;  // -1: nothing drawn
    } cases[] = {
        {10, 20, 30, 40, false, 10, 20, 30, 40},
        {30, 40, 10, 20, false, 10, 20, 30, 40},  // corners swapped
        {30, 20, 10, 40, false, 10, 20, 30, 40},
        {90, 90, 200, 200, true, 100, 100, 150, 150},  // pulled in to the clip
        {110, 10, 120, 99, true, -1, 0, 0, 0},         // wholly above
        {151, 110, 160, 120, true, -1, 0, 0, 0},       // wholly right
        {120, 150, 130, 170, true, 120, 150, 130, 150},  // on the bottom edge
    };
    for (const auto& c : cases) {
        rec.draws.clear();
        // Set for the unclipped cases too: 10,20 to 30,40 lies wholly outside this clip, so
        // drawing it in full shows that a false flag leaves the clip unused.
        g2d_set_clip(100, 100, 150, 150);
        g2d_fill_rect(c.x1, c.y1, c.x2, c.y2, 0x80FF0000u, c.clip);
        if (c.left < 0) {
            EXPECT_TRUE(rec.draws.empty()) << c.x1 << "," << c.y1;
            continue;
        }
        // Stops the test here if the count is off, since the state reads below index draw 0.
        ASSERT_EQ(rec.draws.size(), 1u);
        EXPECT_EQ(state(0, GFX_STATE_SRCBLEND), 5);
        EXPECT_EQ(state(0, GFX_STATE_DESTBLEND), 6);
        EXPECT_EQ(state(0, GFX_STATE_ZENABLE), 0);
        auto v = triangles();
        ASSERT_EQ(v.size(), 6u);
        // The corners name pixels that are themselves filled, so the quad's far edges lie one
        // further: 10 to 30 gives edges at 10 and 31. The case on the bottom edge is cut to row
        // 150 and spans 150 to 151, one pixel high.
        const int r = c.right + 1, b = c.bottom + 1;
        // Two triangles sharing the diagonal from bottom right to top left.
        const int expected[6][2] = {{r, b}, {c.left, b}, {c.left, c.top}, {r, b}, {c.left, c.top}, {r, c.top}};
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(int(v[size_t(i)].x), expected[i][0]) << c.x1 << "," << c.y1 << " vertex " << i;
            EXPECT_EQ(int(v[size_t(i)].y), expected[i][1]) << c.x1 << "," << c.y1 << " vertex " << i;
            EXPECT_FLOAT_EQ(v[size_t(i)].z, 0.01f);
            EXPECT_EQ(v[size_t(i)].colour, 0x80FF0000u);
        }
    }
}

TEST_F(Shapes, BlendPairDepthTestAndDepthOfEachFill) {
    struct {
        const char* name;
        void (*draw)();
        int src, dest;
        float depth;
    } cases[] = {
        {"box alpha", [] { g2d_fill_box_alpha(1, 20, 2, 30, 0xFF00FF00u); }, 5, 6, 0.999999f},
        {"far triangle", [] { g2d_fill_triangle(0xFFu, 1, 1, 7, 1, 9, 0, 9, 9, 0); }, 5, 6, 0.999999f},
        {"near triangle", [] { g2d_fill_triangle(0xFFu, 1, 1, 6, 1, 9, 99, 9, 9, 99); }, 5, 6, 0.01f},
        {"bevel", [] { g2d_fill_bevel_box(10, 10, 30, 20, 3, 0x40FFCC1Du); }, 5, 2, 0.999f},
        {"bevel alpha", [] { g2d_fill_bevel_box_alpha(10, 10, 30, 20, 3, 0x40FFCC1Du); }, 5, 6, 0.999f},
    };
    for (const auto& c : cases) {
        rec.draws.clear();
        {
            // Turns the depth test on before each shape, so that a later reading of 0 must come
            // from the fill and not from a state left over. The block ends p before the shape is
            // drawn.
            g2d_poly p;
            p.setDepthTest(true);  // the fills turn it off
        }
        c.draw();
        // Without this an empty recording would pass, because the loop below would have nothing to
        // check.
        ASSERT_FALSE(rec.draws.empty()) << c.name;
        for (size_t i = 0; i < rec.draws.size(); ++i) {
            EXPECT_EQ(state(i, GFX_STATE_SRCBLEND), c.src) << c.name;
            EXPECT_EQ(state(i, GFX_STATE_DESTBLEND), c.dest) << c.name;
            EXPECT_FLOAT_EQ(rec.drawn<GFXVERTEXT>(i).at(0).z, c.depth) << c.name;
        }
        // Picks the box and the two triangles. The bevel drops out by its destination blend of 2,
        // the alpha bevel by its depth; the exact float comparison works because both sides come
        // from the same literal.
        if (c.dest == 6 && c.depth != 0.999f) {
            EXPECT_EQ(state(0, GFX_STATE_ZENABLE), 0) << c.name;
        }
    }
}

TEST_F(Shapes, BevelRowsNarrowAtTheCornersAndWashesCoverTheScreen) {
    g2d_fill_bevel_box(10, 10, 30, 16, 2, 0xFFFFFFFFu);
    // With a bevel of 2 the rows are inset by 2, 1, 0, 0, 0, 1, 2 from top to bottom: row 10 runs
    // from 10 + 2 to 30 - 2.
    const std::array<int, 4> rows[] = {{12, 10, 28, 10}, {11, 11, 29, 11}, {10, 12, 30, 12}, {10, 13, 30, 13},
                                       {10, 14, 30, 14}, {11, 15, 29, 15}, {12, 16, 28, 16}};
    EXPECT_EQ(lines(), Lines(std::begin(rows), std::end(rows)));

    rec.draws.clear();
    {
        // Sets a known pair first, so the check after the overlay can tell that the overlay left
        // it alone.
        g2d_poly p;
        p.setBlend(5, 6);
    }
    screen_flash_colour = 0xA65338FFu;
    screen_flash_level = 500;
    g2d_screen_flash_overlay();
    ASSERT_EQ(rec.draws.size(), 1u);
    EXPECT_EQ(state(0, GFX_STATE_DESTBLEND), 6);  // the kind's pair stays
    auto v = triangles();
    ASSERT_EQ(v.size(), 6u);
    const int corners[6][2] = {{639, 479}, {0, 479}, {0, 0}, {639, 0}, {639, 479}, {0, 0}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(int(v[size_t(i)].x), corners[i][0]);
        EXPECT_EQ(int(v[size_t(i)].y), corners[i][1]);
        // The upper three bytes of the flash colour, A65338, become red, green and blue. Its low
        // byte FF does not become the alpha, which is 7F at level 500.
        EXPECT_EQ(v[size_t(i)].colour, 0x7FA65338u);
        EXPECT_FLOAT_EQ(v[size_t(i)].z, 0.999999f);
    }
    // The grey fade takes its argument as the grey level under a fixed alpha of 7F, while the
    // flashes take it as the alpha. Values above 255 are held there and do not wrap: 300 gives FF,
    // where its low byte would be 2C.
    struct {
        void (*draw)();
        uint32_t colour;
    } washes[] = {
        {[] { g2d_fade_grey(300); }, 0x7FFFFFFFu},
        {[] { g2d_fade_grey(16); }, 0x7F101010u},
        {[] { g2d_flash_white(999); }, 0xFFFFFFFFu},
        {[] { g2d_flash_red(64); }, 0x40FF0000u},
    };
    for (const auto& w : washes) {
        rec.draws.clear();
        w.draw();
        EXPECT_EQ(triangles().at(0).colour, w.colour);
    }
}

TEST_F(Shapes, BoxesAndBracketTicksByWidth) {
    g2d_box_pal(10, 20, 30, 40, 15, false);
    // Top, bottom, left, right; the sides run the full height, so the corner pixels belong to two
    // lines.
    const std::array<int, 4> box[] = {{10, 20, 30, 20}, {10, 40, 30, 40}, {10, 20, 10, 40}, {30, 20, 30, 40}};
    EXPECT_EQ(lines(), Lines(std::begin(box), std::end(box)));
    EXPECT_EQ(rec.drawn<GFXVERTEXT>(0).at(0).colour, 0xFFFCFCFCu);

    struct {
        // The four cases fit width / 32 in whole numbers with a least value of 1: 20 and 31 give 0
        // and are raised to 1, 64 gives 2, 100 gives 3.
        int width, tick;
    } cases[] = {{20, 1}, {31, 1}, {64, 2}, {100, 3}};
    for (const auto& c : cases) {
        rec.draws.clear();
        g2d_box_bracket(100, 50, 100 + c.width, 60, 10, false);
        const int x2 = 100 + c.width;
        const std::array<int, 4> expected[] = {{100, 50, 100, 60},         {x2, 50, x2, 60},
                                               {100, 50, 100 + c.tick, 50}, {x2 - c.tick, 50, x2, 50},
                                               {100, 60, 100 + c.tick, 60}, {x2 - c.tick, 60, x2, 60}};
        EXPECT_EQ(lines(), Lines(std::begin(expected), std::end(expected))) << c.width;
    }
}

TEST_F(Shapes, MarkersHeldToTheirRangeOrBlinkingOut) {
    struct {
        int at;
        int blink;
        int drawnAt;  // -1: nothing drawn
    } cases[] = {
        {50, 0, 50}, {50, 1, 50},  // inside
        {5, 0, 10},  {5, 1, -1},   // below the minimum
        {95, 0, 90}, {95, 1, -1},  // above the maximum
        {10, 1, 10}, {90, 1, 90},  // on the ends
    };
    for (const auto& c : cases) {
        // The fixture's hud_blink hook returns this value. At 0 a marker outside its range is held
        // at the nearer end, at 1 it vanishes; inside the range, ends included, it makes no
        // difference.
        qvtest::host_blink = c.blink;
        rec.draws.clear();
        g2d_marker_up(c.at, 200, 10, 90, 12, 3);
        if (c.drawnAt < 0) {
            EXPECT_TRUE(rec.draws.empty()) << c.at << " blink " << c.blink;
        } else {
            // Size 3 gives three rows of 1, 3 and 5 pixels, widening downwards from the tip at y
            // 200.
            const std::array<int, 4> rows[] = {{c.drawnAt, 200, c.drawnAt, 200},
                                               {c.drawnAt - 1, 201, c.drawnAt + 1, 201},
                                               {c.drawnAt - 2, 202, c.drawnAt + 2, 202}};
            EXPECT_EQ(lines(), Lines(std::begin(rows), std::end(rows))) << c.at;
        }
        rec.draws.clear();
        g2d_marker_left(300, c.at, 10, 90, 12, 2, false);
        if (c.drawnAt < 0) {
            EXPECT_TRUE(rec.draws.empty()) << c.at << " blink " << c.blink;
            continue;
        }
        // The black shadow one pixel right and down, then the colour.
        const int y = c.drawnAt;
        const std::array<int, 4> columns[] = {
            {301, y + 1, 301, y + 1}, {302, y, 302, y + 2}, {300, y, 300, y}, {301, y - 1, 301, y + 1}};
        EXPECT_EQ(lines(), Lines(std::begin(columns), std::end(columns))) << c.at;
        // Each column is a draw of its own, so draws 0 and 1 are the shadow and draw 2 starts the
        // coloured part. The mask below leaves the coloured part's alpha unchecked.
        EXPECT_EQ(rec.drawn<GFXVERTEXT>(0).at(0).colour, 0xFF000000u);
        EXPECT_EQ(rec.drawn<GFXVERTEXT>(2).at(0).colour & 0xFFFFFFu, 0x00FC5454u);
    }
    rec.draws.clear();
    // Both markers sit at x 400, right of this clip. The last case left the blink at 1, so their
    // positions must lie inside their ranges, or the blink alone could leave the recording empty.
    g2d_set_clip(0, 0, 300, 479);
    g2d_marker_right(400, 50, 10, 90, 12, 2, true);  // clipped away
    EXPECT_TRUE(rec.draws.empty());
    g2d_marker_down(400, 50, 10, 500, 12, 2);  // never clipped
    EXPECT_EQ(lines().size(), 2u);
    EXPECT_EQ(lines()[1], (Line{399, 49, 401, 49}));
}

TEST_F(Shapes, CirclesOfSmallRadii) {
    auto points = [&] {
        // A set, so a pixel plotted twice counts once and the plotting order does not matter.
        // Points are offsets from the centre at 100,100.
        PixelSet s;
        for (auto p : pixels()) s.insert({p.first - 100, p.second - 100});
        return s;
    };
    struct {
        int r;
        PixelSet expected;
    } cases[] = {
        {0, {{0, 0}}},
        {1, {{0, 1}, {0, -1}, {1, 0}, {-1, 0}}},
        {2, {{0, 2}, {0, -2}, {2, 0}, {-2, 0}, {1, 2}, {-1, 2}, {1, -2}, {-1, -2}, {2, 1}, {-2, 1}, {2, -1}, {-2, -1}}},
        {-3, {}},
    };
    for (const auto& c : cases) {
        rec.draws.clear();
        // Only the low byte of 0x180 shows up as alpha, 0x80; it is not held at 255 as the washes
        // are.
        g2d_circle(100, 100, c.r, 12, 0x180);
        EXPECT_EQ(points(), c.expected) << c.r;
        if (!rec.draws.empty()) {
            EXPECT_EQ(rec.drawn<GFXVERTEXT>(0).at(0).colour, 0x80FC5454u);
        }
    }
    // Clipped: only the points inside the rectangle.
    rec.draws.clear();
    g2d_set_clip(100, 0, 639, 479);
    g2d_circle(100, 100, 2, 12, 255);
    for (auto p : points()) EXPECT_GE(p.first, 0);
    // Of the 12 points of radius 2, the clip at the centre column keeps the two at x 0 and the
    // five to its right.
    EXPECT_EQ(points().size(), 7u);

    g2d_set_clip(0, 0, 639, 479);
    rec.draws.clear();
    g2d_fill_circle(50, 60, 2, 10, 255);
    // The centre row comes first, then the pairs one and two rows away, with half widths 2, 2 and
    // 1 that match the outline of radius 2.
    const std::array<int, 4> rows[] = {{48, 60, 52, 60}, {48, 59, 52, 59}, {48, 61, 52, 61}, {49, 62, 51, 62},
                                       {49, 58, 51, 58}};
    EXPECT_EQ(lines(), Lines(std::begin(rows), std::end(rows)));
}

TEST_F(Shapes, NoiseStaysInsideItsRectangle) {
    static uint16_t words[noise_pattern_count];
    std::fill(std::begin(words), std::end(words), uint16_t(0xFFFF));
    scene_host_hooks.noise_patterns = words;
    // A fixed seed makes the choice of rows the same on each run.
    crt::srand(3);
    g2d_noise(40, 30, 240, 230);
    const auto drawn = pixels();
    EXPECT_GT(drawn.size(), 100u);
    for (auto [x, y] : drawn) {
        // Right and bottom are excluded here, unlike the filled rectangle, which includes both.
        EXPECT_TRUE(x >= 40 && x < 240 && y >= 30 && y < 230) << x << "," << y;
    }
    // Only chosen rows, about one in eight.
    std::set<int> rows;
    for (auto p : drawn) rows.insert(p.second);
    // One in eight of 200 rows is about 25, so 80 leaves wide room for chance.
    EXPECT_LT(rows.size(), 80u);

    // Empty patterns plot nothing; a rectangle with x2 at or left of x1, or
    // an x2 that leaves every run empty, draws nothing and ends.
    std::fill(std::begin(words), std::end(words), uint16_t(0));
    rec.draws.clear();
    g2d_noise(40, 30, 240, 230);
    for (auto box : {std::array<int, 4>{50, 0, 50, 100}, {60, 0, 50, 100}, {-5, 0, 1, 100}, {-5, 0, 0, 100}}) {
        // Full patterns again, so that an empty recording is due to the rectangle and not to the
        // words. Nothing is cleared between these calls, and the one check after the loop covers
        // them together with the empty-pattern call.
        std::fill(std::begin(words), std::end(words), uint16_t(0xFFFF));
        g2d_noise(box[0], box[1], box[2], box[3]);
    }
    EXPECT_TRUE(rec.draws.empty());
    // With no pattern table the same rectangle that drew before must plot nothing.
    scene_host_hooks.noise_patterns = nullptr;
    g2d_noise(40, 30, 240, 230);
    EXPECT_TRUE(rec.draws.empty());
}

}  // namespace
