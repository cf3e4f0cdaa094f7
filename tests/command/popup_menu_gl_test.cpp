// Two chained popup menus drawn through GfxD3D on Mesa's software renderer,
// read back at a 640 x 480 and an 800 x 600 screen: the parent collapsed to
// its box, the submenu beside it with a submenu arrow, a ticked toggle in
// columns and a scroll bar; frame, fill, arrow, tick and bar colours where
// the layout puts them.
#include <gtest/gtest.h>

#include <string>

#include "command/command.h"
#include "render/render.h"
#include "scene/scene.h"
#include "tests/support/gl_fixture.h"

namespace {

using qvgl::channels_near;

int menu_gl_w = 800, menu_gl_h = 600;

uint32_t menu_gl_palette(int index) {
    const palette_colour& c = base_palette[size_t(index)];
    return 0xFF000000u | uint32_t(c.r) * 4 << 16 | uint32_t(c.g) * 4 << 8 | uint32_t(c.b) * 4;
}

// A row's fill over black: entry 20 at alpha 0xA0, then again at 0x8C.
uint32_t menu_gl_row_fill() {
    const uint32_t p = menu_gl_palette(20);
    uint32_t out = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const int c = int((p >> shift) & 255);
        const int once = c * 0xA0 / 255;
        const int twice = (once * (255 - 0x8C) + c * 0x8C) / 255;
        out |= uint32_t(twice) << shift;
    }
    return out;
}

class PopupMenuGl : public qvgl::DeviceFixture {
protected:
    void SetUp() override {
        qvgl::DeviceFixture::SetUp();
        if (HasFatalFailure()) return;
        saved = ::gfx;
        ::gfx = gfx.get();
        g2d_kinds_reset();
        frame2d_reset();
        popup_menus_reset();
        scene_host_hooks = {};
        scene_host_hooks.screen_width = &menu_gl_w;
        scene_host_hooks.screen_height = &menu_gl_h;
        palette_load(0);
    }
    void TearDown() override {
        popup_menus_reset();
        if (::gfx == gfx.get()) {
            g2d_fonts_shutdown();
            g2d_kinds_reset();
            ::gfx = saved;
        }
        frame2d_reset();
        scene_host_hooks = {};
        qvgl::DeviceFixture::TearDown();
    }
    Gfx* saved = nullptr;
};

TEST_F(PopupMenuGl, ChainedMenusDrawTheirColoursWhereTheLayoutPutsThem) {
    for (auto [w, h] : {std::pair{640, 480}, {800, 600}}) {
        SCOPED_TRACE(w);
        menu_gl_w = w;
        menu_gl_h = h;
        popup_menus_reset();
        gfx->beginScene();
        g2d_clear();
        g2d_set_clip(0, 0, w - 1, h - 1);
        popup_menu* parent = popup_menu_new(1);
        popup_menu_open(nullptr, parent, "Orders|-|Fly To@|Halt", w / 5, h / 2, true, false);
        parent->draw();
        std::string text = "Targets|Alpha@|Beta\t12 ~*";
        for (int i = 1; i <= 60; ++i) text += "|Row " + std::to_string(i);
        popup_menu* child = popup_menu_new(1);
        popup_menu_open(nullptr, child, text.c_str(), menu_anchor_x, menu_anchor_y, true, false);
        parent->draw();  // collapses the parent
        g2d_clear();
        parent->draw();
        gfx->endScene();

        ASSERT_TRUE(parent->collapsed);
        ASSERT_TRUE(child->scrollable);
        const int S = w * 14 / 640;
        // The parent's box: the frame's corner pixel and the fill.
        EXPECT_TRUE(channels_near(backPixel(parent->box[0] - 1, parent->box[1]), 0xFFFFC000u));
        EXPECT_TRUE(channels_near(backPixel(parent->box[2] - 3, parent->box[3] - 3), menu_gl_row_fill(), 4));
        // The submenu beside the box, its rows framed and filled.
        EXPECT_EQ(child->frame[0], parent->box[2] + 8);
        const popup_menu_item& row = child->rows[5];
        EXPECT_TRUE(channels_near(backPixel(row.rect[0] - 1, row.rect[1]), 0xFFFFC000u));
        EXPECT_TRUE(channels_near(backPixel(child->bar[0] - 4, (row.rect[1] + row.rect[3]) / 2), menu_gl_row_fill(), 4));
        // The submenu arrow in colour 90, pointing right at x1 - 2 - S.
        const popup_menu_item& alpha = child->rows[1];
        const int ay = alpha.rect[1] + (w * 18 / 640) / 2 - 3;
        EXPECT_TRUE(channels_near(backPixel(alpha.rect[2] - 4 - S, ay), menu_gl_palette(90)));
        EXPECT_TRUE(channels_near(backPixel(alpha.rect[2] - 4 - S, ay - 3), menu_gl_row_fill(), 4));
        // The tick crosses in the middle of the check box.
        const popup_menu_item& beta = child->rows[2];
        ASSERT_TRUE(beta.check_mark);
        ASSERT_EQ(beta.column_count(), 2);
        const int bh = beta.rect[3] - beta.rect[1];
        const int bx = beta.rect[2] - bh - 2 - S;
        EXPECT_TRUE(channels_near(backPixel(bx + bh / 2, (beta.rect[1] + beta.rect[3]) / 2), menu_gl_palette(15), 8));
        // The scroll bar: fill in the track below the thumb, light edges on
        // the down button.
        const int cx = (child->bar[0] + child->bar[1]) / 2;
        EXPECT_TRUE(channels_near(backPixel(cx, (child->bar[5] + child->bar[6]) / 2), 0xFF916D00u));
        EXPECT_TRUE(channels_near(backPixel(child->bar[0] + 1, child->bar[6]), 0xFFFFC000u));
        EXPECT_TRUE(channels_near(backPixel(child->bar[0] - 1, child->bar[7] + 1), 0xFF523D00u));
    }
}

}  // namespace
