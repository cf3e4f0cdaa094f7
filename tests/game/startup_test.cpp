// Start-up and shutdown: the programs on the demo data (headless dedicated
// server), their fatal paths and exit codes, and the pieces start-up builds
// for real (the key queue, the shutdown that runs once).
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>

#include "ai/ai.h"
#include "command/command.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "game/game.h"
#include "gamedata/gamedata.h"
#include "platform/platform.h"
#include "scene/scene.h"
#include "world/world.h"
#include "tests/game/support/demo_folder.h"
#include "tests/game/support/host_tables.h"
#include "tests/support/test_support.h"

using namespace platform;

namespace {

std::string program(const char* name) { return std::string(QV_BINARY_DIR) + "/programs/" + name; }

// Runs the program in `dir` without a display. With `ready`, waits (at most
// 30 s) until the file `log` holds that text, then sends SIGTERM. Returns
// the exit code (as the shell sees it: -1 is 255).
int run_headless(const std::filesystem::path& dir, const std::vector<std::string>& argv, const char* log = nullptr,
                 const char* ready = nullptr) {
    if (!getenv("LSAN_OPTIONS"))
        setenv("LSAN_OPTIONS", (std::string("suppressions=") + QV_SOURCE_DIR + "/tools/lsan.supp").c_str(), 1);
    std::string display = getenv("DISPLAY") ? getenv("DISPLAY") : "";
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    process p;
    {
        qvtest::ScopedCwd cwd(dir);
        p = start_process(argv);
    }
    if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
    if (!p.valid()) return -1000;
    if (ready) {
        for (int i = 0; i < 600; ++i) {
            if (qvtest::read_file(dir / log).find(ready) != std::string::npos) break;
            int status = 0;
            if (waitpid(p.pid, &status, WNOHANG) == p.pid) {
                ADD_FAILURE() << "the program ended before it was ready";
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            sleep_ms(50);
        }
        sleep_ms(200);
        kill(p.pid, SIGTERM);
    }
    return wait_process(p);
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

class DemoPrograms : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(qvtest::build_demo_folder(dir.path())); }
    qvtest::TempDir dir;
};

TEST_F(DemoPrograms, DedicatedServerStartsUpInOrderAndStopsOnSigterm) {
    int code = run_headless(dir.path(), {program("qvrnmp"), "-s", "-console", "-l2"}, "qvsdebug.log",
                            "Leaving restart()");
    EXPECT_EQ(code, 0);
    // Start-up, then the world restart on the server's scenario (a server
    // runs no game: no "Entering restart()" and no player craft).
    const std::vector<std::string> expected = {
        "Resource files loaded ok", "assets.ini parsed ok", "objclass.dat loaded ok", "objdefs.dat loaded ok",
        "classes verified ok", "connect.dat loaded ok", "randomising", "Misc allocations", "Setup sin() table",
        "System files loaded ok", "Race/Caste alliances loaded ok", "WindowResize()", "palette_load()",
        "Initialise Commlink", "Initializing DOD4", "sound_init()", "keyboard_open()", "Initialise debris",
        "Initialise stars", "Initialise planet", "control_open()", "init() completed", "Freeing heap",
        "Initialise message queue", "Flushing regions", "Freeing visitor list", "Flushing groups", "alliance_init()",
        "Reading Debris Field Info", "Adding AG events", "Leaving restart()"};
    std::vector<std::string> log = lines_of(qvtest::read_file(dir.path() / "qvsdebug.log"));
    // The start-up lines in order (the readers add lines of their own between them).
    size_t at = 0;
    for (const std::string& line : log)
        if (at < expected.size() && line == expected[at]) ++at;
    EXPECT_EQ(at, expected.size()) << "missing from the start-up lines: " << (at < expected.size() ? expected[at] : "");
    // A dedicated server has no player object; it ends through the window's
    // quit, without the game shutdown.
    EXPECT_EQ(std::count(log.begin(), log.end(), "Init new player object"), 0);
    EXPECT_EQ(std::count(log.begin(), log.end(), "Initialise waypoints"), 0);
    EXPECT_EQ(std::count(log.begin(), log.end(), "-- Game shutting down --"), 0);
    // The quit, then the server's closing line and its uptime.
    const auto quit = std::find(log.begin(), log.end(), "Received WM_QUIT");
    ASSERT_NE(quit, log.end());
    ASSERT_GE(log.end() - quit, 3);
    EXPECT_NE(quit[1].find(": Server closing connections"), std::string::npos) << quit[1];
    EXPECT_EQ(quit[2].rfind("Server active for 0 Days 0 Hours,0 Minutes,", 0), 0u) << quit[2];
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "qv_alliance.log"));
}

struct failure_case {
    const char* name;
    const char* dropped_archive;  // its definition is removed from qvsetup.ini
    const char* removed_file;     // removed from the working folder
    std::vector<std::string> arguments;
    int exit_code;
    const char* fatal_text;  // expected in qvFatalError.log
};

TEST_F(DemoPrograms, StartUpFailuresEndWithTheirTextAndCode) {
    const failure_case cases[] = {
        // The text of ZRFLIGHT_MFS_ERR1 and the archive's name; the chosen
        // language's text wins over language 0's.
        {"missing first archive", "reslib1a.res", nullptr, {}, 1,
         "Cannot open the resource set RESLIB1A.RES: qvsetup.ini defines no set of that name"},
        {"missing later archive", "reslib4.res", nullptr, {}, 1, "Cannot open the resource set RESLIB4.RES"},
        {"-L4 opens RESLIB1E", "reslib1e.res", nullptr, {"-L4"}, 1,
         "Impossibile aprire l'insieme di risorse RESLIB1E.RES"},
        {"-L4 opens RESLIB5E", "reslib5e.res", nullptr, {"-L4"}, 1,
         "Impossibile aprire l'insieme di risorse RESLIB5E.RES"},
        {"missing language file", nullptr, "ITALIAN.LNG", {"-L4"}, 255, "Cannot load ITALIAN.LNG"},
        // A language outside the table, never the number plus one.
        {"-L past the table", nullptr, nullptr, {"-L2147483647"}, 255, "Cannot load language 2147483647"},
        {"-L below the table", nullptr, nullptr, {"-L-3"}, 255, "Cannot load language -3"},
    };
    for (const failure_case& c : cases) {
        SCOPED_TRACE(c.name);
        qvtest::TempDir run;
        std::filesystem::copy(dir.path(), run.path(), std::filesystem::copy_options::recursive);
        if (c.dropped_archive) qvtest::drop_archive_definition(run.path(), c.dropped_archive);
        if (c.removed_file) std::filesystem::remove(run.path() / c.removed_file);
        std::vector<std::string> argv = {program("qvrnmp"), "-s", "-console", "-l2"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        EXPECT_EQ(run_headless(run.path(), argv), c.exit_code);
        std::string fatal = qvtest::read_file(run.path() / "qvFatalError.log");
        EXPECT_NE(fatal.find(c.fatal_text), std::string::npos) << fatal;
        std::string log = qvtest::read_file(run.path() / "qvsdebug.log");
        EXPECT_EQ(log.find("init() completed"), std::string::npos);
    }
}

// FIFOs in place of the side files a server writes (the settings, the
// alliance table, the data tables' fault log, the chat log): each is
// refused with a line naming it, the server runs, and SIGTERM ends it in
// order (exit 0: the server took the signal, the timer did not end it).
TEST_F(DemoPrograms, FifosInPlaceOfSideFilesNeitherHangTheServerNorItsEnd) {
    std::filesystem::remove(dir.path() / "qvconfig.ini");
    for (const char* name : {"qvconfig.ini", "qv_alliance.log", "FatalError.log", "mpchatserver.log"})
        ASSERT_EQ(::mkfifo((dir.path() / name).c_str(), 0644), 0) << name;
    process p;
    {
        qvtest::ScopedCwd cwd(dir.path());
        p = start_process({program("qvrnmp"), "-s", "-console", "-l2", "/logchat"});
    }
    ASSERT_TRUE(p.valid());
    bool ready = false;
    for (int i = 0; i < 600 && !ready; ++i) {
        ready = qvtest::read_file(dir.path() / "qvsdebug.log").find("Leaving restart()") != std::string::npos;
        if (!ready) sleep_ms(50);
    }
    EXPECT_TRUE(ready);
    kill(p.pid, SIGTERM);
    EXPECT_EQ(wait_process(p), 0);
    const std::string log = qvtest::read_file(dir.path() / "qvsdebug.log");
    for (const char* name : {"qvconfig.ini is not a regular file", "qv_alliance.log is not a regular file"})
        EXPECT_NE(log.find(name), std::string::npos) << name << "\n" << log;
    for (const char* name : {"qvconfig.ini", "qv_alliance.log", "FatalError.log", "mpchatserver.log"})
        EXPECT_TRUE(std::filesystem::is_fifo(dir.path() / name)) << name;
}

TEST_F(DemoPrograms, ChosenLanguageStartsUp) {
    int code = run_headless(dir.path(), {program("qvrnmp"), "-s", "-console", "-l2", "-L4"}, "qvsdebug.log",
                            "init() completed");
    EXPECT_EQ(code, 0);
}

TEST_F(DemoPrograms, RegionListWithoutNulspaceIsFatal) {
    // A folder in front of the data set's archive holds a region list of no
    // regions (a folder's file wins over the archive's member).
    std::string setup = qvtest::read_file(dir.path() / "qvsetup.ini");
    size_t at = setup.find("archive=reslib1a.res\n");
    ASSERT_NE(at, std::string::npos);
    setup.insert(at + 21, "directory=override\\\ninclude=*.*\n");
    dir.write("qvsetup.ini", setup);
    dir.write("override/connect.dat", std::string(2, '\0'));
    EXPECT_EQ(run_headless(dir.path(), {program("qvrnmp"), "-s", "-console", "-l2"}), 1);
    EXPECT_NE(qvtest::read_file(dir.path() / "qvFatalError.log").find("NULLSPACE"), std::string::npos);
    std::string log = qvtest::read_file(dir.path() / "qvsdebug.log");
    EXPECT_NE(log.find("objdefs.dat loaded ok"), std::string::npos);
    EXPECT_EQ(log.find("connect.dat loaded ok"), std::string::npos);
}

// ---- in the process ----

TEST(KeyQueue, InjectedCodesComeFirstInOrderAndTheEleventhIsDropped) {
    shell_reset();
    keyboard_open();
    for (int i = 1; i <= key_inject_capacity; ++i) EXPECT_EQ(key_inject(100 + i), i);
    EXPECT_EQ(key_inject(999), 0);
    key_event_push(30 << 8 | 'a');  // a typed A waits behind the injected codes
    for (int i = 1; i <= key_inject_capacity; ++i) EXPECT_EQ(key_next_code(), 100 + i);
    EXPECT_EQ(key_next_code(), 30);
    EXPECT_EQ(key_next_code(), 0);
    // keyboard_open empties both.
    key_inject(5);
    key_event_push(16 << 8 | 'q');
    keyboard_open();
    EXPECT_EQ(key_next_code(), 0);
    shell_reset();
}

TEST(Startup, ResourceVariantFollowsTheLanguage) {
    const std::pair<int, char> cases[] = {{0, 'A'}, {1, 'B'}, {4, 'E'}, {5, 'A'}, {7, 'A'}, {-1, 'A'}};
    for (auto [language, letter] : cases) EXPECT_EQ(resource_variant_letter(language), letter) << language;
}

TEST(Startup, GammaOption) {
    const std::pair<const char*, float> cases[] = {
        {"OFF", 1.0f}, {"off", 1.0f}, {"1.4", 1.4f}, {"0.8", 0.8f}, {"", 1.0f}, {"dark", 1.0f}, {"0", 1.0f}, {"-2", 1.0f}};
    for (auto [text, gamma] : cases) EXPECT_FLOAT_EQ(gamma_option_value(text), gamma) << text;
    EXPECT_FLOAT_EQ(gamma_option_value(nullptr), 1.0f);
}

TEST(Startup, ShutdownRunsOnce) {
    qvtest::TempDir dir;
    qvtest::ScopedCwd cwd(dir.path());
    startup_reset();
    program_log = std::fopen("qvdebug.log", "w");
    ASSERT_NE(program_log, nullptr);
    game_shutdown();
    EXPECT_EQ(program_log, nullptr);  // closed by the first call
    program_log = std::fopen("qvdebug.log", "a");
    game_shutdown();
    std::fclose(program_log);
    program_log = nullptr;
    std::string log = qvtest::read_file(dir.path() / "qvdebug.log");
    // Once: the shutdown line and the world flush.
    EXPECT_EQ(log, "-- Game shutting down --\nFlushing regions\nFreeing visitor list\nFlushing groups\n");
    startup_reset();
}

TEST(Startup, TempSavesAreDeletedBelowTheWorkingFolder) {
    qvtest::TempDir dir;
    dir.write("save/player.sav", "x");
    dir.write("save/player.log", "x");
    dir.write("save/player0.sgd", "kept");
    qvtest::ScopedCwd cwd(dir.path());
    std::snprintf(work_folder, sizeof work_folder, "%s", dir.str().c_str());
    game_folder.clear();
    delete_temp_saves();
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "save/player.sav"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "save/player.log"));
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "save/player0.sgd"));
}

}  // namespace

// The tactical map's display flags and filter travel with the save game, a
// restart puts the map back to its start, and an emptied world leaves it
// nothing to show.
TEST(Startup, TheTacticalMapFollowsSavesRestartsAndTheWorldFlush) {
    qvtest::HostTables restored;
    restart_hooks_install();
    scene_hooks_install();
    tacops_display_flags = 0x91;
    tacops_filter = 0x1234;
    save_game_import.before_save();
    EXPECT_EQ(save_globals.tacops_display_flags, 0x91);
    EXPECT_EQ(save_globals.tacops_filter, 0x1234);
    tacops_display_flags = tacops_filter = 0;
    save_game_import.after_load();
    EXPECT_EQ(tacops_display_flags, 0x91);
    EXPECT_EQ(tacops_filter, 0x1234);

    look_pitch = 500;
    restart_import.reset_subsystems();
    EXPECT_EQ(tacops_display_flags, 127);
    EXPECT_EQ(tacops_filter, 0x7F7FFD);
    // The body on foot starts level and its first step recentres the cursor.
    EXPECT_EQ(look_pitch, 0);
    EXPECT_EQ(foot_recentre_request, 1);
    foot_control_reset();

    region shown;
    dynamic followed;
    tacops_region = &shown;
    last_drawn_region = &shown;
    tacops_tracked = tacops_selected = &followed;
    tacops_push_view();
    world_import.tacops_clear_region();
    EXPECT_EQ(tacops_region, nullptr);
    EXPECT_EQ(last_drawn_region, nullptr);
    EXPECT_EQ(tacops_selected, nullptr);
    EXPECT_EQ(tacops_view_depth(), 0);
    tacops_state_reset();
}

// The world flush of a restart closes the old world's views: a personnel
// scanner or night vision left on in one game is not drawn in the next.
TEST(Startup, TheWorldFlushClosesTheOldWorldsViews) {
    qvtest::HostTables restored;
    restart_hooks_install();
    perscan_shown = 1;
    night_vision_on = 1;
    restart_import.flush_subsystems();
    EXPECT_EQ(perscan_shown, 0);
    EXPECT_EQ(night_vision_on, 0);
    tacops_state_reset();
}
