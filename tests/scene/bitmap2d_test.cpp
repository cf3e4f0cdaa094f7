// Bitmaps on screen and the 2D texture cache, on the recording device.
#include <gtest/gtest.h>

#include <cstring>

#include "core/core.h"
#include "tests/scene/scene_fixture.h"
#include "tests/support/test_support.h"

namespace {

using qvtest::SceneFixture;

// A bitmap of the store's kind with every pixel set to `pixel`.
struct TestBitmap {
    // Makes the bitmap through the store and owns it until the destructor hands it back, so a test
    // can leave early through an ASSERT without leaking it.
    TestBitmap(int w, int h, const char* name, int flags, uint32_t pixel) {
        b = bitmap_new(w, h, name, flags, false);
        fill(pixel);
    }
    ~TestBitmap() { bitmap_delete(b); }
    // Copies only as many bytes of the value as the format has per pixel, which on a little-endian
    // machine are the low ones. A 16-bit colour or a palette index can thus be passed in the same
    // argument as a 32-bit colour. Writing goes through the row pointers and does not assume how
    // the rows are laid out.
    void fill(uint32_t pixel) {
        const int bytes = b->bytesPerPixel();
        for (int y = 0; y < b->rows; ++y)
            for (int x = 0; x < b->width; ++x) std::memcpy(b->row[size_t(y)] + x * bytes, &pixel, size_t(bytes));
    }
    bitmap* b;
};

// Runs the bitmap routines against the recorder and reads back texels, vertices and states.
// Handles continue from kCreated in order of creation, so kCreated + 1 is the second texture a
// test makes; emptying rec.created starts the numbering again.
class Bitmap2d : public SceneFixture {
protected:
    static constexpr int kCreated = 1000;  // the recording device's first created texture
};

// The bitmap's kind decides which format is asked for, but the texels must be written in the
// format the lock reports. For 0x80FF8040 in 1555, alpha 0x80 sets the top bit while 0x7F leaves
// it clear, and FF, 80, 40 lose three bits to become 31, 16, 8. The counted size follows the
// format asked for: 4 x 4 x 4 = 64 even when the device gives 16-bit texels.
TEST_F(Bitmap2d, UploadConvertsEachBitmapFormatIntoTheTexturesFormat) {
    // Palette components have six bits. In 565 red and blue lose one and green keeps all, so {40,
    // 20, 60} becomes 20, 20, 30.
    palette[5] = {40, 20, 60};
    const struct {
        int flags;
        uint32_t pixel;
        int asked;        // format asked of the device
        int given;        // format the lock reports (0: as asked)
        uint32_t texel;
        int size;         // bytes the node counts
    } cases[] = {
        {BITMAP_8888, 0x80FF8040u, 21, 0, 0x80FF8040u, 4 * 4 * 4},
        {BITMAP_8888, 0x80FF8040u, 21, 22, 0x80FF8040u, 64},
        {BITMAP_8888, 0x80FF8040u, 21, 25, 0x8000u | 31u << 10 | 16u << 5 | 8u, 64},
        {BITMAP_8888, 0x7FFF8040u, 21, 25, 31u << 10 | 16u << 5 | 8u, 64},
        {BITMAP_8888, 0x80FF8040u, 21, 23, 31u << 11 | 32u << 5 | 8u, 64},
        {BITMAP_1555, 0x1234u, 25, 0, 0x1234u, 4 * 4 * 2},
        {BITMAP_565, 0xABCDu, 23, 0, 0xABCDu, 32},
        {0, 5, 23, 0, 20u << 11 | 20u << 5 | 30u, 32},
        {0, 16, 23, 0, 0x0821u, 32},  // the fixed index, whatever the palette holds
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << " given " << c.given);
        // Every case uses the name "pic", and textures are cached by name. Without this the second
        // case would bind the first one's texture and upload nothing.
        g2d_texture_cache_clear();
        rec.created.clear();
        rec.refs.clear();
        rec.createdFormat = c.given;
        TestBitmap t(4, 4, "pic", c.flags, c.pixel);
        ASSERT_EQ(g2d_use_bitmap(t.b, &g2d_default_material), 1);
        ASSERT_EQ(rec.created.size(), 1u);
        EXPECT_EQ(rec.created[0].name, "pic");
        EXPECT_EQ(rec.created[0].height, 4);
        EXPECT_EQ(rec.texel(kCreated, 0, 0), c.texel);
        EXPECT_EQ(rec.texel(kCreated, 3, 3), c.texel);
        EXPECT_EQ(g2d_texture_cache_find("pic").size, c.size);
        EXPECT_EQ(rec.texture0, kCreated);
        if (c.given == 0) {
            EXPECT_EQ(rec.created[0].format, c.asked);
        }
    }
    // The palette is global, so the entry changed above has to be replaced before other tests read
    // it.
    palette_load(0);
}

// A row of three 32-bit texels takes 12 bytes, but the next row has to start at byte 64. The first
// check reads the last texel of row 1, at byte 72; the second reads byte 12, where row 1 would
// begin if the pitch were ignored.
TEST_F(Bitmap2d, UploadWritesRowsAtTheLocksPitchAndSetsTheStages) {
    rec.createdPitch = 64;
    TestBitmap t(3, 2, "wide", BITMAP_8888, 0xFF102030u);
    ASSERT_EQ(g2d_use_bitmap(t.b, &g2d_default_material), 1);
    EXPECT_EQ(rec.texel(kCreated, 2, 1), 0xFF102030u);
    // Between the rows' ends and the pitch nothing is written.
    uint32_t gap;
    std::memcpy(&gap, rec.created[0].texels.data() + 12, 4);
    EXPECT_EQ(gap, 0u);
    ASSERT_EQ(rec.stageStates.size(), 2u);
    EXPECT_EQ(rec.stageStates[0].stage, 0);
    EXPECT_EQ(rec.stageStates[0].value, 4);  // MODULATE
    EXPECT_EQ(rec.stageStates[1].stage, 1);
    EXPECT_EQ(rec.stageStates[1].value, 1);  // DISABLE
    ASSERT_EQ(rec.materials.size(), 1u);
    EXPECT_EQ(rec.materials[0], &g2d_default_material);
}

// The name alone is the key: pixels are not compared, so a second bitmap called "same" shows the
// first one's image until the cache is cleared. Clearing also deletes the device textures and
// unbinds the current one, after which the same call uploads again.
TEST_F(Bitmap2d, TheCacheSharesATextureByNameUntilCleared) {
    TestBitmap first(2, 2, "same", BITMAP_8888, 0xFF0000FFu), second(2, 2, "same", BITMAP_8888, 0xFFFF0000u);
    ASSERT_EQ(g2d_use_bitmap(first.b, &g2d_default_material), 1);
    ASSERT_EQ(g2d_use_bitmap(second.b, &g2d_default_material), 1);
    EXPECT_EQ(rec.created.size(), 1u);  // the second shows the first one's pixels
    EXPECT_EQ(rec.texture0, kCreated);
    EXPECT_EQ(g2d_texture_cache_count(), 1);
    // The cached path binds with MODULATE and leaves the material alone.
    EXPECT_EQ(rec.materials.size(), 1u);

    g2d_texture_cache_clear();
    EXPECT_EQ(g2d_texture_cache_count(), 0);
    EXPECT_EQ(rec.liveTextures(), 0);
    EXPECT_EQ(rec.texture0, GFX_NONE);
    ASSERT_EQ(g2d_use_bitmap(second.b, &g2d_default_material), 1);
    ASSERT_EQ(rec.created.size(), 2u);
    EXPECT_EQ(rec.texel(kCreated + 1, 0, 0), 0xFFFF0000u);

    // A record that wraps a device texture binds it directly, handle 0 too.
    bitmap wrapped;
    wrapped.width = wrapped.rows = 4;
    // Handle 0 is a real texture here, so the test for having none must not be a test for zero.
    // Nothing is created for such a bitmap either.
    wrapped.texture = 0;
    ASSERT_EQ(g2d_use_bitmap(&wrapped, &g2d_default_material), 1);
    EXPECT_EQ(rec.texture0, 0);
    EXPECT_EQ(rec.created.size(), 2u);
    EXPECT_EQ(g2d_use_bitmap(nullptr, &g2d_default_material), 0);
}

// One failed upload empties the whole cache, including textures that were working, so "kept" goes
// as well. After a failed lock the new texture already exists on the device and has to be released
// too.
TEST_F(Bitmap2d, AFailedCreateOrLockClearsTheCacheAndTheBatchStillDraws) {
    TestBitmap kept(2, 2, "kept", BITMAP_8888, 0xFFFFFFFFu), other(2, 2, "other", BITMAP_8888, 0xFFFFFFFFu);
    for (bool failLock : {false, true}) {
        SCOPED_TRACE(failLock ? "lock" : "create");
        g2d_texture_cache_clear();
        // Both switches go off first, because the "kept" upload must succeed before the failure
        // under test is turned on.
        rec.failTextureCreates = rec.failTextureLocks = false;
        ASSERT_EQ(g2d_use_bitmap(kept.b, &g2d_default_material), 1);
        ASSERT_EQ(g2d_texture_cache_count(), 1);
        (failLock ? rec.failTextureLocks : rec.failTextureCreates) = true;
        EXPECT_EQ(g2d_use_bitmap(other.b, &g2d_default_material), 0);
        EXPECT_EQ(g2d_texture_cache_count(), 0);
        EXPECT_EQ(rec.liveTextures(), 0);  // the texture made for the failed lock too
        rec.draws.clear();
        {
            g2d_poly_alpha batch;
            batch.set_texture(other.b);
            // The failure switch is still on, so this bitmap cannot get a texture; the quad is
            // nevertheless expected to be drawn.
            batch.quad(0, 0, 10, 10, 0, 0, 1, 1, 0xFFFFFFFFu);
        }
        EXPECT_EQ(rec.draws.size(), 1u);
    }
}

// A material equal to the current one is not sent again. In view mode 32 the default replaces
// whatever was asked for, and this happens before the comparison: asking for the current material
// still sends the default, and asking for the default after that sends nothing.
TEST_F(Bitmap2d, TheTacticalMapTakesTheDefaultMaterialAndAMaterialIsSentOnce) {
    const GfxMaterial other = {{1, 0, 0, 1}, {1, 0, 0, 1}, {}, {}, 0};
    g2d_set_material(&other);
    g2d_set_material(&other);
    ASSERT_EQ(rec.materials.size(), 1u);
    EXPECT_EQ(g2d_current_material, &other);
    view_mode = 32;
    g2d_set_material(&other);
    ASSERT_EQ(rec.materials.size(), 2u);
    EXPECT_EQ(rec.materials[1], &g2d_default_material);
    g2d_set_material(&g2d_default_material);
    EXPECT_EQ(rec.materials.size(), 2u);
}

// A 300 x 200 picture in tiles of 256 needs two columns and one row. Tiles point into the parent's
// pixels and hold no copy, so they are usable only as long as the parent's storage lives.
TEST_F(Bitmap2d, SplittingMakesNamedTilesOverTheParentsRows) {
    TestBitmap t(300, 200, "chart", BITMAP_8888, 0);
    auto* px = reinterpret_cast<uint32_t*>(t.b->pixels.get());
    // Each pixel carries its own row and column, with the row above bit 12, so a texel read back
    // later tells exactly where it came from.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x) px[y * 300 + x] = 0xFF000000u | uint32_t(y) << 12 | uint32_t(x);
    bitmap_split_tiles(t.b, 256);
    ASSERT_EQ(t.b->tileCount, 2);
    EXPECT_EQ(t.b->tileColumns, 2);
    EXPECT_EQ(t.b->tileRows, 1);
    ASSERT_EQ(t.b->tiles.size(), 2u);
    const bitmap& right = *t.b->tiles[1];
    EXPECT_EQ(t.b->tiles[0]->name, "chart:0");
    EXPECT_EQ(right.name, "chart:1");
    EXPECT_EQ(right.width, 256);
    EXPECT_EQ(right.flags, t.b->flags);
    EXPECT_EQ(right.row[10], t.b->row[10] + 256 * 4);
    EXPECT_EQ(right.row[255], t.b->row[199] + 256 * 4);  // below the parent: its last row
    // Only 300 - 256 = 44 columns of the right tile lie inside the parent; the upload uses this to
    // know where to stop reading.
    EXPECT_EQ(right.ownColumns, 44);
    bitmap_split_tiles(t.b, 64);  // a split bitmap stays as it is
    EXPECT_EQ(t.b->tileCount, 2);

    // The right tile's texels past the parent's right edge upload as 0.
    ASSERT_EQ(g2d_use_bitmap(t.b->tiles[1], &g2d_default_material), 1);
    // Tile column 43 is parent column 256 + 43 = 299, the last one. Column 44 would run past the
    // row and reads as 0, whereas rows below the picture repeat row 199.
    EXPECT_EQ(rec.texel(kCreated, 43, 5), 0xFF000000u | 5u << 12 | 299u);
    EXPECT_EQ(rec.texel(kCreated, 44, 5), 0u);
    EXPECT_EQ(rec.texel(kCreated, 0, 250), 0xFF000000u | 199u << 12 | 256u);
}

// The rectangle is given as top, bottom, left, right with the last pixel included, so 100..139 is
// drawn from 100 to 140. The blend codes are not those of draw_blended: here 2 gives destination 6
// and 3 gives 2, while there 2 gives 1 and 3 gives 6.
TEST_F(Bitmap2d, DrawBitmapStretchesOrPlacesTilesAtTheirSizeWithItsBlendCodes) {
    TestBitmap whole(8, 4, "whole", BITMAP_8888, 0xFFFFFFFFu);
    const struct {
        int blend, enable, dest;
    } blends[] = {{0, 0, 2}, {2, 1, 6}, {3, 1, 2}, {255, 1, 2}};
    const int before = rec.stateCache()[GFX_STATE_DESTBLEND].wanted;
    for (const auto& c : blends) {
        rec.draws.clear();
        g2d_draw_bitmap(10, 19, 100, 139, whole.b, c.blend, 0x80FFFFFFu);
        ASSERT_EQ(rec.draws.size(), 1u);
        EXPECT_EQ(state(0, GFX_STATE_ALPHABLENDENABLE), c.enable) << c.blend;
        EXPECT_EQ(state(0, GFX_STATE_DESTBLEND), c.dest) << c.blend;
        EXPECT_EQ(state(0, GFX_STATE_SRCBLEND), 5);
        EXPECT_EQ(state(0, GFX_STATE_ZENABLE), 0);
        EXPECT_EQ(state(0, GFX_STATE_CULLMODE), 1);
    }
    // The states are pushed for the draw and popped after it, so the caller's blend setting comes
    // back whatever code was used.
    EXPECT_EQ(rec.stateCache()[GFX_STATE_DESTBLEND].wanted, before);
    auto v = rec.drawn<GFXVERTEXTM>(0);
    ASSERT_EQ(v.size(), 6u);
    EXPECT_EQ(rec.upFormats.back(), int(gfx_vertex_fvf(GFX_VERTEX_SCREEN_TEX1)));
    EXPECT_FLOAT_EQ(v[0].x, 100);
    EXPECT_FLOAT_EQ(v[0].y, 10);
    EXPECT_FLOAT_EQ(v[2].x, 140);  // right + 1
    EXPECT_FLOAT_EQ(v[2].y, 20);
    EXPECT_FLOAT_EQ(v[0].u, 1.0f / 8);
    EXPECT_FLOAT_EQ(v[0].v, 1.0f / 4);
    EXPECT_FLOAT_EQ(v[2].u, 0.998f);
    EXPECT_FLOAT_EQ(v[0].z, 0.01f);
    EXPECT_EQ(v[5].colour, 0x80FFFFFFu);

    // A split bitmap ignores the rectangle: its tiles at their own size from (left, top).
    TestBitmap big(300, 100, "big", BITMAP_8888, 0xFFFFFFFFu);
    // 300 / 128 rounds up to three columns and 100 / 128 to one row. Tiles are drawn at the full
    // 128, including the part beyond the picture, which is why the bottom is expected at 5 + 128 =
    // 133.
    bitmap_split_tiles(big.b, 128);
    ASSERT_EQ(big.b->tileCount, 3);
    rec.draws.clear();
    g2d_draw_bitmap(5, 6, 7, 8, big.b, 0, 0xFFFFFFFFu);
    ASSERT_EQ(rec.draws.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        auto t = rec.drawn<GFXVERTEXTM>(size_t(k));
        EXPECT_FLOAT_EQ(t[0].x, float(7 + 128 * k));
        EXPECT_FLOAT_EQ(t[0].y, 5);
        EXPECT_FLOAT_EQ(t[2].x, float(7 + 128 * (k + 1)));
        EXPECT_FLOAT_EQ(t[2].y, 133);
        EXPECT_EQ(rec.draws[size_t(k)].texture0, kCreated + 1 + k);
    }
    EXPECT_EQ(rec.created[0].name, "whole");
    EXPECT_EQ(rec.created[3].name, "big:2");
}

// Pixel quads divide texel positions by the sheet size with nothing added, so 64, 32, 128, 96 over
// 256 give 0.25, 0.125, 0.5, 0.375. Cells do add one in places, as the numbers further down show.
TEST_F(Bitmap2d, QuadsUvAndSheetCellsTakeTheirTexelCoordinates) {
    TestBitmap sheet(256, 256, "sheet", BITMAP_8888, 0xFFFFFFFFu);
    g2d_draw_bitmap_quad_px(0, 0, 10, 0, 10, 10, 0, 10, 64, 32, 128, 96, sheet.b, 2, 0xFFFFFFFFu);
    ASSERT_EQ(rec.draws.size(), 1u);
    auto q = rec.drawn<GFXVERTEXTM>(0);
    EXPECT_FLOAT_EQ(q[0].u, 0.25f);
    EXPECT_FLOAT_EQ(q[0].v, 0.125f);
    EXPECT_FLOAT_EQ(q[2].u, 0.5f);
    EXPECT_FLOAT_EQ(q[2].v, 0.375f);
    EXPECT_FLOAT_EQ(q[5].x, 0);  // (p1, p3, p4)
    EXPECT_FLOAT_EQ(q[5].y, 10);
    EXPECT_EQ(state(0, GFX_STATE_DESTBLEND), 6);

    // Cell 10 of 32-wide cells: column 2, row 1; texel rows 8..21 of the cell's row.
    rec.draws.clear();
    // Ten cells in at eight per row is column 2, row 1. The top is (32 + 8 + 1) / 256 and the
    // bottom (32 + 21 + 1) / 256; the right edge is (64 + 31) / 256, one texel short of the next
    // cell.
    g2d_draw_bitmap_cell(20, 30, 44, 50, 0xFF00FF00u, 10, 32, 32, 8, 21, sheet.b);
    ASSERT_EQ(rec.draws.size(), 1u);
    auto c = rec.drawn<GFXVERTEXTM>(0);
    EXPECT_FLOAT_EQ(c[0].x, 20);
    EXPECT_FLOAT_EQ(c[0].y, 30);
    EXPECT_FLOAT_EQ(c[0].u, 66.0f / 256);  // (2 x 32 + 1 + 1) / width
    EXPECT_FLOAT_EQ(c[0].v, 41.0f / 256);
    EXPECT_FLOAT_EQ(c[2].u, 95.0f / 256);
    EXPECT_FLOAT_EQ(c[2].v, 54.0f / 256);
    EXPECT_EQ(state(0, GFX_STATE_DESTBLEND), 6);  // blend 3: alpha blending
    EXPECT_EQ(c[0].colour, 0xFF00FF00u);
    rec.draws.clear();
    // A cell of 512 in a sheet 256 wide gives zero cells per row. The routine has to stop there,
    // since the cell's column and row could not be worked out by dividing by that count.
    g2d_draw_bitmap_cell(0, 0, 1, 1, 0xFFFFFFFFu, 0, 512, 32, 8, 21, sheet.b);  // no cell fits
    EXPECT_TRUE(rec.draws.empty());

    // The free quad blends whatever its code; the states it pushed are popped.
    const int before = rec.stateCache()[GFX_STATE_CULLMODE].wanted;
    g2d_draw_bitmap_quad(0, 0, 10, 0, 10, 10, 0, 10, 0, 0, 255, 255, sheet.b, 0, 0xFFFFFFFFu);
    ASSERT_EQ(rec.draws.size(), 1u);
    EXPECT_EQ(state(0, GFX_STATE_ALPHABLENDENABLE), 1);
    EXPECT_EQ(state(0, GFX_STATE_CULLMODE), 1);
    EXPECT_EQ(rec.stateCache()[GFX_STATE_CULLMODE].wanted, before);
}

// While the switch is on, the four calls that follow it record nothing, but g2d_draw_bitmap_quad
// ignores it and still draws. Once it is off, the UV call adds a second draw.
TEST_F(Bitmap2d, TheIconSwitchStopsThreeRoutines) {
    TestBitmap sheet(64, 64, "icons", BITMAP_8888, 0xFFFFFFFFu);
    disable_icon_display = 1;
    g2d_draw_bitmap(0, 10, 0, 10, sheet.b, 0, 0xFFFFFFFFu);
    g2d_draw_bitmap_quad_px(0, 0, 10, 0, 10, 10, 0, 10, 0, 0, 8, 8, sheet.b, 0, 0xFFFFFFFFu);
    g2d_draw_bitmap_uv(0, 10, 0, 10, sheet.b, 0, 8, 0, 8, 3, 0xFFFFFFFFu);
    g2d_draw_bitmap_cell(0, 0, 10, 10, 0xFFFFFFFFu, 0, 32, 32, 8, 21, sheet.b);
    EXPECT_TRUE(rec.draws.empty());
    g2d_draw_bitmap_quad(0, 0, 10, 0, 10, 10, 0, 10, 0, 0, 8, 8, sheet.b, 3, 0xFFFFFFFFu);
    EXPECT_EQ(rec.draws.size(), 1u);
    disable_icon_display = 0;
    g2d_draw_bitmap_uv(0, 10, 0, 10, sheet.b, 0, 8, 0, 8, 3, 0xFFFFFFFFu);
    EXPECT_EQ(rec.draws.size(), 2u);
}

// Four tiles of two triangles make eight draws, so tile k owns draws 2k and 2k + 1. The edges from
// corner 0 are 8 and 4 long, which makes a tile 4 wide and 2 high. Rows count from corner 0, so
// the picture's top tiles lie in row 1, from y = 2 to 4.
TEST_F(Bitmap2d, TexturedQuadsLayTheTilesFromTheFarEdge) {
    TestBitmap chart(256, 256, "chart3d", BITMAP_8888, 0xFFFFFFFFu);
    bitmap_split_tiles(chart.b, 128);
    ASSERT_EQ(chart.b->tileCount, 4);
    // The third corner is left at zero, and the positions expected below follow from the other
    // three alone.
    const vec3d corners[4] = {{0, 0, 0}, {8, 0, 0}, {}, {0, 4, 0}};
    g2d_textured_quads record;
    record.picture = chart.b;
    record.corners = corners;
    // The frame's origin is added to the corners and render_origin is taken as zero, so every
    // point expected here lies at z = 10.
    record.frame.origin.set(0, 0, 10);
    render_origin.set(0, 0, 0);
    g2d_draw_textured_quads3d(record);
    ASSERT_EQ(rec.draws.size(), 8u);
    // Tile 0 (the picture's top left) lies in row r = 1: w = corner 0 + m.
    auto t0 = rec.drawn<GFXVERTEX1>(0);
    ASSERT_EQ(t0.size(), 3u);
    EXPECT_FLOAT_EQ(t0[0].x, 0);
    EXPECT_FLOAT_EQ(t0[0].y, 2);
    EXPECT_FLOAT_EQ(t0[0].z, 10);
    EXPECT_FLOAT_EQ(t0[0].v, 0.998f);
    EXPECT_FLOAT_EQ(t0[1].y, 4);
    EXPECT_FLOAT_EQ(t0[2].x, 4);
    EXPECT_EQ(t0[2].colour, 0xFFFFFFFFu);
    EXPECT_EQ(rec.draws[0].texture0, kCreated);
    auto t3 = rec.drawn<GFXVERTEX1>(7);  // tile 3: row 0, column 1, second triangle
    EXPECT_FLOAT_EQ(t3[2].x, 8);
    EXPECT_FLOAT_EQ(t3[2].y, 0);
    EXPECT_EQ(rec.upFormats[0], int(gfx_vertex_fvf(GFX_VERTEX_DIFFUSE_TEX1)));
    EXPECT_EQ(state(0, GFX_STATE_CULLMODE), 3);
    EXPECT_EQ(state(0, GFX_STATE_LIGHTING), 0);
    EXPECT_EQ(state(0, GFX_STATE_ZWRITEENABLE), 0);
}

TEST_F(Bitmap2d, ScreenshotFailureGoesToTheFatalPathAndShutdownFreesTheLayer) {
    qvtest::TempDir dir;
    // The log is written to the current directory, so the test moves into its own. This object is
    // declared after the directory and is therefore destroyed before it.
    qvtest::ScopedCwd cwd(dir.path());
    g2d_screenshot("shot000.png");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "qvFatalError.log"));
    rec.failScreenShots = true;
    g2d_screenshot("shot001.png");
    // Both requests reached the device, the failing one too, and the fatal path returned to the
    // caller, since the test goes on from here.
    ASSERT_EQ(rec.screenshots.size(), 2u);
    EXPECT_EQ(rec.screenshots[1], "shot001.png");
    EXPECT_EQ(qvtest::read_file(dir.path() / "qvFatalError.log"),
              "Game terminated due to FATAL error:\nAttempt to capture screen shot failed!\n");

    TestBitmap pic(2, 2, "pic", BITMAP_8888, 0xFFFFFFFFu);
    ASSERT_EQ(g2d_use_bitmap(pic.b, &g2d_default_material), 1);
    // Stands for a light made earlier. Shutdown must delete that handle once and then store -1, so
    // that the old number is not used again.
    scene_sun_light = 3;
    g2d_shutdown();
    EXPECT_EQ(g2d_texture_cache_count(), 0);
    EXPECT_EQ(rec.liveTextures(), 0);
    ASSERT_EQ(rec.deletedLights.size(), 1u);
    EXPECT_EQ(rec.deletedLights[0], 3);
    EXPECT_EQ(scene_sun_light, -1);
}

}  // namespace
