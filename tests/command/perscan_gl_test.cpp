// The personnel scanner drawn through GfxD3D on Mesa's software renderer at
// 800 x 600 over the demo crew with the demo portraits, read back and saved
// as a screenshot: the orange frames and titles, the marines running on
// into the second column under their (MORE) title, the section pictures,
// a hovered marine's portrait and the EXIT box.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "command/command.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "player/player.h"
#include "render/render.h"
#include "scene/scene.h"
#include "tests/support/demo_game_fixture.h"
#include "tests/support/demo_tables.h"
#include "tests/support/demo_working.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/test_support.h"
#include "world/world.h"

namespace {

using qvgl::channels_near;

int scan_w = 800, scan_h = 600;
int pointer_x = -1, pointer_y = -1, pointer_buttons = 0;
constexpr uint32_t orange = 0xFFFFC000u;

class PerscanGl : public qvtest::DemoGameFixture<qvgl::DeviceFixture> {
protected:
    void SetUp() override {
        qvgl::DeviceFixture::SetUp();
        if (HasFatalFailure()) return;
        start_demo_game();
        if (HasFatalFailure()) return;
        in_game = 1;

        saved = ::gfx;
        ::gfx = gfx.get();
        g2d_kinds_reset();
        frame2d_reset();
        scene_host_hooks = {};
        scene_host_hooks.screen_width = &scan_w;
        scene_host_hooks.screen_height = &scan_h;
        scene_host_hooks.mouse_x = &pointer_x;
        scene_host_hooks.mouse_y = &pointer_y;
        scene_host_hooks.mouse_buttons = &pointer_buttons;
        palette_load(0);
        pushed = true;
        resfs_archive_defs.push_back(
            {"portraits", {{(qvtest::demo_working() / "reslib2").string() + "/", false, {"*"}}}});
        gfx->textureSetB = resfs_open("portraits");
        ASSERT_GT(gfx->textureSetB, 0);
        perscan_init_sections();
        perscan_shown = 1;
    }
    void TearDown() override {
        perscan_init_sections();
        perscan_shown = 0;
        if (::gfx == gfx.get()) {
            g2d_fonts_shutdown();
            g2d_texture_cache_clear();
            g2d_current_material = nullptr;
            g2d_alpha_bitmap = nullptr;
            bitmap_free_all();
            if (gfx->textureSetB > 0) resfs_close_set(gfx->textureSetB);
            g2d_kinds_reset();
            ::gfx = saved;
        }
        if (pushed) resfs_archive_defs.pop_back();
        frame2d_reset();
        scene_host_hooks = {};
        end_demo_game();
        craft_records_free_targets();
        craft_records_static_tear_down();
        qvtest::demo_tables_reset();
        program_mode_reset();
        qvgl::DeviceFixture::TearDown();
    }
    void frame(int x, int y) {
        pointer_x = x;
        pointer_y = y;
        gfx->beginScene();
        g2d_clear();
        g2d_untextured_begin();
        perscan_draw();
        g2d_untextured_end();
        gfx->endScene();
    }
    // Something other than black in a rectangle.
    bool lit(int x1, int y1, int x2, int y2) {
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x)
                if ((backPixel(x, y) & 0xFFFFFF) != 0) return true;
        return false;
    }
    // The centre of the picture square of a strip.
    static void picture_centre(const int32_t* r, int& x, int& y) {
        const int height = r[3] - r[1], band = w_units(60), side = std::min(band, height);
        x = r[0] + (band - side) / 2 + side / 2;
        y = r[1] + (height - side) / 2 + side * 48 / 64;  // the uniform's shoulders
    }

    Gfx* saved = nullptr;
    bool pushed = false;
};

TEST_F(PerscanGl, TheDemoCrewFillsTwoColumnsWithFramesPicturesAndExit) {
    perscan_open();
    frame(-1, -1);
    const int T = h_units(12);
    const perscan_section& officers = perscan_sections[perscan_officers];
    const perscan_section& marines = perscan_sections[perscan_marines];
    ASSERT_EQ(marines.strip_count, 2);
    // Orange frames: the first title line, the marines' second strip at the
    // top of the next column, the EXIT box.
    EXPECT_TRUE(channels_near(backPixel(officers.title_rect[0] + 200, officers.title_rect[1]), orange, 8));
    EXPECT_TRUE(channels_near(backPixel(marines.strip[1][0] + 200, 4), orange, 8));
    EXPECT_TRUE(channels_near(backPixel(marines.strip[1][0], 40), orange, 8));
    EXPECT_TRUE(channels_near(backPixel(20, scan_h - T - 1), orange, 8));
    EXPECT_EQ(marines.strip[1][0], 4 + w_units(320));
    // The titles' texts: "OFFICERS (9)" and the repeated "MARINES (40) (MORE)".
    EXPECT_TRUE(lit(officers.title_rect[0] + 5, officers.title_rect[1] + 2, officers.title_rect[0] + 60,
                    officers.title_rect[3] - 2));
    EXPECT_TRUE(lit(marines.strip[1][0] + 5, 6, marines.strip[1][0] + 200, 4 + T - 2));
    // The EXIT text inside its box.
    EXPECT_TRUE(lit(10, scan_h - T + 1, w_units(61) - 4, scan_h - 3));
    // The medics' picture is the radio's MEDIC.BMP (white uniform).
    int px = 0, py = 0;
    picture_centre(perscan_sections[perscan_medics].strip[0], px, py);
    EXPECT_TRUE(channels_near(backPixel(px, py), 0xFFE6E6E6u, 6));
    picture_centre(perscan_sections[perscan_system_engineers].strip[0], px, py);
    EXPECT_TRUE(channels_near(backPixel(px, py), 0xFFD29628u, 6));
    // No picture in the marines' strip until a marine is hovered; then his
    // corps' portrait in both of its strips.
    picture_centre(marines.strip[0], px, py);
    EXPECT_FALSE(channels_near(backPixel(px, py), 0xFF5A6E3Cu, 6));
    const int row_y = marines.strip[0][1] + T + 9 * 2 + 4;
    frame(marines.strip[0][0] + 20, row_y);
    ASSERT_EQ(marines.selected_id, 79);
    ASSERT_NE(marines.picture, nullptr);
    picture_centre(marines.strip[0], px, py);
    const uint32_t portrait = backPixel(px, py);
    EXPECT_NE(portrait & 0xFFFFFF, 0u);
    int qx = 0, qy = 0;
    picture_centre(marines.strip[1], qx, qy);
    EXPECT_TRUE(channels_near(backPixel(qx, qy), portrait, 6));

    // The frame as a screenshot file.
    qvtest::TempDir shots;
    const std::string path = (shots.path() / "perscan.png").string();
    g2d_screenshot(path.c_str());
    const std::string bytes = qvtest::read_file(path);
    gpu::decoded_image image;
    std::string error;
    ASSERT_TRUE(gpu::decode_image(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), image, &error))
        << error;
    ASSERT_EQ(image.width, scan_w);
    ASSERT_EQ(image.height, scan_h);
    EXPECT_TRUE(channels_near(image.argb[size_t(4 * scan_w + marines.strip[1][0] + 200)], orange, 8));
    EXPECT_TRUE(channels_near(image.argb[size_t(qy * scan_w + qx)], portrait, 6));
}

}  // namespace
