// The crew radio in the single-player game's 3D view over a real window on
// the demo data: an advisory shows in the strip with its speaker's portrait,
// its voice loads and plays, and after its time it leaves into the player log
// and the commlink's recent texts; without power for communications the
// strip reads MALFUNCTION while the voice still plays and the time runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "command/command.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "game/game.h"
#include "platform/platform.h"
#include "player/player.h"
#include "render/render.h"
#include "scene/scene.h"
#include "world/world.h"
#include "tests/game/support/demo_folder.h"
#include "tests/game/support/demo_game.h"
#include "tests/support/test_support.h"

namespace {

struct shot {
    int width = 0, height = 0;
    std::vector<uint32_t> argb;
    uint32_t at(int x, int y) const { return argb[size_t(y) * size_t(width) + size_t(x)]; }
    int channel(int x, int y, int shift) const { return int(at(x, y) >> shift & 255); }
};

uint32_t radio_clock_ms = 1000;

class RadioWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(qvtest::build_demo_folder(dir.path()));
        cwd = std::make_unique<qvtest::ScopedCwd>(dir.path());
        qvtest::start_demo_game();
        if (HasFatalFailure()) return;
        // 50 ms a frame.
        radio_clock_ms = 1000;
        loop_clock = [] { return radio_clock_ms += 50; };
        main_loop_enter();
        for (int i = 0; i < 3; ++i) ASSERT_EQ(main_loop_frame(), 1) << "frame " << i;
        ASSERT_NE(player_craft, nullptr);
        player_craft->speed = 0;
        radio_messages_free_all();  // the demo's own greetings
    }
    void TearDown() override {
        loop_clock = saved_clock;
        qvtest::end_demo_game();
    }
    shot frame_shot() {
        request_screenshot();
        EXPECT_EQ(main_loop_frame(), 1);
        char name[32];
        std::snprintf(name, sizeof name, "PHOTO%03d.PNG", screenshot_number);
        const std::string bytes = qvtest::read_file(dir.path() / "SHOTS" / name);
        gpu::decoded_image image;
        shot s;
        if (!gpu::decode_image(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), image, nullptr))
            return s;
        s.width = image.width;
        s.height = image.height;
        s.argb = image.argb;
        return s;
    }
    // Pixels of palette colour `index` (within 8 a channel) in the strip.
    static int strip_pixels(const shot& s, int index) {
        const palette_colour& c = base_palette[size_t(index)];
        int n = 0;
        for (int y = 0; y <= h_units(12); ++y)
            for (int x = 0; x < s.width; ++x)
                n += std::abs(s.channel(x, y, 16) - (c.r << 2)) <= 8 && std::abs(s.channel(x, y, 8) - (c.g << 2)) <= 8 &&
                     std::abs(s.channel(x, y, 0) - (c.b << 2)) <= 8;
        return n;
    }
    static bool voice_loaded(const char* name) {
        if (!sound_manager) return false;
        return std::any_of(sound_manager->loaded.begin(), sound_manager->loaded.end(), [&](sndBuffer* b) {
            return b && platform::equal_nocase(b->name, name);
        });
    }
    static std::string player_log() { return platform::read_whole_file(player_log_path(), 1u << 20).value_or(""); }

    uint32_t (*saved_clock)() = loop_clock;
    qvtest::TempDir dir;
    std::unique_ptr<qvtest::ScopedCwd> cwd;
};

TEST_F(RadioWindow, AnAdvisoryShowsWithPortraitAndVoiceThenLeavesIntoTheLogs) {
    const shot before = frame_shot();
    ASSERT_GT(before.width, 0);
    radio_message_post(0, "HULL BREACH ON DECK TWO", "ZRV83ICM", nullptr, 500, 15, 0);
    for (int i = 0; i < 5; ++i) ASSERT_EQ(main_loop_frame(), 1);
    const shot shown = frame_shot();
    // The text in the strip; the ship's computer in portrait box 0 (its
    // uniform, at (32, 48) of the picture, is cyan).
    EXPECT_GT(strip_pixels(shown, 15), strip_pixels(before, 15) + 30);
    const int px = w_units(1) + w_units(58) / 2, py = h_units(40) + h_units(58) * 48 / 64;
    EXPECT_GT(shown.channel(px, py, 0), shown.channel(px, py, 16) + 80);
    EXPECT_GT(shown.channel(px, py, 8), shown.channel(px, py, 16) + 60);
    EXPECT_TRUE(voice_loaded("ZRV83ICM.WAV"));
    // (500 + 125) x 6 ms on screen, then six frames off it.
    for (int i = 0; i < 90 && (radio_recent.empty() || radio_recent.back() != "HULL BREACH ON DECK TWO"); ++i)
        ASSERT_EQ(main_loop_frame(), 1);
    ASSERT_FALSE(radio_recent.empty());
    EXPECT_EQ(radio_recent.back(), "HULL BREACH ON DECK TWO");
    EXPECT_NE(player_log().find("HULL BREACH ON DECK TWO"), std::string::npos);
}

TEST_F(RadioWindow, WithoutPowerTheStripReadsMalfunctionWhileTheVoiceGoesOn) {
    craft_record* carrier = craft_record_at(0);
    ASSERT_NE(carrier, nullptr);
    carrier->reactor_on = 0;
    const shot quiet = frame_shot();
    radio_message_post(0, "REACTOR OFF LINE", "ZRV82ONO.WAV", nullptr, 500, 15, 0);
    for (int i = 0; i < 5; ++i) ASSERT_EQ(main_loop_frame(), 1);
    const shot shown = frame_shot();
    // MALFUNCTION in palette colour 4, the message's own text not shown.
    EXPECT_GT(strip_pixels(quiet, 4), 30);
    EXPECT_LT(strip_pixels(shown, 15), strip_pixels(quiet, 15) + 10);
    EXPECT_TRUE(voice_loaded("ZRV82ONO.WAV"));
    // Its time runs out all the same (the ship may have more to say after it).
    auto retired = [] { return std::find(radio_recent.begin(), radio_recent.end(), "REACTOR OFF LINE") != radio_recent.end(); };
    for (int i = 0; i < 90 && !retired(); ++i) ASSERT_EQ(main_loop_frame(), 1);
    EXPECT_TRUE(retired());
}

}  // namespace
