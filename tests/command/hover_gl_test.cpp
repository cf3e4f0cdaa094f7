// The hover feedback drawn through GfxD3D on Mesa's software renderer and
// read back: the carrier's status box beside the Craft Status/Control
// button, and the red X over Air Targets in space.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "command/command.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "render/render.h"
#include "scene/scene.h"
#include "tests/support/gl_fixture.h"
#include "world/world.h"

namespace {

using qvgl::channels_near;

int hover_gl_w = 640, hover_gl_h = 480, hover_blink = 0;
dynamic* hover_player = nullptr;

class HoverGl : public qvgl::DeviceFixture {
protected:
    void SetUp() override {
        qvgl::DeviceFixture::SetUp();
        if (HasFatalFailure()) return;
        std::vector<connect_region_desc> list(2);
        list[0].names = {"Orrin", "", "", "", ""};
        list[1].names = {"NulSpace", "", "", "", ""};
        auto bytes = connect_file_bytes(list);
        ASSERT_TRUE(bytes);
        ASSERT_EQ(connect_read(*bytes, "connect.dat"), "");
        ASSERT_EQ(craft_records_static_build(), 0);
        for (int i = 0; i < craft_record_count; ++i) craft_record_setup(i);
        craft_record& c = *craft_record_at(0);
        c.flags = object_placed | object_is_dynamic;
        c.kind_carrier = 1;
        c.slot_state = slot_in_space;
        c.region = region_handle(0);
        c.condition = 100;
        hover_player = &c;
        dynamics_import.player_craft = [] { return hover_player; };
        saved = ::gfx;
        ::gfx = gfx.get();
        g2d_kinds_reset();
        frame2d_reset();
        popup_menus_reset();
        hotspot_dispatch_reset();
        scene_host_hooks = {};
        scene_host_hooks.screen_width = &hover_gl_w;
        scene_host_hooks.screen_height = &hover_gl_h;
        scene_host_hooks.blink_phase = &hover_blink;
        palette_load(0);
        program_mode_reset();
        multiplayer_program = false;
    }
    void TearDown() override {
        popup_menus_reset();
        hotspot_dispatch_reset();
        program_mode_reset();
        if (::gfx == gfx.get()) {
            g2d_fonts_shutdown();
            g2d_kinds_reset();
            ::gfx = saved;
        }
        frame2d_reset();
        scene_host_hooks = {};
        dynamics_import.player_craft = nullptr;
        hover_player = nullptr;
        craft_records_free_targets();
        craft_records_static_tear_down();
        connect_free();
        qvgl::DeviceFixture::TearDown();
    }
    static const hotspot& row_of(int id) {
        for (const hotspot& h : hotspots_carrier)
            if (h.id == id) return h;
        ADD_FAILURE() << "no record " << id;
        return hotspots_carrier.back();
    }
    // Whether a pixel within one of (x, y) has the colour.
    bool colour_near(int x, int y, uint32_t colour) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (channels_near(backPixel(x + dx, y + dy), colour, 40)) return true;
        return false;
    }
    Gfx* saved = nullptr;
};

TEST_F(HoverGl, TheStatusBoxStandsBesideItsButtonAndTheRedXOverAnUnavailableOne) {
    gfx->beginScene();
    g2d_clear();
    g2d_set_clip(0, 0, hover_gl_w - 1, hover_gl_h - 1);
    const hotspot& status = row_of(51);
    hotspot_status_panels(status);
    ASSERT_NE(popup_menu_pending, nullptr);
    const int top = popup_menu_pending->frame[1], bottom = popup_menu_pending->frame[3];
    const int left = popup_menu_pending->frame[0], right = popup_menu_pending->frame[2];
    popup_menu_frame();  // draws the box once and frees it
    EXPECT_EQ(popup_menu_pending, nullptr);
    // The Air Targets button in space: the red X, only in blink phase 0.
    const hotspot& air = row_of(159);
    hotspot_preview(air);
    gfx->endScene();

    // The box hangs from the button's lower edge, or (too tall for the room
    // below) stands on it; it stays on screen, and is drawn.
    const int edge = status.y0 + status.height;
    EXPECT_TRUE(top == edge || std::abs(bottom - edge) <= 3) << top << " " << bottom;
    EXPECT_LT(bottom, hover_gl_h);
    EXPECT_GE(left, 0);
    EXPECT_LT(right, hover_gl_w);
    EXPECT_LT(left, status.x0);
    EXPECT_GT(bottom - top, 40);  // many lines
    EXPECT_FALSE(channels_near(backPixel((left + right) / 2, top + 2), 0xFF000000u));
    const int cx = (air.x0 + air.x1) / 2, cy = (2 * air.y0 + air.height - 3) / 2;
    EXPECT_TRUE(colour_near(cx, cy, 0xFFFF0000u));
    EXPECT_FALSE(colour_near(air.x0 - 20, cy, 0xFFFF0000u));
}

}  // namespace
