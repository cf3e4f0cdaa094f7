// The jump chain drawn through GfxD3D on Mesa's software renderer and read
// back: a quadrant and a system picked, both menus collapsed to their boxes
// and the locale menu open beside the second, its rows framed and filled.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command/command.h"
#include "core/core.h"
#include "render/render.h"
#include "scene/scene.h"
#include "tests/support/gl_fixture.h"
#include "world/world.h"

namespace {

using qvgl::channels_near;

int jump_gl_w = 640, jump_gl_h = 480;

class JumpChainGl : public qvgl::DeviceFixture {
protected:
    void SetUp() override {
        qvgl::DeviceFixture::SetUp();
        if (HasFatalFailure()) return;
        std::vector<connect_region_desc> list(4);
        list[0].names = {"Orrin", "Orrin", "", "", "Tallowmere"};
        list[1].names = {"Vashti", "Vashti", "", "", "Meridian"};
        list[2].names = {"Kestrel", "Vashti", "", "", "Meridian"};
        list[3].names = {"NulSpace", "", "", "", ""};
        auto bytes = connect_file_bytes(list);
        ASSERT_TRUE(bytes);
        ASSERT_EQ(connect_read(*bytes, "connect.dat"), "");
        saved = ::gfx;
        ::gfx = gfx.get();
        g2d_kinds_reset();
        frame2d_reset();
        popup_menus_reset();
        hotspot_dispatch_reset();
        scene_host_hooks = {};
        scene_host_hooks.screen_width = &jump_gl_w;
        scene_host_hooks.screen_height = &jump_gl_h;
        palette_load(0);
        program_mode_reset();
        multiplayer_program = false;
        msgtree_free();
        msgtree_read_buffer("MENU_HSD_QUADRANT Quadrant\nMENU_HSD_SYSTEM Star System\nMENU_HSD_LOCALE Locale\n");
    }
    void TearDown() override {
        popup_menus_reset();
        hotspot_dispatch_reset();
        msgtree_free();
        program_mode_reset();
        if (::gfx == gfx.get()) {
            g2d_fonts_shutdown();
            g2d_kinds_reset();
            ::gfx = saved;
        }
        frame2d_reset();
        scene_host_hooks = {};
        connect_free();
        qvgl::DeviceFixture::TearDown();
    }
    // Picks row n of a menu as the engine does on a click.
    static void pick(popup_menu* m, int n) {
        menu_anchor_x = m->frame[2] + 5;
        menu_anchor_y = m->frame[3];
        popup_menu_current = m;
        m->handler(m, n);
    }
    Gfx* saved = nullptr;
};

TEST_F(JumpChainGl, TwoParentsCollapseOverTheLocaleMenu) {
    gfx->beginScene();
    g2d_clear();
    g2d_set_clip(0, 0, jump_gl_w - 1, jump_gl_h - 1);
    menu_anchor_x = 100;
    menu_anchor_y = 120;
    popup_menu_chain = menu_hsd_quadrant(nullptr, 0);
    popup_menu* quadrants = popup_menu_chain;
    ASSERT_NE(quadrants, nullptr);
    quadrants->draw();
    pick(quadrants, 2);  // Meridian
    popup_menu* systems = quadrants->child;
    ASSERT_NE(systems, nullptr);
    quadrants->draw();
    pick(systems, 1);  // Vashti
    popup_menu* locales = systems->child;
    ASSERT_NE(locales, nullptr);
    quadrants->draw();  // collapses the parents
    g2d_clear();
    quadrants->draw();
    gfx->endScene();

    EXPECT_TRUE(quadrants->collapsed);
    EXPECT_TRUE(systems->collapsed);
    EXPECT_FALSE(locales->collapsed);
    std::vector<std::string> rows;
    for (const popup_menu_item& r : locales->rows)
        if (r.kind == popup_menu_item::kind_row) rows.push_back(r.text);
    EXPECT_EQ(rows, (std::vector<std::string>{"VASHTI", "KESTREL"}));
    // Each collapsed parent is a framed box; the locale menu stands beside
    // the second box with its rows framed.
    for (const popup_menu* box : {quadrants, systems})
        EXPECT_TRUE(channels_near(backPixel(box->box[0] - 1, box->box[1]), 0xFFFFC000u));
    EXPECT_GE(locales->frame[0], systems->box[2]);
    const popup_menu_item* first = nullptr;
    for (const popup_menu_item& r : locales->rows)
        if (r.kind == popup_menu_item::kind_row && !first) first = &r;
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(channels_near(backPixel(first->rect[0] - 1, first->rect[1]), 0xFFFFC000u));
    // The boxes do not cover the locale menu's rows.
    EXPECT_LT(systems->box[2], first->rect[0]);
}

}  // namespace
