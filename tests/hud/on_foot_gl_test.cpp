// The on-foot HUD through GfxD3D on Mesa's software renderer at 800 x 600,
// read back: the icon of the item in hand and the map image, the scope's
// mask and ring, the vision overlay's mask in mode 1 (with the three
// displays switched on) and in mode 3. The bitmaps are made here, in the
// bitmap list under the names the HUD loads.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "tests/support/radar_fixture.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/held_item.h"

namespace {

int gl_screen_w = 800, gl_screen_h = 600;

class OnFootGl : public radartest::RadarFixture {
protected:
    void SetUp() override {
        RadarFixture::SetUp();
        if (HasFatalFailure()) return;
        qvtest::use_offscreen_video();
        std::string error;
        ASSERT_TRUE(platform::video_start(&error)) << error;
        window = platform::create_window("on-foot test", 800, 600, platform::window_style::captioned, false,
                                         qvgl::quiet_procedure, &error);
        ASSERT_NE(window, nullptr) << error;
        device = std::make_unique<GfxD3D>();
        ASSERT_EQ(device->createDevice(nullptr, window), 1) << device->getLastError();
        device->defaultTextureFormat = 21;
        qvgl::pin_driver_libraries();
        gfx = device.get();
        g2d_kinds_reset();
        frame2d_reset();
        scene_host_hooks.screen_width = &gl_screen_w;
        scene_host_hooks.screen_height = &gl_screen_h;
        hud_on_foot_reset();
        person_standins_reset();
        // A solid red icon, a green map, a black scope mask with a clear
        // quarter disc about its lower right corner (the screen's centre).
        solid("zs10ico.tga", 128, 64, 0xFFFF0000u);
        solid("fphudmap.bmp", 128, 128, 0xFF00FF00u);
        for (const char* mask : {"mask01.tga", "mask03.tga", "mask04.tga"}) {
            bitmap* b = solid(mask, 64, 64, 0xFF000000u);
            if (std::strcmp(mask, "mask04.tga") == 0) mask04 = b;
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x)
                    if ((63 - x) * (63 - x) + (63 - y) * (63 - y) < 60 * 60) set_pixel(b, x, y, 0);
        }
        body = &board(66, trooper);
        body->owner_slot = 66;
        qvtest::hold_item(*body, 5, 0, 24, 3);
    }
    void TearDown() override {
        weapon_zoom = 1.0f;
        if (device) {
            g2d_texture_cache_clear();
            g2d_kinds_reset();
            gfx = &rec;
            device.reset();
        }
        bitmap_free_all();
        if (body) item_manager_release(*body);
        weapon_table.clear();
        person_standins_reset();
        hud_on_foot_reset();
        if (window) platform::destroy_window(window);
        RadarFixture::TearDown();
    }
    static bitmap* solid(const char* name, int w, int h, uint32_t argb) {
        bitmap* b = bitmap_new(w, h, name, BITMAP_8888, false);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) set_pixel(b, x, y, argb);
        b->next = bitmap_list;
        bitmap_list = b;
        return b;
    }
    static void set_pixel(bitmap* b, int x, int y, uint32_t argb) {
        uint8_t* p = b->row[size_t(y)] + 4 * x;
        p[0] = uint8_t(argb), p[1] = uint8_t(argb >> 8), p[2] = uint8_t(argb >> 16), p[3] = uint8_t(argb >> 24);
    }
    uint32_t pixel(int x, int y) {
        gpu::device* d = device->getDevice();
        gpu::rect r{x, y, x + 1, y + 1};
        gpu::locked_rect locked;
        if (gpu::failed(d->lock_rect(d->back_buffer(), &r, gpu::LOCK_READONLY, &locked))) return 0xDEADBEEF;
        gpu::surface_desc desc;
        d->describe(d->back_buffer(), &desc);
        const uint32_t p = gpu::pixel_to_argb(desc.format, static_cast<const uint8_t*>(locked.bits));
        d->unlock_rect(d->back_buffer());
        return p;
    }
    static int red(uint32_t p) { return int(p >> 16 & 0xFF); }
    static int green(uint32_t p) { return int(p >> 8 & 0xFF); }
    // A frame on a grey screen.
    template <class Draw>
    void frame(Draw draw) {
        device->beginScene();
        g2d_clear();
        g2d_set_clip(0, 0, 799, 599);
        g2d_fill_rect(0, 0, 799, 599, 0xFF404040u, false);
        draw();
        g2d_untextured_end();
    }

    std::unique_ptr<GfxD3D> device;
    platform::window_handle window = nullptr;
    craft_record* body = nullptr;
    bitmap* mask04 = nullptr;
};

TEST_F(OnFootGl, IconOfTheItemInHandAndTheMap) {
    // The icon has dropped in after 250 ms of frames.
    for (int i = 0; i < 4; ++i) {
        frame([] {
            hud_draw_on_foot_readouts();
            hud_draw_map(w_units(560), h_units(90), w_units(65), h_units(65), 0, 0x80FFC000u);
        });
        if (i < 3) device->endScene();
    }
    EXPECT_EQ(foot_icon.drop_ms, 0);
    // The icon: 16 units right for its fire-mode digit, 80 pixels high.
    const uint32_t icon = pixel(w_units(16) + 60, 599 - 30);
    EXPECT_GT(red(icon), 0xC0) << std::hex << icon;
    EXPECT_LT(green(icon), 0x60) << std::hex << icon;
    // Left of it, below the fire-mode digit, the grey background.
    EXPECT_LT(red(pixel(10, 592)), 0x60) << std::hex << pixel(10, 592);
    // The map image about its centre, tinted.
    const uint32_t map = pixel(w_units(560) + 30, h_units(90) + 30);
    EXPECT_GT(green(map), 0x60) << std::hex << map;
    EXPECT_GT(green(map), red(map) + 0x20) << std::hex << map;
    // Outside the map's square the background.
    EXPECT_LT(green(pixel(w_units(560) - 110, h_units(90) + 30)), 0x60);
    device->endScene();
}

TEST_F(OnFootGl, ScopeMaskAndRing) {
    weapon_zoom = 2.0f;
    frame([] { hud_draw_weapon_zoom(); });
    const uint32_t corner = pixel(5, 5), inside = pixel(400 + 100, 300 + 100);
    EXPECT_LT(red(corner) + green(corner), 0x10) << std::hex << corner;  // masked black
    EXPECT_GT(red(inside), 0x30) << std::hex << inside;                 // the view through it
    // The outer ring of radius 800 x 29 / 100 in the HUD colour, half way
    // between the cross's arms.
    const uint32_t hud = hud_palette_argb(hud_color());
    bool ring = false;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) ring = ring || qvgl::channels_near(pixel(400 + 164 + dx, 300 - 164 + dy), hud, 8);
    EXPECT_TRUE(ring);
    EXPECT_FALSE(qvgl::channels_near(pixel(400 + 150, 300 - 150), hud, 8));
    device->endScene();
}

TEST_F(OnFootGl, VisionModeOneShowsTheDisplaysModeThreeItsMask) {
    body->foot_view_mode = 1;  // the DIE overlay
    body->vision_mode = 1;
    radar_display_on(*body) = nav_display_on(*body) = vdd_display_on(*body) = 0;
    frame([] { hud_draw_vision_overlay(); });
    EXPECT_TRUE(radar_display_on(*body) && nav_display_on(*body) && vdd_display_on(*body));
    EXPECT_LT(red(pixel(5, 5)), 0x10);  // mask03 black in the corner
    const uint32_t mid = pixel(400, 300);  // the radar display over the middle
    EXPECT_NE(mid, 0xFF404040u) << std::hex << mid;
    device->endScene();
    body->vision_mode = 3;
    frame([] { hud_draw_vision_overlay(); });
    EXPECT_LT(red(pixel(5, 5)), 0x10) << std::hex << pixel(5, 5);  // mask04
    EXPECT_GT(red(pixel(430, 330)), 0x30) << std::hex << pixel(430, 330);  // the view, no displays
    device->endScene();
}

// Mode 3 tints its mask with the vertex colour: the stage's second argument
// is taken from it even when an earlier draw left the texture factor there.
TEST_F(OnFootGl, VisionModeThreeTintsItsMaskGreenWhateverTheStageHeld) {
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) set_pixel(mask04, x, y, 0xFFFFFFFFu);
    body->foot_view_mode = 1;
    body->vision_mode = 3;
    gpu::device* d = device->getDevice();
    frame([d] {
        d->set_render_state(gpu::RS_TEXTUREFACTOR, 0xFFFF0000u);
        d->set_texture_stage_state(0, gpu::TSS_COLORARG2, gpu::TA_TFACTOR);
        hud_draw_vision_overlay();
    });
    const uint32_t corner = pixel(5, 5);
    EXPECT_NEAR(red(corner), 0x80, 0x08) << std::hex << corner;
    EXPECT_GT(green(corner), 0xE0) << std::hex << corner;
    device->endScene();
}

}  // namespace
