// The navigation display's region map through GfxD3D on Mesa's software
// renderer at 800 x 600, saved as a screenshot and read back: in the
// carrier each navigation contact's dot in its contact colour, shaded by
// its height, where the map put it inside the display, and nothing of the
// map outside the display.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/hud/weapons_fixture.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/test_support.h"

namespace {

int gl_screen_w = 800, gl_screen_h = 600;
int gl_mouse[2] = {120, 520};
int gl_blink_phase = 0;

class NavMapGl : public weaponstest::WeaponsFixture {
protected:
    void SetUp() override {
        WeaponsFixture::SetUp();
        if (HasFatalFailure()) return;
        qvtest::use_offscreen_video();
        std::string error;
        ASSERT_TRUE(platform::video_start(&error)) << error;
        window = platform::create_window("navigation test", 800, 600, platform::window_style::captioned, false,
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
        scene_host_hooks.mouse_x = &gl_mouse[0];
        scene_host_hooks.mouse_y = &gl_mouse[1];
        scene_host_hooks.blink_phase = &gl_blink_phase;
        scene_host_hooks.hud_blink = [] { return 1; };
        hud_nav_reset();
    }
    void TearDown() override {
        hud_nav_reset();
        if (device) {
            g2d_kinds_reset();
            gfx = &rec;
            device.reset();
        }
        if (window) platform::destroy_window(window);
        WeaponsFixture::TearDown();
    }
    static const contact_entry* entry_of(const object_core* o) {
        for (int i = 0; i < contact_count; ++i)
            if (contact_buffer[i].object == o) return &contact_buffer[i];
        return nullptr;
    }

    std::unique_ptr<GfxD3D> device;
    platform::window_handle window = nullptr;
    obj_transform camera;
};

TEST_F(NavMapGl, RegionMapDotsInTheirContactColoursInsideTheDisplay) {
    craft_record& c = command_carrier();
    c.owner_slot = 1;  // powered by its engines here, not by the ship's power plan
    engines_on(c) = 1;
    nav_display_on(c) = 1;
    nav_page(c) = 0;
    set_map_zoom_exp(c, 10);
    // Level, above and below the craft, of three sides; one far off the map.
    dynamic* dots[] = {make(buoy, {-30 * 1024, 0, 25 * 1024}, hostile),
                       make(buoy, {20 * 1024, 15 * 1024, 10 * 1024}, friendly),
                       make(buoy, {40 * 1024, -20 * 1024, -20 * 1024}, neutral)};
    dynamic* far_out = make(buoy, {0, 0, 900 * 1024}, neutral);
    contact_count = -1;
    const int left = w_units(2), top = h_units(344), right = w_units(197), bottom = h_units(477);
    device->beginScene();
    g2d_clear();
    g2d_set_clip(0, 0, 799, 599);
    contacts_clear_screen_positions();
    hud_draw_nav_display(left, top, right, bottom, camera);
    g2d_untextured_end();
    device->endScene();
    qvtest::TempDir dir;
    const std::string path = (dir.path() / "navigation_map.png").string();
    g2d_screenshot(path.c_str());
    const std::string bytes = qvtest::read_file(path);
    gpu::decoded_image image;
    std::string error;
    ASSERT_TRUE(gpu::decode_image(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), image, &error))
        << error;
    ASSERT_EQ(image.width, 800);
    auto pixel = [&](int x, int y) { return image.argb[size_t(y) * 800 + size_t(x)]; };
    for (const dynamic* d : dots) {
        const contact_entry* e = entry_of(d);
        ASSERT_NE(e, nullptr);
        ASSERT_GT(e->screen_x, left);
        ASSERT_LT(e->screen_x, right);
        ASSERT_GT(e->screen_y, top);
        ASSERT_LT(e->screen_y, bottom);
        const map_point m = hud_map_project(d->position, c.position, camera, 10);
        const uint32_t want = hud_map_dot_argb(e->colour, m.shade);
        EXPECT_TRUE(qvgl::channels_near(pixel(e->screen_x, e->screen_y), want, 8))
            << std::hex << pixel(e->screen_x, e->screen_y) << " wanted " << want << std::dec << " colour " << e->colour;
    }
    EXPECT_NE(entry_of(dots[0])->colour, entry_of(dots[1])->colour);  // the sides differ
    EXPECT_EQ(entry_of(far_out)->screen_x, -1);
    // Nothing of the map right of the display or below it.
    int lit = 0;
    for (int y = top; y < 600; y += 2)
        for (int x = right + 2; x < right + 80; x += 2) {
            const uint32_t p = pixel(x, y);
            lit += (p >> 16 & 255) + (p >> 8 & 255) + (p & 255) > 60;
        }
    EXPECT_EQ(lit, 0);
}

}  // namespace
