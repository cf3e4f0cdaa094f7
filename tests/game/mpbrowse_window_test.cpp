// The multiplayer client's way in over a real window: `qvrnmp -c -w1` on
// the demo data, started as game_main starts it, enters the server browser
// through the game's front-end switch; the pointer moves and clicks through
// the window's messages, the refresh comes from the loop's branch for the
// browser. qvmaster and two dedicated servers advertising to it run as
// processes on loopback, one with a password and one with a player.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/core.h"
#include "frontend/frontend.h"
#include "game/game.h"
#include "multiplayer/multiplayer.h"
#include "platform/platform.h"
#include "player/player.h"
#include "tests/game/support/demo_folder.h"
#include "tests/game/support/demo_game.h"
#include "tests/game/support/server_process.h"
#include "tests/support/headless_process.h"
#include "tests/support/test_support.h"

namespace {

// One step of the scripted pointer: where it is, its buttons, for how many
// passes of the computer's loop.
struct pointer_step {
    int x, y, buttons, passes;
};

// The script that runs in every pass of the computer's loop, after the
// window's own pumping: the steps queued, then `next` when they are done.
struct browser_script {
    std::deque<pointer_step> steps;
    std::function<void()> next;
    void click(int x, int y) {
        // The release is posted in the pass that reads the press, after the
        // window's pumping: a spot that ends the screen on the press leaves
        // it in the queue, where the wait for released buttons finds it.
        steps.push_back({x, y, 0, 3});
        steps.push_back({x, y, 1, 1});
        steps.push_back({x, y, 0, 3});
    }
    void pass() {
        if (steps.empty() && next) {
            // A copy runs: the step may put the next one in its place.
            const std::function<void()> step = next;
            step();
        }
        if (steps.empty()) return;
        pointer_step& s = steps.front();
        platform::input_script_pointer(s.x, s.y, s.buttons);
        if (--s.passes <= 0) steps.pop_front();
    }
};
browser_script script;
void (*window_pump)() = nullptr;
// A screen that never gets where the script leads is left with back after
// two minutes; the test then fails on `gave_up`. A screen that back cannot
// leave either (the multiplayer form has none) ends the process half a
// minute later with what the browser held, rather than at ctest's limit
// with nothing said.
uint32_t script_started = 0;
bool gave_up = false;

// Screen points of the browser (the panel's options and buttons, the list).
constexpr int open_only_x = 455, open_only_y = 326;
constexpr int internet_x = 455, internet_y = 138;
constexpr int refresh_x = 550, refresh_y = 425;
constexpr int join_x = 480, join_y = 399;
constexpr int back_x = 550, back_y = 399;
constexpr int sort_name_x = 60, sort_name_y = 78;
constexpr int form_ok_x = 430, form_ok_y = 399;
int row_y(int row) { return 100 + 17 * row + 4; }

// The names of the servers in the browser's list (the screen may still show
// the last list).
std::set<std::string> listed_names() {
    std::set<std::string> names;
    for (int i = 0; i < browser_count; ++i) names.insert(browser_server_value(i, "hostname"));
    return names;
}

class BrowserWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(master.start());
        const std::string master_line = "metaserverIP=127.0.0.1:" + std::to_string(master.port) + "\n";
        const std::string common = "[server]\nserver_port=0\nserver_type=1\nserver_client_limit=8\n" + master_line;
        ASSERT_NO_FATAL_FAILURE(kestrel.start(kestrel_dir, common + "server_name=Kestrel Yard\n", true));
        ASSERT_NO_FATAL_FAILURE(
            amber.start(amber_dir, common + "server_name=Amber Reach\nserver_password=Kestrel9\n", true));
        // A player already on Kestrel Yard, so its details list one. She
        // joins as a headless player does, with +connect: that makes her
        // commander and she stays.
        ASSERT_TRUE(qvtest::build_demo_folder(ann_dir.path()));
        ann_dir.write("qvconfig.ini", "[multiplayer]\nMPName=Ann\n");
        ann = qvtest::start_headless(ann_dir.path(),
                                     {std::string(QV_BINARY_DIR) + "/programs/qvrnmp", "+connect",
                                      "127.0.0.1:" + std::to_string(kestrel.port), "-console", "-l2"});
        ASSERT_TRUE(ann.valid());
        ASSERT_TRUE(wait_for([&] { return kestrel.debug_log().find(": Ann (") != std::string::npos; }))
            << kestrel.debug_log();

        ASSERT_TRUE(qvtest::build_demo_folder(dir.path()));
        dir.write("qvconfig.ini", "[multiplayer]\nMPName=Mira Vos\nMPMultiPlayType=0\n");
        std::ofstream(dir.path() / "qvsetupmp.ini", std::ios::app)
            << "\n[server]\nlan_query_address=127.0.0.1\n" << master_line;
        cwd = std::make_unique<qvtest::ScopedCwd>(dir.path());
        saved_settings_path = mp_settings_path;
        mp_settings_path = (dir.path() / "qvsetupmp.ini").string();
    }
    // `qvrnmp -c -w1` up to the point where game_main enters the front end.
    void start() {
        object_record_layout = record_layout::multiplayer;
        ASSERT_EQ(static_setup_run(qvtest::demo_game_setup_steps), 0);
        shell_reset();
        log_reset();
        startup_reset();
        fe_reset();
        frontend_glue_reset();
        process_exit = [](int) {};
        program_hooks_install(true);
        ASSERT_EQ(resfs_parse_setup(), 0);
        parse_command_line(qvrnmp_command_line, "-c -w1");
        ASSERT_TRUE(multiplayer_program && client_start);
        ASSERT_EQ(create_main_window(1), 0);
        game_start_up();
        started = true;
        qvtest::ignore_window_focus();
        platform::input_script_enable(true);
        script = browser_script{};
        window_pump = fe_host.pump_and_tick;
        ASSERT_NE(window_pump, nullptr);
        script_started = platform::time_ms();
        gave_up = false;
        fe_host.pump_and_tick = [] {
            // Another test's window may take the X focus: the input layer
            // would then refuse the mouse and keys until it came back. This
            // test's input is its script, so the focus stays.
            platform::input_script_focus(true);
            window_pump();
            const uint32_t waited = platform::time_ms() - script_started;
            if (!gave_up && waited > 120000) {
                gave_up = true;
                script.steps.clear();
                script.next = [] { script.click(back_x, back_y); };
            }
            if (gave_up && waited > 150000) {
                std::fprintf(stderr, "the browser never left: internet %d, listed %d, browser %s, form %s\n",
                             int(browser_internet), int(mpbrowse_count), browser_status.c_str(),
                             roster_form_open ? "open" : "closed");
                std::_Exit(1);
            }
            script.pass();
        };
    }
    void TearDown() override {
        if (started) {
            platform::input_script_pointer(0, 0, 0);
            platform::input_script_enable(false);
            browser_close();
            mpbrowse_reset();
            qvtest::end_demo_game();
            fe_reset();
            frontend_glue_reset();
            mp_host_hooks = {};
            command_line_reset();
            program_mode_reset();
            object_record_layout = record_layout::single_player;
        }
        script = browser_script{};
        window_pump = nullptr;
        if (saved_settings_path) mp_settings_path = *saved_settings_path;
        cwd.reset();
        if (ann.valid()) {
            kill(ann.pid, SIGKILL);
            platform::wait_process(ann);
        }
    }
    static bool wait_for(const std::function<bool()>& done, int ms = 60000) {
        for (int waited = 0; waited < ms && !done(); waited += 50) platform::sleep_ms(50);
        return done();
    }
    // Refresh until the list shows `count` servers, each with its name;
    // `then` runs once they are listed and drawn. Each step waits for what
    // the next one reads, however slowly the machine runs: the search that
    // the click started must end (the master's list in, every server's
    // values and ping answered or given up), and the screen must have drawn
    // that list (a search clears the list's spots, and the screen draws the
    // new list only at its next periodic refresh; until then the count it
    // shows is the last list's, and a click on a column or a row finds
    // nothing). A search that ends with other servers is asked again: a
    // server reaches the master only with its first heartbeat, and the
    // master filters on what that heartbeat said.
    void refresh_until(int count, std::function<void()> then) {
        script.click(refresh_x, refresh_y);
        script.next = [this, count, then] {
            if (browser_status != "Idle" || browser_working()) return;
            if (browser_count != count || listed_names().count("") != 0) {
                refresh_until(count, then);
                return;
            }
            if (mpbrowse_count != count || !list_drawn()) return;
            script.next = nullptr;
            then();
        };
    }
    // The list's column titles are spots again (the list was drawn since
    // the last search).
    static bool list_drawn() {
        const fe_hotspot* spot = fe_hotspot_find(sort_name_y, sort_name_x, fe_layers, fe_layer_count, 0);
        return spot && spot->callback == mpbrowse_sort_clicked;
    }
    std::string stored() const { return qvtest::read_file(dir.path() / "qvconfig.ini"); }

    qvtest::master_process master;
    qvtest::TempDir kestrel_dir, amber_dir, ann_dir, dir;
    qvtest::server_process kestrel, amber;
    platform::process ann;
    std::unique_ptr<qvtest::ScopedCwd> cwd;
    std::optional<std::string> saved_settings_path;
    bool started = false;
};

TEST_F(BrowserWindow, TheInternetListFiltersSortsShowsPlayersAndJoinStoresTheServer) {
    ASSERT_NO_FATAL_FAILURE(start());
    std::set<std::string> open_only, all;
    std::string first_by_name;
    int selected_after_sort = -2, players = -1;
    std::string details_host;
    bool form_seen = false;

    // Internet, servers without a password only: Kestrel Yard alone.
    script.click(internet_x, internet_y);
    script.click(open_only_x, open_only_y);
    refresh_until(1, [&] {
        open_only = listed_names();
        // Every server: both; sorted by name, Amber Reach first and picked.
        script.click(open_only_x, open_only_y);
        refresh_until(2, [&] {
            all = listed_names();
            script.click(sort_name_x, sort_name_y);
            script.next = [&] {
                first_by_name = browser_server_value(0, "hostname");
                selected_after_sort = mpbrowse_selected;
                // Kestrel Yard's row: its details and its player.
                script.click(120, row_y(1));
                script.next = [&] {
                    details_host = mpbrowse_host;
                    players = mpbrowse_player_count;
                    script.click(join_x, join_y);
                    script.next = [&] {
                        // The multiplayer form until it closes with OK. The
                        // demo's one multiplayer base is the traders', so
                        // the form takes that caste (as its list would).
                        if (!roster_form_open) return;
                        form_seen = true;
                        const std::vector<int> castes = roster_field_offer(roster_field_caste);
                        for (size_t i = 0; i < castes.size(); ++i)
                            if (std::string(roster_caste_list[castes[i]]) == "TRADER")
                                roster_field_choose(roster_field_caste, int(i));
                        script.click(form_ok_x, form_ok_y);
                    };
                };
            };
        });
    });
    frontend_enter(false);

    ASSERT_FALSE(gave_up) << "listed: " << mpbrowse_count << ", browser " << browser_status;
    EXPECT_EQ(open_only, (std::set<std::string>{"Kestrel Yard"}));
    EXPECT_EQ(all, (std::set<std::string>{"Amber Reach", "Kestrel Yard"}));
    EXPECT_EQ(first_by_name, "Amber Reach");
    EXPECT_EQ(selected_after_sort, 0);
    EXPECT_EQ(details_host, "Kestrel Yard");
    // Ann is listed only while her link lives: the server's log says when
    // the network layer dropped it (a link that went unanswered too long).
    EXPECT_EQ(players, 1) << kestrel.debug_log();
    EXPECT_TRUE(form_seen);
    // Joined: the game runs the client session next, with what was stored.
    EXPECT_EQ(int(return_screen), int(screen_3d_view));
    ASSERT_NE(gamer, nullptr);
    const std::string file = stored();
    const std::string address = "SESSION://UDP@127.0.0.1:" + std::to_string(kestrel.port);
    EXPECT_NE(file.find("MPLastServerAddress=" + address + "\n"), std::string::npos) << file;
    EXPECT_NE(file.find("MPLastServerName=Kestrel Yard\n"), std::string::npos) << file;
    EXPECT_NE(file.find("MPName=Mira Vos\n"), std::string::npos) << file;
    EXPECT_NE(file.find("MPMultiPlayType=1\n"), std::string::npos) << file;

    // The client run reads the stored server and name and logs on there.
    platform::process client = qvtest::start_headless(
        dir.path(), {std::string(QV_BINARY_DIR) + "/programs/qvrnmp", "-c", "-console", "-l2"});
    ASSERT_TRUE(client.valid());
    EXPECT_TRUE(wait_for([&] { return kestrel.debug_log().find(": Mira Vos (") != std::string::npos; }))
        << kestrel.debug_log();
    kill(client.pid, SIGKILL);
    platform::wait_process(client);
}

TEST_F(BrowserWindow, BackQuitsAndStoresNothing) {
    ASSERT_NO_FATAL_FAILURE(start());
    bool picked = false;
    // Internet, a server picked, then back.
    script.click(internet_x, internet_y);
    refresh_until(2, [&] {
        script.click(120, row_y(0));
        script.next = [&] {
            picked = !mpbrowse_host.empty();
            script.next = nullptr;
            script.click(back_x, back_y);
        };
    });
    frontend_enter(false);

    ASSERT_FALSE(gave_up) << "listed: " << mpbrowse_count << ", browser " << browser_status;
    EXPECT_TRUE(picked);
    EXPECT_EQ(int(return_screen), int(screen_quit));
    const std::string file = stored();
    EXPECT_EQ(file.find("MPLastServerAddress=SESSION"), std::string::npos) << file;
    EXPECT_EQ(file.find("MPLastServerName=Amber"), std::string::npos) << file;
    EXPECT_EQ(file.find("MPLastServerName=Kestrel"), std::string::npos) << file;
    EXPECT_EQ(file.find("MPMultiPlayType=1"), std::string::npos) << file;
}

}  // namespace
