// The single-player game over a real window on the demo data: start-up, the
// main menu, Escape, the orderly shutdown; and a run from the menu into the
// 3D view, through a computer screen and the options and back, left with Alt+Q
// and Y.
#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "frontend/frontend.h"
#include "game/game.h"
#include "platform/platform.h"
#include "player/player.h"
#include "render/render.h"
#include "world/world.h"
#include "tests/game/support/demo_folder.h"
#include "tests/support/test_support.h"

namespace {

std::vector<int> exits;

// Presses Escape on the main window every 50 ms until stopped, as a player
// would: presses during start-up are emptied by keyboard_open, and the menu
// reads a later one. SDL_PushEvent may be called from any thread.
class escape_presser {
public:
    explicit escape_presser(uint32_t window_id)
        : thread_([this, window_id] {
              while (!stop_) {
                  for (bool down : {true, false}) {
                      SDL_Event e{};
                      e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
                      e.key.windowID = window_id;
                      e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
                      e.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
                      e.key.keysym.sym = SDLK_ESCAPE;
                      SDL_PushEvent(&e);
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(50));
              }
          }) {}
    ~escape_presser() {
        stop_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST(MenuWindow, EscapeQuitsWithOneShutdownAndWritesNoSaveGame) {
    qvtest::TempDir dir;
    ASSERT_TRUE(qvtest::build_demo_folder(dir.path()));
    qvtest::ScopedCwd cwd(dir.path());
    const std::string profile = qvtest::read_file(dir.path() / "save" / "player0.sgd");
    ASSERT_FALSE(profile.empty());
    shell_reset();
    log_reset();
    startup_reset();
    exits.clear();
    process_exit = [](int code) { exits.push_back(code); };
    ASSERT_EQ(resfs_parse_setup(), 0);
    parse_command_line(qvrn_command_line, "-n -w1 -d2");
    ASSERT_EQ(create_main_window(1), 0);
    {
        escape_presser presser(SDL_GetWindowID(static_cast<SDL_Window*>(platform::native_window(main_window))));
        game_main();
    }
    qvtest::pin_gl_driver_libraries();
    EXPECT_TRUE(exits.empty());
    // The single-player game draws through the OpenGL device.
    auto* device = dynamic_cast<GfxD3D*>(gfx);
    ASSERT_NE(device, nullptr);
    EXPECT_NE(device->getDevice(), nullptr);
    std::string log = qvtest::read_file(dir.path() / "qvdebug.log");
    EXPECT_NE(log.find("init() completed\n"), std::string::npos) << log;
    size_t first = log.find("-- Game shutting down --\n");
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find("-- Game shutting down --", first + 1), std::string::npos);
    game_shutdown();  // a second call writes nothing more
    EXPECT_EQ(qvtest::read_file(dir.path() / "qvdebug.log"), log);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "save" / "player.sav"));
    // The demo folder's profile 0 was loaded (a failed load logs "Loaded
    // player 0, status is ...") and, quitting from the menu, is left as the
    // build wrote it.
    EXPECT_EQ(log.find("Loaded player"), std::string::npos) << log;
    EXPECT_TRUE(qvtest::read_file(dir.path() / "save" / "player0.sgd") == profile);
    startup_reset();  // the device goes while its window and context still exist
    // The video stays on (see pin_gl_driver_libraries).
    platform::destroy_window(main_window);
    shell_reset();
    log_reset();
}

// The single-player program's globals (as programs/qvrn.cpp sets them up).
const static_setup_step setup_steps[] = {
    sqrt_table_setup_step,
    {"craft records", craft_records_static_build, craft_records_static_tear_down},
    {"waypoint sets", waypoints_static_build, waypoints_static_tear_down},
    resource_sets_setup_step,
    config_setup_step,
};

void tap(int dik) {
    platform::input_script_key(dik, true);
    platform::input_script_key(dik, false);
}

// Runs frames until `done` or the loop ends (then false), at most `limit`.
template <typename F>
bool frames_until(F done, int limit) {
    for (int i = 0; i < limit; ++i) {
        if (done()) return true;
        if (main_loop_frame() == 0) return false;
    }
    return done();
}

TEST(MenuWindow, FromTheMenuIntoTheGameThroughAComputerScreenAndOutWithAltQ) {
    qvtest::TempDir dir;
    ASSERT_TRUE(qvtest::build_demo_folder(dir.path()));
    qvtest::ScopedCwd cwd(dir.path());
    object_record_layout = record_layout::single_player;
    ASSERT_EQ(static_setup_run(setup_steps), 0);
    shell_reset();
    log_reset();
    startup_reset();
    fe_reset();
    frontend_glue_reset();
    process_exit = [](int) {};
    program_hooks_install(false);
    ASSERT_EQ(resfs_parse_setup(), 0);
    parse_command_line(qvrn_command_line, "-n -w1 -d2");
    ASSERT_EQ(create_main_window(1), 0);
    game_start_up();
    // The window of a display without a window manager may never get the
    // keyboard focus; the keys here are the script's.
    input_hooks.window_focused = nullptr;
    ASSERT_NE(gamer, nullptr);
    ASSERT_EQ(gamer_load_profile(), 0);

    // L resumes the profile: into the game at the 3D view.
    tap(38);
    ASSERT_EQ(main_menu(), 4);
    EXPECT_EQ(int(return_screen), 20);
    active_screen = return_screen;
    main_loop_enter();
    ASSERT_TRUE(frames_until([] { return player_craft != nullptr && active_screen == screen_3d_view; }, 20))
        << loop_exit_state;
    for (int i = 0; i < 3; ++i) ASSERT_EQ(main_loop_frame(), 1);

    // Alt+M: the mission screen of the front end, and back to the 3D view.
    platform::input_script_key(56, true);
    tap(50);
    ASSERT_TRUE(frames_until([] { return !fe_screens_run.empty(); }, 20));
    platform::input_script_key(56, false);
    EXPECT_EQ(fe_screens_run, std::vector<int>{10});
    EXPECT_EQ(main_loop_frame(), 1);
    EXPECT_EQ(int(active_screen), 20);
    EXPECT_EQ(loop_exit_state, 0);
    EXPECT_FALSE(frontend_entered);
    ASSERT_NE(player_craft, nullptr);

    // Alt+O: the options screen, and back to the 3D view.
    fe_screens_run.clear();
    platform::input_script_key(56, true);
    tap(24);
    ASSERT_TRUE(frames_until([] { return !fe_screens_run.empty(); }, 20));
    platform::input_script_key(56, false);
    EXPECT_EQ(fe_screens_run, std::vector<int>{7});
    EXPECT_EQ(main_loop_frame(), 1);
    EXPECT_EQ(int(active_screen), 20);
    EXPECT_EQ(loop_exit_state, 0);
    ASSERT_NE(player_craft, nullptr);

    // Alt+Q asks; Y (once the question has been heard) leaves the run.
    platform::input_script_key(56, true);
    tap(16);
    EXPECT_EQ(main_loop_frame(), 1);
    platform::input_script_key(56, false);
    bool left = false;
    for (int i = 0; i < 600 && !left; ++i) {
        tap(21);
        left = main_loop_frame() == 0;
    }
    EXPECT_TRUE(left);
    // The end of a local game, asked at debug level 2 (the end of a client's
    // game, 4, is the network's).
    EXPECT_EQ(loop_exit_state, 2);
    const std::string log = qvtest::read_file(dir.path() / "qvdebug.log");
    EXPECT_NE(log.find("Initializing frontend with 10\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Active Screen is 20\n"), std::string::npos) << log;

    qvtest::pin_gl_driver_libraries();
    world_flush();
    game_shutdown();
    startup_reset();
    platform::destroy_window(main_window);
    shell_reset();
    log_reset();
    fe_reset();
    frontend_glue_reset();
    static_teardown();
}

}  // namespace
