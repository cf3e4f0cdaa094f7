// The 2D layer drawing through GfxD3D on Mesa's software renderer, read back
// from the back buffer: the flash clear, points and line ends, filled
// rectangles, washes, blended quads and text; bitmaps through the texture
// cache, a button of the demo icon sheet and a screenshot file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <span>
#include <vector>

#include "render/render.h"
#include "scene/scene.h"
#include "tests/support/demo_working.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/test_support.h"

namespace {

using qvgl::channels_near;
constexpr uint32_t kBlack = 0xFF000000u, kWhite = 0xFFFFFFFFu;

int screen_w = 800, screen_h = 600;

using qvtest::demo_working;

class G2dGl : public qvgl::DeviceFixture {
protected:
    void SetUp() override {
        qvgl::DeviceFixture::SetUp();
        if (HasFatalFailure()) return;
        saved = ::gfx;
        ::gfx = gfx.get();
        g2d_kinds_reset();
        frame2d_reset();
        scene_host_hooks = {};
        scene_host_hooks.screen_width = &screen_w;
        scene_host_hooks.screen_height = &screen_h;
        palette_load(0);
        gfx->beginScene();
        g2d_clear();
        g2d_set_clip(0, 0, 799, 599);
    }
    void TearDown() override {
        if (::gfx == gfx.get()) {
            gfx->endScene();
            g2d_fonts_shutdown();
            g2d_texture_cache_clear();
            g2d_current_material = nullptr;
            g2d_kinds_reset();
            ::gfx = saved;
        }
        frame2d_reset();
        scene_host_hooks = {};
        qvgl::DeviceFixture::TearDown();
    }
    Gfx* saved = nullptr;
};

TEST_F(G2dGl, ClearTakesTheFlashColourAtItsLevel) {
    struct {
        uint32_t colour;
        int level;
        uint32_t pixel;
    } cases[] = {{0xFF000000u, 0, kBlack}, {0xFF000000u, 500, 0xFF7F0000u}, {0xFF000000u, 1000, 0xFFFF0000u},
                 {0xA65338FFu, 1000, 0xFFA65338u}, {0x00FFFFFFu, 250, 0xFF003F3Fu}};
    for (const auto& c : cases) {
        screen_flash_colour = c.colour;
        screen_flash_level = c.level;
        g2d_clear();
        EXPECT_TRUE(channels_near(backPixel(400, 300), c.pixel)) << c.level;
        EXPECT_TRUE(channels_near(backPixel(0, 599), c.pixel)) << c.level;
    }
}

TEST_F(G2dGl, PointsAndLineEndsLandOnTheirPixels) {
    {
        g2d_poly p;
        p.point(50, 60);
        p.point(0, 0);
        p.line(200, 300, 210, 300);  // horizontal
        p.line(300, 100, 300, 120);  // vertical
    }
    EXPECT_TRUE(channels_near(backPixel(50, 60), kWhite));
    EXPECT_TRUE(channels_near(backPixel(0, 0), kWhite));
    for (auto [x, y] : {std::pair{49, 60}, {51, 60}, {50, 59}, {50, 61}, {1, 0}, {0, 1}})
        EXPECT_TRUE(channels_near(backPixel(x, y), kBlack)) << x << "," << y;
    LitArea h = litArea(190, 290, 220, 310);
    EXPECT_EQ(h.left, 200);
    EXPECT_EQ(h.top, 300);
    EXPECT_EQ(h.bottom, 300);
    EXPECT_GE(h.right, 209);
    EXPECT_LE(h.right, 210);
    LitArea v = litArea(290, 90, 310, 130);
    EXPECT_EQ(v.left, 300);
    EXPECT_EQ(v.right, 300);
    EXPECT_EQ(v.top, 100);
    EXPECT_GE(v.bottom, 119);
    EXPECT_LE(v.bottom, 120);
}

TEST_F(G2dGl, FilledRectangleCoversExactlyItsCornerPixels) {
    g2d_fill_rect(110, 105, 100, 100, kWhite, false);  // corners in any order
    LitArea box = litArea(90, 90, 130, 120);
    EXPECT_EQ(box.left, 100);
    EXPECT_EQ(box.top, 100);
    EXPECT_EQ(box.right, 110);
    EXPECT_EQ(box.bottom, 105);
    EXPECT_EQ(box.count, 11 * 6);
    // Alpha-blended over what is there.
    g2d_fill_rect(300, 300, 309, 309, 0x80FF0000u, false);
    EXPECT_TRUE(channels_near(backPixel(305, 305), 0xFF800000u, 3));
}

// The batches' buffers belong to the renderer that made them: on the next
// renderer a stale handle would name one of its own buffers (or none), and
// the 2D layer would draw nothing.
TEST_F(G2dGl, ARectangleDrawsOnTheRendererThatReplacesAReleasedOne) {
    g2d_fill_rect(100, 100, 110, 105, kWhite, false);
    const int before = litArea(90, 90, 130, 120).count;
    ASSERT_EQ(before, 11 * 6);
    gfx->endScene();
    gfx.reset();  // its buffers go with it
    for (int code : {0, 1, 5, 6}) EXPECT_EQ(g2d_kind(code).vertexBuffer, -1) << code;
    // A new renderer made a buffer of its own first, so the old handle names it.
    gfx = std::make_unique<GfxD3D>();
    ASSERT_EQ(gfx->createDevice(nullptr, window), 1) << gfx->getLastError();
    gfx->defaultTextureFormat = 21;
    ::gfx = gfx.get();
    const int unrelated = gfx->createVertexBuffer(64, GFX_VERTEX_DIFFUSE, 0x208);
    ASSERT_GE(unrelated, 0);
    gfx->beginScene();
    g2d_clear();
    g2d_fill_rect(200, 200, 210, 205, kWhite, false);
    EXPECT_EQ(litArea(190, 190, 230, 220).count, before);
}

TEST_F(G2dGl, WashesCoverTheWholeScreen) {
    // The triangles end on the last pixel centres (width - 1, height - 1),
    // which the top-left rule leaves out: the last column and row stay.
    g2d_flash_white(255);  // the kind's additive pair
    for (auto [x, y] : {std::pair{0, 0}, {798, 0}, {0, 598}, {798, 598}, {400, 300}})
        EXPECT_TRUE(channels_near(backPixel(x, y), kWhite)) << x << "," << y;
    for (auto [x, y] : {std::pair{799, 0}, {0, 599}, {799, 599}})
        EXPECT_TRUE(channels_near(backPixel(x, y), kBlack)) << x << "," << y;
    g2d_clear();
    {
        g2d_poly p;
        p.setBlend(5, 6);
    }
    g2d_fade_grey(200);  // alpha 127 over black
    EXPECT_TRUE(channels_near(backPixel(798, 598), 0xFF646464u, 3));
    EXPECT_TRUE(channels_near(backPixel(0, 0), 0xFF646464u, 3));
}

TEST_F(G2dGl, AdditiveAndAlphaQuadsBlend) {
    // The device takes a bound texture's alpha and modulates its colour.
    int quarter = gfx->createTexture(8, 8, "quarter", 21, 0), half = gfx->createTexture(8, 8, "half", 21, 0);
    ASSERT_GE(quarter, 0);
    ASSERT_GE(half, 0);
    writeTexture(quarter, std::vector<uint32_t>(64, 0x40FFFFFFu));
    writeTexture(half, std::vector<uint32_t>(64, 0x80FFFFFFu));
    bitmap a, b;
    a.width = a.rows = b.width = b.rows = 8;
    a.texture = quarter;
    b.texture = half;
    g2d_fill_rect(0, 0, 799, 599, 0xFF404040u, false);
    {
        g2d_poly_alpha quads;
        quads.draw_blended(100, 140, 100, 140, &a, 0, 6, 0, 6, 0, kWhite);  // additive: + a quarter
        quads.draw_blended(200, 240, 200, 240, &b, 0, 6, 0, 6, 3, kWhite);  // alpha: half way to white
    }
    EXPECT_TRUE(channels_near(backPixel(120, 120), 0xFF808080u, 4));
    EXPECT_TRUE(channels_near(backPixel(220, 220), 0xFF9F9F9Fu, 4));
    EXPECT_TRUE(channels_near(backPixel(300, 300), 0xFF404040u, 2));
    g2d_alpha_bitmap = nullptr;
    gfx->releaseTexture(quarter);
    gfx->releaseTexture(half);
}

TEST_F(G2dGl, TextSlotDrawsGlyphPixelsInsideItsBox) {
    g2d_text_pal("WWW", 400, 300, 9, 1, 15, false);  // centred on (400, 300)
    gfx->flushText();
    const int w = g2d_text_width(1, "WWW");
    ASSERT_GT(w, 10);
    LitArea box = litArea(300, 250, 500, 350);
    ASSERT_GT(box.count, 20);
    EXPECT_GE(box.left, 400 - w / 2 - 1);
    EXPECT_LE(box.right, 400 + w / 2 + 1);
    EXPECT_GE(box.top, 300 - 14);
    EXPECT_LE(box.bottom, 300 + 14);
}

TEST_F(G2dGl, AnUploadedBitmapShowsItsPixelsStretchedOntoTheRectangle) {
    // Left half red, right half blue.
    bitmap* b = bitmap_new(8, 8, "halves", BITMAP_8888, false);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            uint32_t c = x < 4 ? 0xFFFF0000u : 0xFF0000FFu;
            std::memcpy(b->row[size_t(y)] + x * 4, &c, 4);
        }
    g2d_draw_bitmap(100, 179, 100, 179, b, 0, 0xFFFFFFFFu);
    EXPECT_TRUE(channels_near(backPixel(110, 140), 0xFFFF0000u, 4));
    EXPECT_TRUE(channels_near(backPixel(170, 140), 0xFF0000FFu, 4));
    EXPECT_TRUE(channels_near(backPixel(90, 140), kBlack));
    EXPECT_TRUE(channels_near(backPixel(190, 140), kBlack));
    EXPECT_EQ(g2d_texture_cache_count(), 1);
    bitmap_delete(b);
}

TEST_F(G2dGl, AButtonOfTheDemoIconSheetShowsItsLabelInsideItsRectangle) {
    std::string file = qvtest::read_file(demo_working() / "reslib3" / "icons1.tga");
    ASSERT_FALSE(file.empty());
    std::string error;
    bitmap* sheet = tga_read(std::span(reinterpret_cast<const uint8_t*>(file.data()), file.size()), "icons1.tga",
                             BITMAP_FORMAT_8888, 0, &error);
    ASSERT_NE(sheet, nullptr) << error;
    // The radar's space-mode button (u 98..125, v 136..148) at twice its size, lit colour.
    g2d_draw_bitmap_uv(200, 226, 300, 356, sheet, 136, 148, 98, 125, 3, 0xFFFFFF3Fu);
    LitArea label = litArea(200, 150, 460, 280);
    EXPECT_GT(label.count, 20);
    EXPECT_GE(label.left, 300);
    EXPECT_LE(label.right, 356);
    EXPECT_GE(label.top, 200);
    EXPECT_LE(label.bottom, 226);
    // The label's pixels take the colour (the brightest one: edges are filtered).
    uint32_t p = 0;
    for (int y = label.top; y <= label.bottom; ++y)
        for (int x = label.left; x <= label.right; ++x)
            if ((backPixel(x, y) & 0xFF0000) > (p & 0xFF0000)) p = backPixel(x, y);
    EXPECT_GT(p & 0xFF0000, 0x800000u);
    EXPECT_LT(p & 0xFF, 0x80u);
    g2d_alpha_bitmap = nullptr;
    bitmap_delete(sheet);
}

TEST_F(G2dGl, AScreenshotHasTheScreensSizeAndTheDrawnPixels) {
    g2d_fill_rect(10, 20, 29, 39, 0xFF00FF00u, false);
    qvtest::TempDir dir;
    const std::string path = (dir.path() / "shot.png").string();
    g2d_screenshot(path.c_str());
    std::string bytes = qvtest::read_file(path);
    gpu::decoded_image image;
    std::string error;
    ASSERT_TRUE(gpu::decode_image(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), image, &error))
        << error;
    EXPECT_EQ(image.width, 800);
    EXPECT_EQ(image.height, 600);
    EXPECT_TRUE(channels_near(image.argb[size_t(25 * 800 + 15)], 0xFF00FF00u));
    EXPECT_TRUE(channels_near(image.argb[size_t(25 * 800 + 45)], kBlack));
}

}  // namespace
