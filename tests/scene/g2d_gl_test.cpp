// The 2D layer drawing through GfxD3D on Mesa's software renderer, read back
// from the back buffer: the flash clear, points and line ends, filled
// rectangles, washes, blended quads and text.
#include <gtest/gtest.h>

#include <vector>

#include "render/render.h"
#include "scene/scene.h"
#include "tests/support/gl_fixture.h"

namespace {

using qvgl::channels_near;
constexpr uint32_t kBlack = 0xFF000000u, kWhite = 0xFFFFFFFFu;

int screen_w = 800, screen_h = 600;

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
            g2d_kinds_reset();
            ::gfx = saved;
        }
        frame2d_reset();
        scene_host_hooks = {};
        qvgl::DeviceFixture::TearDown();
    }
    // Lit pixels (any channel above 64) of a rectangle, as their bounding box.
    struct Lit {
        int count = 0, left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
    };
    Lit lit(int l, int t, int r, int b) {
        Lit out;
        gpu::device* d = gfx->getDevice();
        gpu::rect area{l, t, r, b};
        gpu::locked_rect locked;
        if (gpu::failed(d->lock_rect(d->back_buffer(), &area, gpu::LOCK_READONLY, &locked))) return out;
        gpu::surface_desc desc;
        d->describe(d->back_buffer(), &desc);
        for (int y = t; y < b; ++y)
            for (int x = l; x < r; ++x) {
                const auto* row = static_cast<const uint8_t*>(locked.bits) + size_t(y - t) * size_t(locked.pitch);
                uint32_t p = gpu::pixel_to_argb(desc.format, row + size_t(x - l) * 4);
                if (((p >> 16 & 255) | (p >> 8 & 255) | (p & 255)) <= 64) continue;
                ++out.count;
                out.left = std::min(out.left, x), out.right = std::max(out.right, x);
                out.top = std::min(out.top, y), out.bottom = std::max(out.bottom, y);
            }
        d->unlock_rect(d->back_buffer());
        return out;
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
    Lit h = lit(190, 290, 220, 310);
    EXPECT_EQ(h.left, 200);
    EXPECT_EQ(h.top, 300);
    EXPECT_EQ(h.bottom, 300);
    EXPECT_GE(h.right, 209);
    EXPECT_LE(h.right, 210);
    Lit v = lit(290, 90, 310, 130);
    EXPECT_EQ(v.left, 300);
    EXPECT_EQ(v.right, 300);
    EXPECT_EQ(v.top, 100);
    EXPECT_GE(v.bottom, 119);
    EXPECT_LE(v.bottom, 120);
}

TEST_F(G2dGl, FilledRectangleCoversExactlyItsCornerPixels) {
    g2d_fill_rect(110, 105, 100, 100, kWhite, false);  // corners in any order
    Lit box = lit(90, 90, 130, 120);
    EXPECT_EQ(box.left, 100);
    EXPECT_EQ(box.top, 100);
    EXPECT_EQ(box.right, 110);
    EXPECT_EQ(box.bottom, 105);
    EXPECT_EQ(box.count, 11 * 6);
    // Alpha-blended over what is there.
    g2d_fill_rect(300, 300, 309, 309, 0x80FF0000u, false);
    EXPECT_TRUE(channels_near(backPixel(305, 305), 0xFF800000u, 3));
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
    Lit box = lit(300, 250, 500, 350);
    ASSERT_GT(box.count, 20);
    EXPECT_GE(box.left, 400 - w / 2 - 1);
    EXPECT_LE(box.right, 400 + w / 2 + 1);
    EXPECT_GE(box.top, 300 - 14);
    EXPECT_LE(box.bottom, 300 + 14);
}

}  // namespace
