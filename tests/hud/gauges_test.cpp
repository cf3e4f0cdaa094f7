// The gauges and segment characters on the recording device: the two ramps
// entry by entry, the segment masks, the ladder, solid and vertical forms at
// edge percents (out-of-range percents held to 0..100), and the passes of
// a segment character.
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "tests/hud/hud_fixture.h"

namespace {

class Gauges : public qvtest::HudFixture {
protected:
    struct gauge_line {
        int x1, y1, x2, y2;
        uint32_t colour;
        auto key() const { return std::tie(x1, y1, x2, y2, colour); }
        bool operator<(const gauge_line& o) const { return key() < o.key(); }
        bool operator==(const gauge_line& o) const { return key() == o.key(); }
    };
    std::vector<gauge_line> gauge_lines() const {
        std::vector<gauge_line> out;
        for (size_t i = 0; i < rec.draws.size(); ++i) {
            if (rec.draws[i].primitiveType != GFX_LINE_LIST) continue;
            const auto v = rec.drawn<GFXVERTEXT>(i);
            for (size_t k = 0; k + 1 < v.size(); k += 2)
                out.push_back({int(v[k].x + 0.5f), int(v[k].y + 0.5f), int(v[k + 1].x + 0.5f),
                               int(v[k + 1].y + 0.5f), v[k].colour});
        }
        return out;
    }
    std::vector<GFXVERTEXT> gauge_triangle_vertices() const {
        std::vector<GFXVERTEXT> out;
        for (size_t i = 0; i < rec.draws.size(); ++i) {
            if (rec.draws[i].primitiveType != GFX_TRIANGLE_LIST) continue;
            const auto v = rec.drawn<GFXVERTEXT>(i);
            out.insert(out.end(), v.begin(), v.end());
        }
        return out;
    }
};

TEST_F(Gauges, RampsEntryByEntryAndBuiltOnce) {
    hud_build_gauge_ramps();
    struct ramp_case {
        int ramp, index;
        uint32_t argb;
    };
    const ramp_case cases[] = {
        {0, 0, 0x404040FFu},  {0, 1, 0x484848FFu},  {0, 20, 0xE7E7E7FFu}, {1, 0, 0xFFC01010u},
        {1, 1, 0xFFC42610u},  {1, 9, 0xFFEBD910u},  {1, 10, 0xFFF0F010u}, {1, 11, 0xFFDCF010u},
        {1, 20, 0xFF25F010u},
    };
    for (const ramp_case& c : cases) EXPECT_EQ(gauge_ramps[c.ramp][c.index], c.argb) << c.ramp << "/" << c.index;
    // A gauge finds them built and leaves them.
    gauge_ramps[1][3] = 0x12345678u;
    hud_draw_gauge(10, 10, 50, 16, 40, 40, 1, false, false, nullptr, true);
    EXPECT_EQ(gauge_ramps[1][3], 0x12345678u);
    // Percents outside 0..100 read the end entries.
    EXPECT_EQ(hud_ramp_colour(1, 250), 0xFF25F010u);
    EXPECT_EQ(hud_ramp_colour(1, -40), 0xFFC01010u);
}

TEST_F(Gauges, SegmentMasks) {
    const std::pair<char, uint32_t> cases[] = {
        {'0', 0xF7}, {'1', 0x22}, {'2', 0x5B}, {'3', 0x6B}, {'4', 0x2E},   {'5', 0x6D},  {'6', 0x7D},
        {'7', 0x23}, {'8', 0x7F}, {'9', 0x6F}, {'A', 0x3F}, {'B', 0x7F},   {'C', 0x55},  {'F', 0x1D},
        {'M', 0x3600}, {'N', 0xE00}, {'P', 0x1F}, {'S', 0x806D}, {'T', 0x101}, {' ', 0}, {'b', 0}, {'Z', 0},
    };
    for (const auto& [c, mask] : cases) EXPECT_EQ(hud_segment_mask(c), mask) << c;
}

TEST_F(Gauges, SegmentCharacterPasses) {
    // Four triangles a segment: shadow and lit pass, then the dim pass of
    // the unlit plain segments unless the mask has strokes above 0xFF.
    struct seg_case {
        char c;
        int triangles;
    };
    const seg_case cases[] = {{'8', 7 * 4 * 2}, {'1', 2 * 4 * 2 + 5 * 4}, {'M', 4 * 4 * 2}, {'T', 2 * 4 * 2}, {' ', 0}};
    for (const seg_case& c : cases) {
        rec.draws.clear();
        hud_draw_segment_char(100, 100, 10, 12, 1, c.c);
        int triangles = 0;
        for (const auto& d : rec.draws)
            if (d.primitiveType == GFX_TRIANGLE_LIST) triangles += d.primitiveCount;
        EXPECT_EQ(triangles, c.triangles) << c.c;
    }
    // The shadow lies one pixel right and down of the amber copy.
    rec.draws.clear();
    hud_draw_segment_char(100, 100, 10, 12, 1, '1');
    const auto v = gauge_triangle_vertices();
    ASSERT_GE(v.size(), 48u);
    EXPECT_EQ(v[0].colour, 0xFF000000u);
    EXPECT_EQ(v[24].colour, 0xFFFFC000u);
    EXPECT_FLOAT_EQ(v[0].x, v[24].x + 1);
    EXPECT_FLOAT_EQ(v[0].y, v[24].y + 1);
    EXPECT_EQ(v.back().colour, 0xFF807010u);
}

TEST_F(Gauges, LadderStepsUpToThePercent) {
    // From x 100 growing right: x(p) = 100 + 99 p / 100.
    struct ladder_case {
        int percent;
        int ticks;     // vertical lines at the step positions
        int baseline;  // right end of the last baseline piece
    };
    const ladder_case cases[] = {{0, 2, 100}, {37, 5, 136}, {100, 13, 199}, {180, 13, 199}, {-20, 2, 100}};
    for (const ladder_case& c : cases) {
        SCOPED_TRACE(c.percent);
        rec.draws.clear();
        rec.texts.clear();
        hud_draw_ladder_gauge(100, 20, 200, 30, c.percent, 7, 1, false, true, nullptr, false);
        int verticals = 0, baseline = 0;
        for (const gauge_line& l : gauge_lines()) {
            if (l.y1 != l.y2) ++verticals;
            else if (l.y1 == 20) baseline = std::max(baseline, std::max(l.x1, l.x2));
        }
        // Every other step draws a rung (half or whole); 0 and 100 add
        // their doubled edges.
        EXPECT_EQ(verticals, c.ticks);
        EXPECT_EQ(baseline, c.baseline);
        ASSERT_FALSE(rec.texts.empty());
        EXPECT_EQ(rec.texts.back().text, "7");
    }
}

TEST_F(Gauges, SolidGaugeEndsInTheRampEntryOfItsPercent) {
    hud_build_gauge_ramps();
    struct solid_case {
        int percent;
        uint32_t end;
        int right;
    };
    const solid_case cases[] = {{50, gauge_ramps[1][10], 150}, {100, gauge_ramps[1][20], 200},
                                {30, gauge_ramps[1][6], 130}, {140, gauge_ramps[1][20], 200}};
    for (const solid_case& c : cases) {
        SCOPED_TRACE(c.percent);
        rec.draws.clear();
        hud_draw_gauge(100, 20, 200, 30, c.percent, c.percent, 1, false, false, nullptr, true);
        const auto v = gauge_triangle_vertices();
        ASSERT_FALSE(v.empty());
        EXPECT_EQ(v.front().colour, gauge_ramps[1][1]);
        float right = 0;
        uint32_t end = 0;
        for (const GFXVERTEXT& p : v)
            if (p.x >= right) right = p.x, end = p.colour;
        EXPECT_EQ(int(right), c.right);
        EXPECT_EQ(end, c.end);
    }
    // Ticks turn it into the ladder.
    rec.draws.clear();
    hud_draw_gauge(100, 20, 200, 30, 50, 50, 1, true, false, nullptr, true);
    EXPECT_TRUE(gauge_triangle_vertices().empty());
    EXPECT_FALSE(gauge_lines().empty());
}

TEST_F(Gauges, VerticalGaugeAtZeroDrawsOneStepAndTheNumberAtTheBaseline) {
    hud_draw_vbar_gauge(10, 200, 20, 100, 0, 0, 0, false);
    const auto lines = gauge_lines();
    // The 0 % rung doubled, and the spine of the first step.
    const std::set<gauge_line> expected = {{10, 200, 20, 200, gauge_ramps[0][0]},
                                           {10, 199, 20, 199, gauge_ramps[0][0]},
                                           {10, 200, 10, 200, gauge_ramps[0][0]}};
    EXPECT_EQ(std::set<gauge_line>(lines.begin(), lines.end()), expected);
    ASSERT_FALSE(rec.texts.empty());
    EXPECT_EQ(rec.texts.back().text, "0");
    // Solid at 100: every pixel row of the span, ramp entry by entry.
    rec.draws.clear();
    hud_draw_vbar_gauge(10, 200, 20, 101, 100, 100, 1, true);
    std::set<int> rows;
    for (const gauge_line& l : gauge_lines()) rows.insert(l.y1);
    EXPECT_EQ(rows.size(), 101u);
}

}  // namespace
