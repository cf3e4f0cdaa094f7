// The diagnostics' colour check drawn through GfxD3D on Mesa's software
// renderer and read back: every row's text is drawn in the ink of its own
// colour code, so the contact colours can be judged side by side.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command/command.h"
#include "core/core.h"
#include "render/render.h"
#include "scene/scene.h"
#include "tests/support/gl_fixture.h"

namespace {

using qvgl::channels_near;

int colours_gl_w = 800, colours_gl_h = 600;

uint32_t colours_gl_palette(int index) {
    const palette_colour& c = base_palette[size_t(index)];
    return 0xFF000000u | uint32_t(c.r) * 4 << 16 | uint32_t(c.g) * 4 << 8 | uint32_t(c.b) * 4;
}

class DiagnosticColoursGl : public qvgl::DeviceFixture {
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
        scene_host_hooks.screen_width = &colours_gl_w;
        scene_host_hooks.screen_height = &colours_gl_h;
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
    // Pixels of the row's text area near the colour.
    int pixels_near(const popup_menu_item& r, uint32_t colour) {
        int n = 0;
        for (int y = r.rect[1] + 1; y < r.rect[3]; ++y)
            for (int x = r.rect[0] + 1; x < r.rect[2]; ++x) n += bool(channels_near(backPixel(x, y), colour, 6));
        return n;
    }
    Gfx* saved = nullptr;
};

TEST_F(DiagnosticColoursGl, EachRowIsDrawnInItsColour) {
    gfx->beginScene();
    g2d_clear();
    g2d_set_clip(0, 0, colours_gl_w - 1, colours_gl_h - 1);
    menu_anchor_x = 200;
    menu_anchor_y = 60;
    popup_menu_chain = menu_diag_colours(nullptr, 0);
    popup_menu* m = popup_menu_chain;
    ASSERT_NE(m, nullptr);
    m->focus = false;  // no row drawn as the current one
    m->draw();
    gfx->endScene();

    std::vector<const popup_menu_item*> rows;
    for (const popup_menu_item& r : m->rows)
        if (r.kind == popup_menu_item::kind_row) rows.push_back(&r);
    ASSERT_EQ(rows.size(), 15u);
    for (const popup_menu_item* r : rows) {
        SCOPED_TRACE(r->text);
        const uint32_t own = colours_gl_palette(popup_menu_colour_map[size_t(r->colour & 255)]);
        // The glyphs' cores (a short, round word like "SOS" has few).
        EXPECT_GT(pixels_near(*r, own), 0) << std::hex << own;
        // The default ink of a plain row is not what this row shows.
        const uint32_t plain = colours_gl_palette(popup_menu_colour_map[90]);
        if (!channels_near(own, plain, 24)) EXPECT_EQ(pixels_near(*r, plain), 0);
    }
}

}  // namespace
