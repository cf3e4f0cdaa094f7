// The kit on the OpenGL device with the demo art: keyed buttons drawn 1:1,
// a masked panel, the hover frame and the screen menu's strip with its
// highlighted item, read back from the frame.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "core/core.h"
#include "frontend/frontend.h"
#include "player/player.h"
#include "scene/scene.h"
#include "tests/frontend/kit_gl_fixture.h"

TEST_F(KitGl, PlainAndKeyedLoadsOfOneFileStayApart) {
    fe_bitmap plain, keyed;
    plain.load("RESLIB1A", "srb01.bmp");
    keyed.load_keyed("RESLIB1A", "srb01.bmp");
    EXPECT_NE(plain.texture, keyed.texture);
    // The keyed load's release of its own plain load leaves the first record's texture.
    EXPECT_EQ(gfx->getTextureWidth(plain.texture), 80);
    EXPECT_EQ(gfx->getTextureWidth(keyed.texture), 80);
    plain.release();
    keyed.release();
}

TEST_F(KitGl, KeyedButtonIsDrawnOneToOne) {
    fe_bitmap yes;
    yes.load_keyed("RESLIB1A", "srb01.bmp");
    yes.blit(100, 50, true);
    EXPECT_TRUE(qvgl::channels_near(backPixel(50, 100), gl_ground, 0));  // a keyed corner
    EXPECT_TRUE(qvgl::channels_near(backPixel(51, 101), 0xff7acc9a, 0));  // the bevel's lit edge
    EXPECT_TRUE(qvgl::channels_near(backPixel(55, 124), 0xff1c3c2c, 0));  // the face
    EXPECT_TRUE(qvgl::channels_near(backPixel(130, 100), gl_ground, 0));  // one past the width
    yes.release();
}

TEST_F(KitGl, MaskedPanelShowsTheBackgroundWhereItsAlphaIsZero) {
    // A texture the device can sample (a plain surface, as `create` makes,
    // cannot be drawn from).
    fe_bitmap panel;
    panel.height = 16, panel.width = 32;
    panel.texture = gfx->createTexture(32, 16, nullptr, 21, GFX_TEX_NO_MIPMAPS);
    std::vector<uint32_t> texels(32 * 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) texels[size_t(y * 32 + x)] = x < 16 ? 0x00ff0000u : 0xff00ff00u;
    writeTexture(panel.texture, texels);
    panel.blit_part_masked(0, 0, 16, 32, 200, 300);
    gfx->flushStates();
    EXPECT_TRUE(qvgl::channels_near(backPixel(305, 205), gl_ground, 0));
    EXPECT_TRUE(qvgl::channels_near(backPixel(320, 205), 0xff00ff00u, 0));
    EXPECT_TRUE(qvgl::channels_near(backPixel(331, 215), 0xff00ff00u, 0));
    EXPECT_TRUE(qvgl::channels_near(backPixel(332, 215), gl_ground, 0));
    panel.release();
}

TEST_F(KitGl, HoverFrameBrightensItsSpot) {
    fe_bitmap no;
    no.load_keyed("RESLIB1A", "srb11.bmp");
    fe_bitmap_button(&no, 300, 200, 1, -1, nullptr);
    const uint32_t before = backPixel(210, 310);
    gl_mouse_x = 210, gl_mouse_y = 310;
    fe_run_loop(fe_loop_one_pass);
    gfx->flushStates();
    const uint32_t after = backPixel(210, 310);
    for (int shift : {16, 8}) EXPECT_GT(int(after >> shift & 255), int(before >> shift & 255)) << shift;
    no.release();
}

TEST_F(KitGl, StripShowsItsHighlightedItem) {
    fe_bitmap pair[2];
    pair[0].load_keyed("RESLIB1A", "imenu0.bmp");
    pair[1].load_keyed("RESLIB1A", "imenu1.bmp");
    // The mouse on item 2; each present reads a pixel of its band and of item 0's.
    gl_mouse_x = 470, gl_mouse_y = 50 + 11 + 19 * 2 + 9;
    static KitGl* self = nullptr;
    self = this;
    gl_read_pixel = [](int x, int y) { return self->pixel(x, y); };
    gl_band_pixels.clear();
    scene_host_hooks.present_frame = [] {
        gl_band_pixels.push_back(gl_read_pixel(468, 50 + 11 + 19 * 2 + 3));
        gl_band_pixels.push_back(gl_read_pixel(468, 50 + 11 + 3));
    };
    // Click once the strip is open, let go after.
    fe_host.pump_and_tick = [] {
        ++gl_pumps;
        if (gl_band_pixels.size() >= 2 * 400) gl_buttons = gl_buttons ? 0 : 1;
    };
    int tick = 0;
    static int* clock = nullptr;
    clock = &tick;
    fe_host.clock_ms = [] { return uint32_t(*clock += 1); };
    EXPECT_EQ(fe_popup_strip(pair, 50, 466, 8, 11, 19, 20, 466, 50 + pair[0].height, 620), 2);
    ASSERT_GE(gl_band_pixels.size(), 4u);
    const uint32_t lit = gl_band_pixels[gl_band_pixels.size() - 2], plain = gl_band_pixels.back();
    EXPECT_GT(int(lit >> 16 & 255) + int(lit >> 8 & 255) + int(lit & 255),
              int(plain >> 16 & 255) + int(plain >> 8 & 255) + int(plain & 255) + 30);
    // Closed again: the grabbed screen is back.
    EXPECT_TRUE(qvgl::channels_near(backPixel(470, 80), gl_ground, 2));
    pair[0].release();
    pair[1].release();
}

TEST_F(KitGl, ScreenshotKeyHeldOverManyPassesSavesOnePicture) {
    qvtest::TempDir dir;
    qvtest::ScopedCwd cwd(dir.path());
    std::vector<uint8_t> gamer_bytes(sizeof(GAMER_CLASS));
    gamer = reinterpret_cast<GAMER_CLASS*>(gamer_bytes.data());
    platform::input_script_enable(true);
    ASSERT_TRUE(config.openDevices(nullptr, platform::input_interface_create()));
    config.key_map[34][modifier_column(false, true, false)] = 10;  // Ctrl+G
    platform::input_script_key(29, true);
    platform::input_script_key(34, true);
    // Let go after many pumps.
    fe_host.pump_and_tick = [] {
        if (++gl_pumps == 60) platform::input_script_key(34, false), platform::input_script_key(29, false);
    };
    gl_mouse_x = gl_mouse_y = 5;
    for (int pass = 0; pass < 80; ++pass) fe_run_loop(fe_loop_one_pass);
    EXPECT_GE(gl_pumps, 60);
    int pictures = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path() / "SHOTS")) pictures += e.is_regular_file();
    EXPECT_EQ(pictures, 1);
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.path() / "SHOTS" / "PHOTO000.png"));
    config.key_map[34][modifier_column(false, true, false)] = 0;
    config.closeDevices();
    platform::input_script_enable(false);
    gamer = nullptr;
}

TEST_F(KitGl, ExitDialogOverTheScreenAndItsYesButton) {
    fe_load_background(fe_default_background(), nullptr);
    // The player waits a few passes, then clicks yes.
    fe_host.pump_and_tick = [] {
        if (++gl_pumps > 6) gl_mouse_x = 200, gl_mouse_y = 270, gl_buttons = 1;
    };
    EXPECT_TRUE(fe_exit_dialog());
    gfx->flushStates();
    // The dialog centred: its lit edge and its face over the background.
    const uint32_t lit_edge = backPixel(121, 161);
    const uint32_t face = backPixel(320, 200);
    EXPECT_TRUE(qvgl::channels_near(lit_edge, 0xff7aaacc, 0)) << std::hex << lit_edge;
    EXPECT_FALSE(qvgl::channels_near(face, gl_ground, 8)) << std::hex << face;
    EXPECT_EQ(fe_layers[1], nullptr);
    fe_background.release();
}
