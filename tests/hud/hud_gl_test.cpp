// The carrier's HUD drawn through GfxD3D on Mesa's software renderer with
// the demo icon sheet, read back and saved as a screenshot: the three
// display frames with the last chosen one bright, and the mode and page
// buttons tinted lit or unlit.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "command/command.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "hud/hud.h"
#include "render/render.h"
#include "scene/scene.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/test_support.h"
#include "world/world.h"

namespace fs = std::filesystem;

namespace {

using qvgl::channels_near;
constexpr uint32_t kBright = 0xFFFFA92Au, kDim = 0xFFA06A1Au;

int screen_w = 800, screen_h = 600;
dynamic* player = nullptr;

int sx(int v) { return v * 800 / 640; }
int sy(int v) { return v * 600 / 480; }

// The demo data set, built once for the program.
const fs::path& demo_working() {
    static qvtest::TempDir dir;
    static bool built = false;
    if (!built) {
        built = true;
        int rc = platform::wait_process(platform::start_process(
            {QV_BINARY_DIR "/tools/databuild/qvdatabuild", QV_SOURCE_DIR "/data", (dir.path() / "work").string()}));
        EXPECT_EQ(rc, 0);
    }
    static const fs::path work = dir.path() / "work";
    return work;
}

class HudGl : public qvgl::DeviceFixture {
protected:
    void SetUp() override {
        qvgl::DeviceFixture::SetUp();
        if (HasFatalFailure()) return;
        resfs_archive_defs.push_back({"hudart", {{(demo_working() / "reslib3").string() + "/", false, {"*"}}}});
        gfx->textureSetB = resfs_open("hudart");
        ASSERT_GT(gfx->textureSetB, 0);
        ASSERT_EQ(craft_records_static_build(), 0);
        for (int i = 0; i < craft_record_count; ++i) craft_record_setup(i);
        dynamics_import.player_craft = [] { return player; };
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
            g2d_alpha_bitmap = nullptr;
            g2d_kinds_reset();
            bitmap_free_all();
            resfs_close_set(gfx->textureSetB);
            resfs_archive_defs.pop_back();
            ::gfx = saved;
        }
        frame2d_reset();
        scene_host_hooks = {};
        dynamics_import.player_craft = nullptr;
        player = nullptr;
        hud_view_rect = {};
        craft_records_free_targets();
        craft_records_static_tear_down();
        qvgl::DeviceFixture::TearDown();
    }
    uint32_t at(int x, int y) { return backPixel(sx(x), sy(y)); }
    // The brightest pixel of a button's rectangle (its label; edges are filtered).
    uint32_t label(int x1, int y1, int x2, int y2) {
        uint32_t best = 0;
        int best_sum = -1;
        for (int y = sy(y1); y <= sy(y2); ++y)
            for (int x = sx(x1); x <= sx(x2); ++x) {
                const uint32_t p = backPixel(x, y);
                const int sum = int(p >> 16 & 255) + int(p >> 8 & 255) + int(p & 255);
                if (sum > best_sum) best_sum = sum, best = p;
            }
        return best;
    }
    Gfx* saved = nullptr;
};

TEST_F(HudGl, CarrierHudWithItsFramesAndButtons) {
    craft_record& carrier = *craft_record_at(0);
    for (uint8_t& t : carrier.display_toggles) t = 1;
    player = &carrier;
    active_display(carrier) = 1;    // the navigation display chosen last
    radar_target_mode(carrier) = 2;  // space
    nav_page(carrier) = 0;
    vdd_page(carrier) = 7;
    hud_draw(camera_frame, nullptr);
    // The frames: navigation bright, the others dim.
    EXPECT_TRUE(channels_near(at(100, 344), kBright));
    EXPECT_TRUE(channels_near(at(300, 344), kDim));
    EXPECT_TRUE(channels_near(at(540, 344), kDim));
    // A lit button's label is yellow, an unlit one's blue.
    const uint32_t space = label(201, 351, 220, 361), air = label(201, 363, 220, 375);
    EXPECT_GT(space >> 16 & 255, 0x80u);
    EXPECT_LT(space & 255, 0x80u);
    EXPECT_GT(air & 255, 0x80u);
    EXPECT_LT(air >> 16 & 255, 0x80u);
    const uint32_t mask = label(423, 450, 442, 464), system = label(423, 352, 442, 364);
    EXPECT_GT(mask >> 16 & 255, 0x80u);
    EXPECT_GT(system & 255, 0x80u);
    // The frame as a screenshot file.
    qvtest::TempDir dir;
    const std::string path = (dir.path() / "hud.png").string();
    g2d_screenshot(path.c_str());
    const std::string bytes = qvtest::read_file(path);
    gpu::decoded_image image;
    std::string error;
    ASSERT_TRUE(gpu::decode_image(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), image, &error))
        << error;
    ASSERT_EQ(image.width, 800);
    EXPECT_TRUE(channels_near(image.argb[size_t(sy(344) * 800 + sx(100))], kBright));
    EXPECT_TRUE(channels_near(image.argb[size_t(sy(344) * 800 + sx(300))], kDim));
}

}  // namespace
