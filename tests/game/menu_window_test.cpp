// The single-player game over a real window on the demo data: start-up, the
// main menu, Escape, the orderly shutdown.
#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/core.h"
#include "game/game.h"
#include "platform/platform.h"
#include "render/render.h"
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

}  // namespace
