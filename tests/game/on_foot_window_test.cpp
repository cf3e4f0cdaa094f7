// The commander on foot in the single-player game over a real window on the
// demo data: the exit key takes him out of the carrier in space as his body,
// the view goes to his eyes and the on-foot HUD draws its map (the amber
// range rings in the top right corner), which the view aboard did not show.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "game/game.h"
#include "platform/platform.h"
#include "scene/scene.h"
#include "tests/game/support/demo_folder.h"
#include "tests/game/support/demo_game.h"
#include "tests/game/support/window_picture.h"
#include "tests/support/test_support.h"
#include "world/world.h"

namespace {

using picture = qvtest::window_picture;
using qvtest::read_picture;

int channel(uint32_t c, int shift) { return int((c >> shift) & 255); }

// The map's rings, white in its image, drawn through the HUD map's amber:
// red lit, green a little below it, next to no blue.
bool map_amber(uint32_t c) {
    const int r = channel(c, 16), g = channel(c, 8), b = channel(c, 0);
    return r >= 60 && g >= r / 2 && g < r && b <= r / 3;
}

// The amber pixels of the map's square (its middle at 560, 90 of the HUD's
// 640 x 480, 65 either side).
int map_pixels(const picture& p) {
    int n = 0;
    for (int y = 25 * p.height / 480; y < 155 * p.height / 480; ++y)
        for (int x = 495 * p.width / 640; x < 625 * p.width / 640; ++x) n += map_amber(p.at(x, y)) ? 1 : 0;
    return n;
}

uint32_t foot_clock_ms = 1000;

class OnFootWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(qvtest::build_demo_folder(dir.path()));
        cwd = std::make_unique<qvtest::ScopedCwd>(dir.path());
        // The configured demo profile: the commander aboard the carrier, who
        // may leave it in space.
        qvtest::start_demo_game(-1, "-n -w1");
        if (HasFatalFailure()) return;
        started = true;
        foot_clock_ms = 1000;
        loop_clock = [] { return foot_clock_ms; };
        main_loop_enter();
        for (int i = 0; i < 3; ++i) ASSERT_EQ(frame(), 1) << "frame " << i;
    }
    void TearDown() override {
        loop_clock = saved_clock;
        if (started) qvtest::end_demo_game();
    }

    int frame() {
        foot_clock_ms += 100;
        return main_loop_frame();
    }
    picture frame_shot() {
        request_screenshot();
        EXPECT_EQ(frame(), 1);
        char name[32];
        std::snprintf(name, sizeof name, "PHOTO%03d.PNG", screenshot_number);
        return read_picture(dir.path() / "SHOTS" / name);
    }

    uint32_t (*saved_clock)() = loop_clock;
    qvtest::TempDir dir;
    std::unique_ptr<qvtest::ScopedCwd> cwd;
    bool started = false;
};

TEST_F(OnFootWindow, TheExitKeyTakesTheCommanderOutOnFootAndTheOnFootHudDrawsItsMap) {
    ASSERT_NE(player_craft, nullptr);
    ASSERT_FALSE(player_craft->is_commander_body());
    dynamic* carrier = player_craft;
    // Stopped, so the body steps out beside a carrier that stays there.
    carrier->speed = 0;
    carrier->velocity = vec3d();
    hud_hidden = 0;
    const picture aboard = frame_shot();
    ASSERT_GT(aboard.width, 0);
    const int map_aboard = map_pixels(aboard);

    // Alt+E, the exit key; the frames run until the game has him on foot.
    key_inject(218);
    for (int i = 0; i < 100 && !player_craft->is_commander_body(); ++i) ASSERT_EQ(frame(), 1) << "frame " << i;
    ASSERT_TRUE(player_craft->is_commander_body()) << "the exit key did not take him out";
    EXPECT_NE(player_craft, carrier);
    EXPECT_EQ(dynamic_resolve(player_craft->home), carrier);
    EXPECT_EQ(view_mode, view_base_foot);
    ASSERT_EQ(frame(), 1);

    const picture on_foot = frame_shot();
    ASSERT_GT(on_foot.width, 0);
    const int map_on_foot = map_pixels(on_foot);
    // The rings (three of them, the outer one twice as thick) light a few
    // hundred pixels of the square at 640 x 480 (thousands at the window's
    // size); aboard there were next to none.
    EXPECT_GT(map_on_foot, 300 * on_foot.width / 640) << "aboard " << map_aboard;
    EXPECT_LT(map_aboard, map_on_foot / 10) << "on foot " << map_on_foot;
}

}  // namespace
