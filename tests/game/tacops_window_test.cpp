// The tactical map in the single-player game over a real window on the demo
// data: Alt+S opens it over the player's region, a click scripted as the
// window's mouse messages zooms in on the pointer, and Alt+S or F1 return to
// the cockpit.
#include <gtest/gtest.h>

#include <memory>

#include "command/command.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "frontend/frontend.h"
#include "game/game.h"
#include "hud/hud.h"
#include "platform/platform.h"
#include "player/player.h"
#include "render/render.h"
#include "scene/scene.h"
#include "world/world.h"
#include "tests/game/support/demo_folder.h"
#include "tests/game/support/demo_game.h"
#include "tests/support/test_support.h"

namespace {

uint32_t tacops_window_clock_ms = 1000;

class TacopsWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(qvtest::build_demo_folder(dir.path()));
        cwd = std::make_unique<qvtest::ScopedCwd>(dir.path());
        qvtest::start_demo_game();
        if (HasFatalFailure()) return;
        tacops_window_clock_ms = 1000;
        loop_clock = [] { return tacops_window_clock_ms; };
        main_loop_enter();
        platform::input_script_enable(true);
        for (int i = 0; i < 3; ++i) ASSERT_EQ(frame(), 1) << "frame " << i;
        ASSERT_NE(player_craft, nullptr);
        player_craft->speed = 0;
        camera_select_cockpit_view(1);
        ASSERT_EQ(frame(), 1);
    }
    void TearDown() override {
        platform::input_script_pointer(0, 0, 0);
        platform::input_script_enable(false);
        loop_clock = saved_clock;
        qvtest::end_demo_game();
    }
    int frame() {
        tacops_window_clock_ms += 100;
        return main_loop_frame();
    }
    void key(int code) {
        key_inject(code);
        ASSERT_EQ(frame(), 1);
    }
    void pointer(int x, int y, int buttons) {
        platform::input_script_pointer(x, y, buttons);
        ASSERT_EQ(frame(), 1);
    }

    uint32_t (*saved_clock)() = loop_clock;
    qvtest::TempDir dir;
    std::unique_ptr<qvtest::ScopedCwd> cwd;
};

TEST_F(TacopsWindow, AltSOpensTheMapAClickZoomsInAndAltSOrF1ReturnToTheCockpit) {
    const region* home = region_from_handle(player_craft->region);
    ASSERT_NE(home, nullptr);
    const int cockpit = view_mode;
    for (int leave_key : {231, 59}) {
        key(231);
        ASSERT_EQ(view_mode, 32);
        ASSERT_EQ(tacops_region, home);
        const float range = tacops_zoom;
        // Off the middle, where the player's own craft has its label.
        const int x = scene_screen_width() / 4, y = scene_screen_height() / 4;
        pointer(x, y, 0);
        pointer(x, y, 1);
        pointer(x, y, 0);
        EXPECT_EQ(tacops_zoom, range / 2) << leave_key;
        EXPECT_EQ(tacops_view_depth(), 1);
        key(leave_key);
        EXPECT_EQ(tacops_region, nullptr) << leave_key;
        EXPECT_EQ(view_mode, cockpit) << leave_key;
        EXPECT_EQ(tacops_view_depth(), 0);
    }
}

}  // namespace
