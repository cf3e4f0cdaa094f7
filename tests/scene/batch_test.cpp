// Primitive batches and the 2D clip rectangle, on a recording device.
#include <gtest/gtest.h>

#include "render/render.h"
#include "scene/batch.h"
#include "scene/palette.h"
#include "tests/support/recording_gfx.h"

namespace {

// Each test draws through short-lived batch objects into a recording device and then reads back
// the vertices, locks, states and draw calls it kept. A batch collects vertices while in scope and
// hands over what is pending when it closes, so most checks stand after an inner block. Buffers
// and settings belong to a batch kind and outlive the batch object, which is why the fixture
// resets the kinds around every test and swaps the global device for its own.
class BatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        g2d_kinds_reset();
        saved = gfx;
        gfx = &rec;
    }
    void TearDown() override {
        // The device goes back first, then the kinds are reset, so that no kind enters the next
        // test with a buffer handle or setting gained from this test's recorder.
        gfx = saved;
        g2d_kinds_reset();
    }
    // Reads a state as it stood when the given draw was issued, not as it stands now; at() makes a
    // draw that never happened throw instead of reading past the end.
    int state(size_t draw, int index) const { return rec.draws.at(draw).states[size_t(index)]; }

    RecordingGfx rec;
    Gfx* saved = nullptr;
};

// Follows one point batch from buffer creation to state cleanup. The inner block matters: the
// points are still pending at its end and are drawn as the batch is destroyed.
TEST_F(BatchTest, PointsDrawAtPixelCentresWithTheKindsStates) {
    int cullBefore = rec.stateCache()[GFX_STATE_CULLMODE].wanted;
    {
        g2d_poly p;
        p.setColour(0x80112233u);
        p.point(10, 20);
        p.point(11, 21);
        EXPECT_TRUE(rec.draws.empty());
    }
    ASSERT_EQ(rec.vertexBuffers.size(), 1u);
    EXPECT_EQ(rec.vertexBuffers[0].format, 5);
    EXPECT_EQ(rec.vertexBuffers[0].count, 1024);
    EXPECT_EQ(rec.vertexBuffers[0].usage, 0x208);
    EXPECT_EQ(rec.locks.at(0).flags, 0x2000);
    ASSERT_EQ(rec.draws.size(), 1u);
    const auto& d = rec.draws[0];
    EXPECT_EQ(d.primitiveType, 1);
    EXPECT_EQ(d.startVertex, 0);
    EXPECT_EQ(d.primitiveCount, 2);
    auto v = rec.drawn<GFXVERTEXT>(0);
    ASSERT_EQ(v.size(), 2u);
    // Screen positions are shifted by half a pixel to the upper left: pixel (10, 20) becomes (9.5,
    // 19.5), and x = 11 becomes 10.5.
    EXPECT_FLOAT_EQ(v[0].x, 9.5f);
    EXPECT_FLOAT_EQ(v[0].y, 19.5f);
    EXPECT_FLOAT_EQ(v[1].x, 10.5f);
    EXPECT_FLOAT_EQ(v[0].z, 0.999f);
    EXPECT_FLOAT_EQ(v[0].rhw, 1.0f);
    EXPECT_EQ(v[1].colour, 0x80112233u);
    EXPECT_EQ(state(0, GFX_STATE_SRCBLEND), 5);
    EXPECT_EQ(state(0, GFX_STATE_DESTBLEND), 2);
    EXPECT_EQ(state(0, GFX_STATE_ALPHABLENDENABLE), 1);
    EXPECT_EQ(state(0, GFX_STATE_ZENABLE), 0);
    EXPECT_EQ(state(0, GFX_STATE_CULLMODE), 1);
    EXPECT_EQ(d.texture0, GFX_NONE);
    EXPECT_EQ(rec.pixelShaders, std::vector<int>{-1});
    // Untextured: diffuse colour and alpha on stage 0.
    ASSERT_EQ(rec.stageStates.size(), 4u);
    // The recorded calls are compared by position, so the order in which the batch sets its stage
    // states is part of what this test fixes, not just the final values.
    const int expected[4][3] = {{0, 1, 3}, {0, 3, 0}, {0, 4, 3}, {0, 6, 0}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(rec.stageStates[i].type, expected[i][1]);
        EXPECT_EQ(rec.stageStates[i].value, expected[i][2]);
    }
    // Every push was popped.
    EXPECT_EQ(rec.stateCache()[GFX_STATE_CULLMODE].wanted, cullBefore);
    // One saved entry per state is the resting depth of each stack; a larger number would mean a
    // push that outlived the batch.
    for (int i = 0; i < GFX_STATE_COUNT; ++i) EXPECT_EQ(rec.stateCache()[size_t(i)].saved.size(), 1u) << i;
}

// For points both rectangles leave out their right and bottom edges: with the clip at 10..20, 19
// is drawn and 20 is not, and with clipping off the screen takes 639, 479 but not 640 or 480.
// Negative positions are dropped too.
TEST_F(BatchTest, PointsOutsideTheClipOrTheScreenAreDropped) {
    g2d_set_clip(10, 10, 20, 20);
    const struct {
        bool clip;
        int x, y;
        bool drawn;
    } cases[] = {
        {true, 10, 10, true},   {true, 19, 19, true},   {true, 20, 15, false}, {true, 15, 20, false},
        {true, 9, 15, false},   {true, 15, 9, false},   {false, 0, 0, true},   {false, 639, 479, true},
        {false, 640, 0, false}, {false, 0, 480, false}, {false, -1, 5, false}, {false, 5, -1, false},
    };
    for (const auto& c : cases) {
        rec.draws.clear();
        {
            g2d_poly p;
            p.setClip(c.clip);
            p.point(c.x, c.y);
        }
        EXPECT_EQ(rec.draws.size(), c.drawn ? 1u : 0u) << c.clip << " " << c.x << "," << c.y;
    }
}

// A result of 0 means some part is visible and g2d_clipped_line holds it; 1 means the line was
// rejected. Unlike points, lines may touch the right edge, as the case ending at x = 100 shows. On
// the diagonal y = x, top 20 and bottom 80 are the tighter limits, so (0,0)-(110,110) becomes
// (80,80)-(20,20), with the ends swapped because both were moved.
TEST_F(BatchTest, ClipLine) {
    g2d_set_clip(10, 20, 100, 80);  // left, top, right, bottom
    EXPECT_EQ(g2d_clip.left, 10);
    EXPECT_EQ(g2d_clip.right, 100);
    const struct {
        int x1, y1, x2, y2;
        int result;
        int cx1, cy1, cx2, cy2;
    } cases[] = {
        {20, 30, 90, 70, 0, 20, 30, 90, 70},    // inside: unchanged
        {0, 30, 5, 70, 1, 0, 0, 0, 0},          // wholly left
        {20, 90, 90, 95, 1, 0, 0, 0, 0},        // wholly below
        {0, 50, 50, 50, 0, 10, 50, 50, 50},     // crosses the left edge
        {50, 50, 100, 50, 0, 50, 50, 100, 50},  // ends on the right edge
        {0, 50, 200, 50, 0, 100, 50, 10, 50},   // crosses both: clipped at both (points swap)
        {50, 0, 50, 200, 0, 50, 80, 50, 20},
        {0, 0, 110, 110, 0, 80, 80, 20, 20},    // diagonal through two edges
    };
    for (const auto& c : cases) {
        EXPECT_EQ(g2d_clip_line(c.x1, c.y1, c.x2, c.y2), c.result) << c.x1 << "," << c.y1;
        // For a rejected line the cx and cy columns are only fillers, so the stored line is not
        // looked at.
        if (c.result) continue;
        EXPECT_EQ(g2d_clipped_line.x1, c.cx1) << c.x1 << "," << c.y1;
        EXPECT_EQ(g2d_clipped_line.y1, c.cy1) << c.x1 << "," << c.y1;
        EXPECT_EQ(g2d_clipped_line.x2, c.cx2) << c.x1 << "," << c.y1;
        EXPECT_EQ(g2d_clipped_line.y2, c.cy2) << c.x1 << "," << c.y1;
    }
}

// Lines do not wait for the end of the batch: two draws are already recorded inside the block.
// Both of these lie outside the clip rectangle and still appear, because clipping is off until
// setClip(true).
TEST_F(BatchTest, EveryLineIsItsOwnDrawAndClippedLinesKeepTheirVisiblePart) {
    g2d_set_clip(10, 10, 100, 100);
    {
        g2d_poly p;
        p.line(1, 2, 3, 4);
        p.hline(5, 9, 7);
        EXPECT_EQ(rec.draws.size(), 2u);
        p.setClip(true);
        p.line(0, 50, 100, 50);  // ends at x = right: drawn
        // With y = 5 above the top of 10 the whole line is rejected and issues no draw, so the
        // total after the block stays at three.
        p.line(0, 5, 200, 5);    // above: nothing
    }
    ASSERT_EQ(rec.draws.size(), 3u);
    for (const auto& d : rec.draws) {
        EXPECT_EQ(d.primitiveType, 2);
        EXPECT_EQ(d.primitiveCount, 1);
    }
    auto v = rec.drawn<GFXVERTEXT>(2);
    ASSERT_EQ(v.size(), 2u);
    // The clip moves the start from x = 0 to 10 and leaves the end at 100; the half-pixel shift
    // then gives 9.5 and 99.5. Only one end was cut, so the ends keep their order.
    EXPECT_FLOAT_EQ(v[0].x, 9.5f);
    EXPECT_FLOAT_EQ(v[1].x, 99.5f);
    EXPECT_FLOAT_EQ(v[1].y, 49.5f);
}

// The buffer holds 1,024 vertices, but the batch draws as soon as 1,020 are committed, without
// waiting for its end. The next vertex must then go to position 0, not 1,020.
TEST_F(BatchTest, TheCommitReaching1020DrawsAndTheNextVertexRestartsTheBuffer) {
    {
        g2d_poly p;
        // The modulo keeps x below 600 and y at 0 or 1. Points off the screen would be dropped,
        // and the count would then never reach the limit.
        for (int i = 0; i < 1019; ++i) p.point(i % 600, i / 600);
        EXPECT_TRUE(rec.draws.empty());
        p.point(1, 1);  // vertex 1,020
        ASSERT_EQ(rec.draws.size(), 1u);
        EXPECT_EQ(rec.draws[0].primitiveCount, 1020);
        EXPECT_EQ(rec.locks.back().first, 0);
        EXPECT_EQ(rec.locks.back().flags, 0x2000);  // a freshly discarded buffer
        p.point(7, 8);
    }
    ASSERT_EQ(rec.draws.size(), 2u);
    EXPECT_EQ(rec.draws[1].startVertex, 0);
    EXPECT_EQ(rec.draws[1].primitiveCount, 1);
    EXPECT_FLOAT_EQ(rec.drawn<GFXVERTEXT>(1)[0].x, 6.5f);
}

// The line supplies two vertices and commit(1) a third, but a line list needs pairs, so one
// primitive is drawn. The next batch begins at vertex 3: the stray's place is used up, and it
// cannot pair with the first vertex of the following line.
TEST_F(BatchTest, AnOddLineVertexIsNeitherDrawnNorCarriedOver) {
    {
        g2d_poly3d p;
        p.line(0, 0, 0, 1, 1, 1);
        p.commit(1);  // a stray vertex
    }
    ASSERT_EQ(rec.draws.size(), 1u);
    EXPECT_EQ(rec.draws[0].primitiveCount, 1);
    {
        g2d_poly3d p;
        p.line(2, 2, 2, 3, 3, 3);
    }
    ASSERT_EQ(rec.draws.size(), 2u);
    EXPECT_EQ(rec.draws[1].startVertex, 3);
    EXPECT_EQ(rec.draws[1].primitiveCount, 1);
    EXPECT_EQ(rec.locks.back().flags, 0x1000);  // appended: no-overwrite
}

// Batches of one kind share a buffer, so opening a second one has to draw the first one's points
// before it adds its own. The start positions show the sharing: outer 0..2, inner 3..4, then outer
// again from 5.
TEST_F(BatchTest, NestedBatchesDrawTheOuterFirstAndHandTheBufferBack) {
    {
        g2d_poly outer;
        outer.point(1, 1);
        outer.point(2, 2);
        outer.point(3, 3);
        {
            g2d_poly inner;  // draws the outer batch's points
            ASSERT_EQ(rec.draws.size(), 1u);
            EXPECT_EQ(rec.draws[0].primitiveCount, 3);
            EXPECT_TRUE(inner.nested);
            inner.point(4, 4);
            inner.point(5, 5);
        }
        ASSERT_EQ(rec.draws.size(), 2u);
        EXPECT_EQ(rec.draws[1].startVertex, 3);
        outer.point(6, 6);
    }
    ASSERT_EQ(rec.draws.size(), 3u);
    EXPECT_EQ(rec.draws[2].startVertex, 5);
    EXPECT_EQ(rec.draws[2].primitiveCount, 1);
    EXPECT_FLOAT_EQ(rec.drawn<GFXVERTEXT>(2)[0].x, 5.5f);
    // An alpha batch nested in another keeps the outer's pending quad.
    bitmap b;
    b.width = b.rows = 16;
    b.texture = 3;
    rec.draws.clear();
    {
        g2d_poly_alpha outer;
        outer.set_texture(&b);
        outer.quad(0, 0, 8, 8, 0, 0, 15, 15, 0xFFFFFFFFu);
        {
            g2d_poly_alpha inner;
            // No bitmap is set on the inner batch; its quad is still drawn, with the bitmap the
            // outer batch put in force.
            inner.quad(20, 20, 28, 28, 0, 0, 15, 15, 0xFFFFFFFFu);
        }
        outer.quad(40, 40, 48, 48, 0, 0, 15, 15, 0xFFFFFFFFu);
    }
    // The left edges are gathered across all draws, so the check depends on the order of the quads
    // and not on how they are split into draws. Three quads of six vertices give 18, and each quad
    // starts at a multiple of 6.
    std::vector<float> lefts;
    for (size_t i = 0; i < rec.draws.size(); ++i)
        for (const auto& v : rec.drawn<GFXVERTEXTM>(i)) lefts.push_back(v.x);
    ASSERT_EQ(lefts.size(), 18u);
    EXPECT_FLOAT_EQ(lefts[0], 0.0f);
    EXPECT_FLOAT_EQ(lefts[6], 20.0f);
    EXPECT_FLOAT_EQ(lefts[12], 40.0f);
}

// Vertices that are waiting must be drawn with the states they were added under. A real change
// therefore draws them before the new value takes hold, while setting the value already in force
// costs no draw.
TEST_F(BatchTest, BlendAndDepthChangesFlushOnlyWhenTheyChange) {
    {
        g2d_poly p;
        p.point(1, 1);
        p.setBlend(5, 2);  // the pair in force: no flush
        p.setDepthTest(false);
        EXPECT_TRUE(rec.draws.empty());
        p.setBlend(5, 6);
        EXPECT_EQ(rec.draws.size(), 1u);
        EXPECT_EQ(state(0, GFX_STATE_DESTBLEND), 2);  // drawn with the old pair
        p.point(2, 2);
        p.setDepthTest(true);
        EXPECT_EQ(rec.draws.size(), 2u);
        EXPECT_EQ(state(1, GFX_STATE_DESTBLEND), 6);
        p.point(3, 3);
    }
    EXPECT_EQ(state(2, GFX_STATE_ZENABLE), 1);
    // The kind keeps its settings for the next batch.
    {
        g2d_poly p;
        p.point(4, 4);
    }
    EXPECT_EQ(state(3, GFX_STATE_DESTBLEND), 6);
    EXPECT_EQ(state(3, GFX_STATE_ZENABLE), 1);
}

// The integer setter takes red, green, blue, alpha and packs them with alpha on top. Palette
// entries are scaled by four, so {63, 32, 1} becomes FC, 80, 04, and the alpha argument is used as
// given.
TEST_F(BatchTest, ColoursFromArgbAndPalette) {
    palette_load(0);
    palette[7] = {63, 32, 1};
    g2d_poly p;
    p.set_color(1, 2, 3, 4);
    EXPECT_EQ(p.colour, 0x04010203u);
    p.set_palette_color(7, 0x80);
    EXPECT_EQ(p.colour, 0x80FC8004u);
    g2d_shaded_triangle(p, 0, 0, 0xFF0000FFu, 10, 0, 0xFF00FF00u, 0, 10, 0xFFFF0000u);
    // The batch is still in scope when its output is read, so the pending triangle has to be drawn
    // by hand.
    p.flush();
    ASSERT_EQ(rec.draws.size(), 1u);
    auto v = rec.drawn<GFXVERTEXT>(0);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[0].colour, 0xFF0000FFu);  // the corners keep their own colours
    EXPECT_EQ(v[2].colour, 0xFFFF0000u);
    EXPECT_EQ(rec.draws[0].primitiveType, 4);
}

// The arguments run top, bottom, left, right, then first and last texel row, then first and last
// texel column. One is added to each texel number before dividing: column 0 of 64 gives 1/64,
// column 63 gives 1, and row 31 of 32 gives 1.
TEST_F(BatchTest, AlphaQuadsTakeTexelCoordinatesAndBlendCodes) {
    bitmap b;
    b.width = 64;
    b.rows = 32;
    b.texture = 7;
    const struct {
        int blend;
        int src, dest;
    } codes[] = {{0, 5, 2}, {1, 5, 2}, {2, 5, 1}, {3, 5, 6}, {9, 5, 6}};  // 9: unchanged
    for (const auto& c : codes) {
        rec.draws.clear();
        {
            g2d_poly_alpha a;
            a.draw_blended(20, 40, 10, 30, &b, 0, 31, 0, 63, c.blend, 0xFF00FF00u);
        }
        ASSERT_EQ(rec.draws.size(), 1u) << c.blend;
        EXPECT_EQ(state(0, GFX_STATE_SRCBLEND), c.src) << c.blend;
        EXPECT_EQ(state(0, GFX_STATE_DESTBLEND), c.dest) << c.blend;
        EXPECT_EQ(state(0, GFX_STATE_CULLMODE), 1);
        EXPECT_EQ(rec.draws[0].texture0, 7);
        EXPECT_EQ(rec.draws[0].primitiveType, 4);
        EXPECT_EQ(rec.draws[0].primitiveCount, 2);
    }
    auto v = rec.drawn<GFXVERTEXTM>(0);
    ASSERT_EQ(v.size(), 6u);
    const float expected[6][4] = {{10, 20, 1 / 64.f, 1 / 32.f}, {30, 20, 1, 1 / 32.f}, {30, 40, 1, 1},
                                  {10, 20, 1 / 64.f, 1 / 32.f}, {30, 40, 1, 1},       {10, 40, 1 / 64.f, 1}};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(v[i].x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(v[i].y, expected[i][1]) << i;
        EXPECT_FLOAT_EQ(v[i].u, expected[i][2]) << i;
        EXPECT_FLOAT_EQ(v[i].v, expected[i][3]) << i;
        EXPECT_FLOAT_EQ(v[i].z, 0.99f);
        EXPECT_EQ(v[i].colour, 0xFF00FF00u);
    }
    // Without a bitmap nothing is drawn; a bitmap without pixels draws nothing either.
    g2d_alpha_bitmap = nullptr;
    rec.draws.clear();
    bitmap empty;
    {
        g2d_poly_alpha a;
        a.quad(0, 0, 1, 1, 0, 0, 1, 1, 0xFFFFFFFFu);
        a.set_texture(&empty);
        a.quad(0, 0, 1, 1, 0, 0, 1, 1, 0xFFFFFFFFu);
    }
    EXPECT_TRUE(rec.draws.empty());
}

// These kinds take positions in space as given: z = 6 comes back as 6. Line and mapped batches
// also use different vertex formats, so each has a buffer of its own.
TEST_F(BatchTest, ThreeDimensionalKinds) {
    {
        g2d_poly3d p;
        p.setColour(0xFF123456u);
        p.line(zrVector{1, 2, 3}, zrVector{4, 5, 6});
    }
    ASSERT_EQ(rec.draws.size(), 1u);
    EXPECT_EQ(rec.vertexBuffers.back().format, 0);
    auto lines = rec.drawn<GFXVERTEXP>(0);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_FLOAT_EQ(lines[1].z, 6.0f);
    EXPECT_EQ(lines[0].colour, 0xFF123456u);
    EXPECT_EQ(rec.draws[0].primitiveType, 2);

    bitmap b;
    b.width = b.rows = 8;
    b.texture = 4;
    GFXVERTEX1 a{0, 0, 0, 0xFFFFFFFFu, 0, 0}, c{1, 0, 0, 0xFFFFFFFFu, 1, 0}, d{0, 1, 0, 0xFFFFFFFFu, 0, 1};
    {
        g2d_poly3d_mapped m;
        m.triangle(a, c, d);  // no bitmap yet: stays pending
        // The bitmap arrives after the triangle but before the batch closes, so the pending
        // triangle is drawn with texture 4.
        m.set_bitmap(&b);
    }
    ASSERT_EQ(rec.draws.size(), 2u);
    EXPECT_EQ(rec.vertexBuffers.back().format, 1);
    EXPECT_EQ(state(1, GFX_STATE_ZENABLE), 1);  // mapped triangles are depth-tested
    EXPECT_EQ(rec.draws[1].texture0, 4);
    EXPECT_FLOAT_EQ(rec.drawn<GFXVERTEX1>(1)[2].v, 1.0f);
}

// Each stage takes away one thing a batch needs: first a usable lock, then the buffer, then the
// lock again on the recorder. Vertices that cannot be written must not be counted or drawn.
TEST_F(BatchTest, WithoutBuffersOrLocksPrimitivesAreDroppedQuietly) {
    GfxCon console;  // hands out handle 0 and null locks
    gfx = &console;
    {
        g2d_poly p;
        p.point(1, 1);
        p.line(0, 0, 5, 5);
        p.triangle(0, 0, 1, 0, 0, 1);
        g2d_shaded_triangle(p, 0, 0, 0, 1, 0, 0, 0, 1, 0);
        g2d_poly3d l;
        l.line(0, 0, 0, 1, 1, 1);
    }
    EXPECT_EQ(g2d_kind(5).vertexCount, 0);
    gfx = &rec;
    // The kinds now hold handles given out by the console. Without a reset they would be used on
    // the recorder, and no new buffer would be asked for.
    g2d_kinds_reset();
    rec.failCreates = true;
    {
        g2d_poly p;
        p.point(1, 1);
    }
    // A failed create leaves -1, the mark for having no buffer, which lets the next batch try
    // again. Zero cannot serve for this, because it is a valid handle, as the successful retry
    // shows.
    EXPECT_EQ(g2d_kind(5).vertexBuffer, -1);
    rec.failCreates = false;
    {
        g2d_poly p;  // tries again
        p.point(1, 1);
    }
    EXPECT_EQ(g2d_kind(5).vertexBuffer, 0);
    EXPECT_EQ(rec.draws.size(), 1u);
    rec.failLocks = true;
    {
        g2d_poly p;
        p.point(2, 2);
    }
    // Still the single draw from the retry above; the point whose lock failed added none.
    EXPECT_EQ(rec.draws.size(), 1u);
}

}  // namespace
