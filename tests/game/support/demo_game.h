#pragma once
// A game program that a test runs in its own process: the single-player
// program's start on the demo data, and its end, where the world, the
// orderly shutdown and the window go and every module's state goes back to
// its start for the next test.
#include <gtest/gtest.h>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "frontend/frontend.h"
#include "game/game.h"
#include "platform/platform.h"
#include "player/player.h"
#include "tests/support/test_support.h"
#include "world/world.h"

namespace qvtest {

// The single-player program's globals (as programs/qvrn.cpp sets them up).
inline const static_setup_step demo_game_setup_steps[] = {
    sqrt_table_setup_step,
    {"craft records", craft_records_static_build, craft_records_static_tear_down},
    {"waypoint sets", waypoints_static_build, waypoints_static_tear_down},
    resource_sets_setup_step,
    config_setup_step,
};

// Every window test of a run shares one X display, and a window another
// test opens takes the focus from this one: the game would then read the
// keys as up and the front end the pointer as (0, 0), and a scripted key or
// click would be lost. A test's input is its script, so the focus does not
// count. Called after game_start_up, which installs the hooks.
inline void ignore_window_focus() {
    input_hooks.window_focused = nullptr;
    input_hooks.window_inactive = nullptr;
    fe_host.window_active = nullptr;
}

// `qvrn -n -w1 -d2` (or the command line `words`) up to its first 3D-view
// frame, in the working folder (the demo folder the test made): set-up,
// shell, window, the profile (`profile` of the folder's profiles, -1 the
// configured one).
inline void start_demo_game(int profile = -1, const char* words = "-n -w1 -d2") {
    object_record_layout = record_layout::single_player;
    ASSERT_EQ(static_setup_run(demo_game_setup_steps), 0);
    shell_reset();
    log_reset();
    startup_reset();
    process_exit = [](int) {};
    program_hooks_install(false);
    ASSERT_EQ(resfs_parse_setup(), 0);
    parse_command_line(qvrn_command_line, words);
    ASSERT_EQ(create_main_window(1), 0);
    game_start_up();
    ignore_window_focus();
    ASSERT_NE(gamer, nullptr);
    if (profile >= 0) config.setPlayerProfile(profile);
    ASSERT_EQ(gamer_load_profile(), 0);
    active_screen = return_screen = screen_3d_view;
}

inline void end_demo_game() {
    pin_gl_driver_libraries();
    world_flush();
    game_shutdown();
    startup_reset();
    platform::destroy_window(main_window);
    // Destroying the window posted the quit that ends the program; the next
    // test in this process starts a program of its own.
    platform::clear_message_queue();
    shell_reset();
    log_reset();
    static_teardown();
}

}  // namespace qvtest
