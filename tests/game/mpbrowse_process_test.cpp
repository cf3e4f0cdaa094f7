// The way into a server, with real processes on loopback: qvmaster and a
// dedicated server advertising to it. The browser screen (played with the
// mouse on the recording device) searches the Internet with the dedicated
// filter, lists the server with its values and icons, and joins it through
// the multiplayer form, storing the server and the name; qvrnmp -c then
// logs on there as that name. The launcher, pointed at the built qvrnmp,
// connects it to the server and brings the stub lobby back when it ends.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "core/core.h"
#include "frontend/frontend.h"
#include "gamedata/gamedata.h"
#include "multiplayer/multiplayer.h"
#include "platform/platform.h"
#include "player/player.h"
#include "render/render.h"
#include "scene/scene.h"
#include "tests/game/support/demo_folder.h"
#include "tests/game/support/server_process.h"
#include "tests/support/demo_tables.h"
#include "tests/support/headless_process.h"
#include "tests/support/recording_gfx.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

bool join_wait(const std::function<bool()>& done, int ms = 60000) {
    for (int waited = 0; waited < ms; waited += 50) {
        if (done()) return true;
        platform::sleep_ms(50);
    }
    return done();
}

bool join_file_has(const fs::path& file, const std::string& text) {
    return qvtest::read_file(file).find(text) != std::string::npos;
}

void join_stop(platform::process& p) {
    if (p.valid() && kill(p.pid, 0) == 0) {
        kill(p.pid, SIGKILL);
        platform::wait_process(p);
    }
    p = {};
}

// The screen's world: a fake clock that the loop's sleeps move, a mouse the
// script sets, real time passing a little each pass for the network.
struct join_world {
    uint32_t clock = 1000;
    int x = 0, y = 0, buttons = 0;
    int pumps = 0;
    std::function<void()> script;
};
join_world join_state;

class BrowserJoinProcess : public testing::Test {
protected:
    void TearDown() override {
        join_stop(client);
        join_stop(launcher);
        browser_close();
        if (saved_settings_path) mp_settings_path = *saved_settings_path;
        mp_host_hooks.mpbrowse_notify_changed = nullptr;
        fe_reset();
        fe_kit_reset();
        if (gamer) gamer->destroy(1);
        gamer = nullptr;
        entity_table.clear();
        base_table.clear();
        roster_form_reset();
        ::gfx = nullptr;
        scene_host_hooks = {};
        fe_host = {};
        multiplayer_program = false;
        config_static_tear_down();
        qvtest::demo_tables_reset();
    }
    void kit_start() {
        join_state = join_world{};
        ::gfx = &device;
        scene_host_hooks = {};
        scene_host_hooks.mouse_x = &join_state.x;
        scene_host_hooks.mouse_y = &join_state.y;
        scene_host_hooks.mouse_buttons = &join_state.buttons;
        fe_host = {};
        fe_host.clock_ms = [] { return join_state.clock; };
        fe_host.sleep_ms = [](uint32_t ms) { join_state.clock += ms; };
        fe_host.pump_and_tick = [] {
            ++join_state.pumps;
            join_state.clock += 1;
            platform::sleep_ms(2);
            if (join_state.script) join_state.script();
        };
        fe_host.browser_active = mpbrowse_is_active;
        mp_host_hooks.mpbrowse_notify_changed = mpbrowse_notify_changed;
        multiplayer_program = true;
        active_screen = screen_server_browser;
        campaign_countdown = 0;
        for (const char* b : {"srb00.bmp", "srb01.bmp", "srb10.bmp", "srb11.bmp", "srb20.bmp", "srb21.bmp",
                              "srb30.bmp", "srb31.bmp"})
            device.textureSizes[b] = {80, 28};
    }
    // The multiplayer form's tables: a Terran military commander of a fleet
    // carrier from a base of a multiplayer region.
    void form_tables() {
        qvtest::demo_tables_load(tables);
        ASSERT_NO_FATAL_FAILURE(qvtest::commander_form_tables("MP_PROCONZ", "Procon Gate"));
    }
    RecordingGfx device;
    qvtest::TempDir root, tables;
    platform::process client, launcher;
    std::optional<std::string> saved_settings_path;
};

TEST_F(BrowserJoinProcess, TheInternetSearchListsTheServerAndJoinLogsOn) {
    qvtest::master_process master;
    ASSERT_TRUE(master.start());
    const std::string master_line = "metaserverIP=127.0.0.1:" + std::to_string(master.port) + "\n";
    qvtest::TempDir server_dir;
    qvtest::server_process server;
    ASSERT_NO_FATAL_FAILURE(server.start(server_dir, "[server]\nserver_port=0\nserver_type=1\nserver_client_limit=8\n"
                                                     "server_name=Kestrel Yard\n" + master_line,
                                         true));

    const fs::path player_dir = root.path() / "player";
    ASSERT_TRUE(qvtest::build_demo_folder(player_dir));
    std::ofstream(player_dir / "qvsetupmp.ini", std::ios::app) << "\n[server]\nlan_query_address=127.0.0.1\n"
                                                                << master_line;
    qvtest::ScopedCwd cwd(player_dir);
    ASSERT_EQ(config_static_build(), 0);
    saved_settings_path = mp_settings_path;
    mp_settings_path = (player_dir / "qvsetupmp.ini").string();
    config.setInt("MPMultiPlayType", 1);
    config.setString("MPName", "Nobody");
    ASSERT_NO_FATAL_FAILURE(form_tables());
    kit_start();

    // Dedicated only, refresh; once the server is listed its row is picked,
    // then join and the form's OK with the name typed in.
    struct click {
        int x, y;
    };
    const std::vector<click> before_list = {{455, 343}, {550, 425}};
    const std::vector<click> after_list = {{120, 99}, {120, 99}, {480, 399}, {430, 399}, {430, 399}};
    int listed_at = -1;
    bool seen_icon = false;
    join_state.script = [&] {
        const int pump = join_state.pumps;
        if (roster_form_open && std::strcmp(roster_player_name, "Mira Vos") != 0)
            std::strcpy(roster_player_name, "Mira Vos");
        // Listed once the row shows with the server's values.
        if (listed_at < 0 && mpbrowse_count > 0 && mpbrowse_filters == 2 &&
            std::strcmp(browser_server_value(0, "dedicated"), "1") == 0)
            listed_at = pump;
        const std::vector<click>& clicks = listed_at < 0 ? before_list : after_list;
        int step = (listed_at < 0 ? pump : pump - listed_at) / 8;
        // The server may reach the master only after a search asked it (a
        // slow start, or a heartbeat late enough to expire): until it is
        // listed, refresh is clicked again every 250 steps, far longer than
        // a search takes on loopback.
        if (listed_at < 0 && step >= 1) step = step % 250 == 1 ? 1 : int(clicks.size());
        const click at = size_t(step) < clicks.size() ? clicks[size_t(step)] : click{0, 0};
        join_state.x = at.x;
        join_state.y = at.y;
        join_state.buttons = (pump % 8 == 5 && size_t(step) < clicks.size()) ? 1 : 0;
        // A search that never finds the server ends the screen with back.
        if (pump > 40000) join_state.x = 550, join_state.y = 399, join_state.buttons = pump % 2;
    };
    EXPECT_EQ(mpbrowse_screen(), int(screen_3d_view));
    // The picked row was drawn with the dedicated server's icon.
    for (const auto& b : device.blits) seen_icon = seen_icon || (b.dy == 100 && b.dx == 25);
    ASSERT_GE(listed_at, 0) << "the server was never listed (rows " << mpbrowse_count << ", browser "
                            << browser_status << ")\n"
                            << server.debug_log();
    EXPECT_EQ(mpbrowse_count, 1);
    EXPECT_EQ(mpbrowse_host, "Kestrel Yard");
    EXPECT_TRUE(seen_icon);
    const std::string address = "SESSION://UDP@127.0.0.1:" + std::to_string(server.port);
    EXPECT_EQ(mpbrowse_address, address);
    const std::string stored = qvtest::read_file(player_dir / "qvconfig.ini");
    EXPECT_NE(stored.find("MPLastServerAddress=" + address), std::string::npos) << stored;
    EXPECT_NE(stored.find("MPLastServerName=Kestrel Yard"), std::string::npos);
    EXPECT_NE(stored.find("MPName=Mira Vos"), std::string::npos);

    // The client run takes the stored server and name.
    client = qvtest::start_headless(player_dir,
                                    {std::string(QV_BINARY_DIR) + "/programs/qvrnmp", "-c", "-console", "-l2"});
    ASSERT_TRUE(client.valid());
    EXPECT_TRUE(join_wait([&] { return server.debug_log().find(": Mira Vos (") != std::string::npos; }))
        << server.debug_log();
}

TEST_F(BrowserJoinProcess, TheLauncherConnectsTheGameAndBringsTheLobbyBack) {
    qvtest::TempDir server_dir;
    qvtest::server_process server;
    ASSERT_NO_FATAL_FAILURE(server.start(server_dir, "[server]\nserver_port=0\nserver_type=1\nserver_client_limit=8\n"));
    const fs::path game = root.path() / "game", bin = root.path() / "bin";
    ASSERT_TRUE(qvtest::build_demo_folder(game));
    root.write("game/qvconfig.ini", "[multiplayer]\nMPName=Lena\n");
    fs::create_directories(bin);
    fs::create_symlink(fs::path(QV_BINARY_DIR) / "programs" / "qvrnmp", game / "qvrnmp");
    fs::copy_file(fs::path(QV_BINARY_DIR) / "launcher" / "launcher", bin / "launcher");
    fs::copy_file(fs::path(QV_BINARY_DIR) / "tests" / "qv_stub_program", bin / "lobby");
    root.write("bin/launcher.ini", "[install]\npath=" + game.string() + "\npostcommand=-console -l2\nlobbypath=" +
                                       bin.string() + "\nlobbyprogram=lobby\n");
    launcher = qvtest::start_headless(root.path(), {(bin / "launcher").string(), "127.0.0.1",
                                                    std::to_string(server.port), "lobby-7"});
    ASSERT_TRUE(launcher.valid());
    ASSERT_TRUE(join_wait([&] { return server.debug_log().find(": Lena (") != std::string::npos; }))
        << server.debug_log();
    EXPECT_TRUE(join_file_has(game / "qvdebug.log", ",port " + std::to_string(server.port) + "\n"))
        << qvtest::read_file(game / "qvdebug.log");
    // The game quits (as SIGTERM asks it): the launcher starts the lobby.
    const std::string children = qvtest::read_file("/proc/" + std::to_string(launcher.pid) + "/task/" +
                                                   std::to_string(launcher.pid) + "/children");
    const int game_pid = std::atoi(children.c_str());
    ASSERT_GT(game_pid, 0) << children;
    kill(game_pid, SIGTERM);
    EXPECT_TRUE(join_wait([&] { return fs::exists(game / "lobby.record"); }, 90000));
    const std::string lobby = qvtest::read_file(game / "lobby.record");
    EXPECT_NE(lobby.find("arg -s\narg lobby-7\n"), std::string::npos) << lobby;
    EXPECT_EQ(platform::wait_process(launcher), 0);
    launcher = {};
}

}  // namespace
