// The radio strip and a crew portrait panel drawn through GfxD3D on Mesa's
// software renderer at 800 x 600 with the demo portraits, read back and saved
// as a screenshot: a waiting prompt and two officers' messages on their lines,
// each speaker's portrait in its box; then a pilot's panel with its portrait,
// gauges and name.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "command/command.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "hud/hud.h"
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

int strip_w = 800, strip_h = 600;
dynamic* strip_player = nullptr;

class RadioGl : public qvtest::DemoGameFixture<qvgl::DeviceFixture> {
protected:
    void SetUp() override {
        qvgl::DeviceFixture::SetUp();
        if (HasFatalFailure()) return;
        start_demo_game();
        if (HasFatalFailure()) return;
        craft_records[0].kind_carrier = 1;
        strip_player = &craft_records[0];
        dynamics_import.player_craft = [] { return strip_player; };
        in_game = 1;
        radio_messages_reset();
        radio_hooks = {};
        comm_delay = 5;
        comm_lines = comm_icons = 8;

        saved = ::gfx;
        ::gfx = gfx.get();
        g2d_kinds_reset();
        frame2d_reset();
        scene_host_hooks = {};
        scene_host_hooks.screen_width = &strip_w;
        scene_host_hooks.screen_height = &strip_h;
        palette_load(0);
        pushed = true;
        resfs_archive_defs.push_back(
            {"portraits", {{(qvtest::demo_working() / "reslib2").string() + "/", false, {"*"}}}});
        gfx->textureSetB = resfs_open("portraits");
        ASSERT_GT(gfx->textureSetB, 0);
    }
    void TearDown() override {
        radio_messages_reset();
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
        dynamics_import.player_craft = nullptr;
        strip_player = nullptr;
        end_demo_game();
        craft_records_free_targets();
        craft_records_static_tear_down();
        qvtest::demo_tables_reset();
        program_mode_reset();
        qvgl::DeviceFixture::TearDown();
    }
    void on_station(int slot) {
        PERSON_CLASS* p = state->person(slot);
        p->state = int16_t(p->state | person_active);
        p->duty = duty_code::on_station;
        p->gagged = 0;
    }
    // The brightest pixel of a rectangle.
    uint32_t brightest(int x1, int y1, int x2, int y2) {
        uint32_t best = 0;
        int best_sum = -1;
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x) {
                const uint32_t p = backPixel(x, y);
                const int sum = int(p >> 16 & 255) + int(p >> 8 & 255) + int(p & 255);
                if (sum > best_sum) best_sum = sum, best = p;
            }
        return best;
    }
    // A portrait's colour as drawn on its box (the dark translucent fill
    // shows through).
    static uint32_t on_box(uint32_t c) { return c + (16 * 0xB0 / 255 << 16) + (16 * 0xB0 / 255 << 8) + 24 * 0xB0 / 255; }
    // The uniform's colour in the portrait box at 640-units offset `offset`:
    // the shoulders at (32, 48) of the 64 x 64 picture.
    uint32_t uniform_at(int offset) {
        const int x0 = w_units(offset + 1), x1 = x0 + w_units(58);
        const int y0 = h_units(40), y1 = y0 + h_units(58);
        return backPixel(x0 + (x1 - x0) * 32 / 64, y0 + (y1 - y0) * 48 / 64);
    }
    void frame(const std::function<void()>& draw) {
        gfx->beginScene();
        g2d_clear();
        g2d_set_clip(0, 0, strip_w - 1, strip_h - 1);
        draw();
        gfx->endScene();
    }

    Gfx* saved = nullptr;
    bool pushed = false;
};

TEST_F(RadioGl, TheStripShowsAPromptTwoMessagesAndTheirSpeakersPortraits) {
    on_station(3);
    on_station(5);
    radio_message_post(0, "ABANDON SHIP? Y/N", nullptr, nullptr, 0, 15, 5);
    radio_message_post(3, "MEDICAL BAY READY", nullptr, nullptr, 1000, 15, 0);
    radio_message_post(5, "CHANNEL OPEN", nullptr, nullptr, 1000, 15, 0);
    // A panel tall enough for three lines about its middle (each line is
    // clipped to the panel).
    const int x1 = strip_w - 1, y1 = h_units(72);
    for (int i = 0; i < 6; ++i) frame([&] { radio_messages_draw(0, x1, 0, y1); });
    ASSERT_EQ(radio_prompt, 5);
    // Every speaker's portrait in the box its message holds: the ship's
    // computer, the medical officer, the communications officer.
    struct speaker {
        int channel;
        uint32_t uniform;
    };
    for (const speaker& s : {speaker{0, 0xFF28A0C8u}, speaker{3, 0xFFDCDCE6u}, speaker{5, 0xFFB4B43Cu}}) {
        const radio_message* m = radio_current[size_t(s.channel)];
        ASSERT_NE(m, nullptr) << s.channel;
        ASSERT_GE(m->icon_slot, 0);
        ASSERT_LT(m->icon_slot, comm_icons);
        EXPECT_TRUE(channels_near(uniform_at(63 * m->icon_slot), on_box(s.uniform), 4)) << s.channel;
        // Its text on its line: something bright in the line's band.
        const int o = h_units(12 * m->line_slot), cy = y1 / 2 + o;
        const uint32_t ink = brightest(250, cy - 4, 550, cy + 4);
        EXPECT_GT(int(ink >> 16 & 255) + int(ink >> 8 & 255) + int(ink & 255), 3 * 0x80) << s.channel;
    }
    // A box nobody holds stays as the scene left it.
    EXPECT_TRUE(channels_near(uniform_at(63 * 5), 0xFF000000u, 4));
    // The strip as a screenshot file.
    qvtest::TempDir shots;
    const std::string path = (shots.path() / "radio.png").string();
    g2d_screenshot(path.c_str());
    const std::string bytes = qvtest::read_file(path);
    gpu::decoded_image image;
    std::string error;
    ASSERT_TRUE(gpu::decode_image(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), image, &error))
        << error;
    ASSERT_EQ(image.width, strip_w);
    const radio_message* officer = radio_current[3];
    const int ux = w_units(63 * officer->icon_slot + 1) + w_units(58) / 2, uy = h_units(40) + h_units(58) * 48 / 64;
    EXPECT_TRUE(channels_near(image.argb[size_t(uy * strip_w + ux)], on_box(0xFFDCDCE6u), 4));
}

TEST_F(RadioGl, APilotsPanelShowsHisPortraitGaugesAndName) {
    PERSON_CLASS* pilot = state->person(9);
    pilot->state = int16_t(pilot->state | person_active);
    pilot->health = 80;
    pilot->fatigue = 10;
    const int x = 0, y = h_units(100);
    frame([&] {
        crew_portrait_draw(9, 1, 0, x, y, 64, 12, crew_panel_portrait | crew_panel_name, 15);
        radio_messages_draw(0, strip_w - 1, 0, h_units(12));  // its boxes keep away this frame
    });
    EXPECT_TRUE(crew_panel_drawn == false);  // the strip's draw ends the frame's panel
    // Scorpion's portrait in box 0.
    EXPECT_TRUE(channels_near(uniform_at(0), on_box(0xFFAA8232u), 4));
    // The health gauge (the sixth line from the bottom, over kills,
    // missions, the two ratings and fatigue) is lit in the ramp's green at
    // 80 %.
    const int h = h_units(12), lx = w_units(60) + x, gx = lx + h_units(20), gright = gx + w_units(64);
    const int health_y = h_units(98) + y - 6 * h;
    const uint32_t lit = brightest(gx, health_y, gright, health_y + h - 2);
    EXPECT_GT(lit >> 8 & 255, 0x80u);
    // The name under the portrait.
    const uint32_t name = brightest(w_units(1), h_units(99) + y, w_units(1) + 60, h_units(99) + y + 8);
    EXPECT_GT(int(name >> 16 & 255) + int(name >> 8 & 255) + int(name & 255), 3 * 0x80);
}

}  // namespace
