// The single-player game over a real window on the demo data: start-up, the
// main menu, Escape, the orderly shutdown.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/core.h"
#include "game/game.h"
#include "render/render.h"
#include "tests/game/support/demo_folder.h"
#include "tests/support/test_support.h"

namespace {

std::vector<int> exits;
int pumps_since_renderer = 0;

TEST(MenuWindow, EscapeQuitsWithOneShutdownAndWritesNoSaveGame) {
    qvtest::TempDir dir;
    ASSERT_TRUE(qvtest::build_demo_folder(dir.path()));
    qvtest::ScopedCwd cwd(dir.path());
    shell_reset();
    log_reset();
    startup_reset();
    exits.clear();
    process_exit = [](int code) { exits.push_back(code); };
    ASSERT_EQ(resfs_parse_setup(), 0);
    parse_command_line(qvrn_command_line, "-n -w1 -d2");
    ASSERT_EQ(create_main_window(1), 0);
    // Once the renderer exists, Escape is pressed every 50th pump (start-up
    // empties the queue in keyboard_open; the menu then reads the next one).
    pumps_since_renderer = 0;
    shell_hooks.sound_update = [] {
        if (gfx && ++pumps_since_renderer % 50 == 0) key_inject(1);
    };
    game_main();
    EXPECT_TRUE(exits.empty());
    std::string log = qvtest::read_file(dir.path() / "qvdebug.log");
    EXPECT_NE(log.find("init() completed\n"), std::string::npos) << log;
    size_t first = log.find("-- Game shutting down --\n");
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find("-- Game shutting down --", first + 1), std::string::npos);
    game_shutdown();  // a second call writes nothing more
    EXPECT_EQ(qvtest::read_file(dir.path() / "qvdebug.log"), log);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "save" / "player.sav"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "save" / "player0.sgd"));
    platform::video_stop();
    shell_reset();
    log_reset();
    startup_reset();
}

}  // namespace
