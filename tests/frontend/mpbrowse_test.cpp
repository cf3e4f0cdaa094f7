// The server browser over a list filled through the list's own callbacks:
// filter texts, connection names, cleaned remote texts, the details line,
// list and player paging, sorting, refresh and the change notice, and the
// screen played with the mouse (join through the multiplayer form stores
// the server and the name; back stores nothing).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/core.h"
#include "frontend/frontend.h"
#include "gamedata/gamedata.h"
#include "multiplayer/multiplayer.h"
#include "player/player.h"
#include "tests/support/kit_fixture.h"
#include "tests/support/demo_tables.h"
#include "tests/support/test_support.h"

namespace {

// Exercises the browser's text helpers, paging, sorting and refresh on servers fed straight into
// the list, then runs the whole screen under a scripted mouse. The first fixture starts a LAN
// listing on a loopback socket and works in a temporary directory, so settings files stay there.
// Its helpers add servers, call hotspot callbacks directly and look up recorded texts and
// hotspots. The second fixture adds demo tables and a script that runs on each pump, feeding
// servers and clicks while the screen's own loop is in control. Selection, page and count live in
// globals, so the steps within a test depend on their order.
struct mpb_server {
    std::string name;
    std::vector<std::pair<std::string, std::string>> values;
    int players = 0;
};

class MpBrowse : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        ASSERT_EQ(config_static_build(), 0);
        fe_reset();
        saved_settings_path = mp_settings_path;
        mp_settings_path = dir.write("qvsetupmp.ini", "[server]\nlan_query_address=127.0.0.1\n").string();
        multiplayer_program = true;
        active_screen = screen_server_browser;
        fe_host.browser_active = mpbrowse_is_active;
        // Routes the list's change notice to the screen. TearDown clears the hook again, so it
        // does not outlive the test.
        mp_host_hooks.mpbrowse_notify_changed = mpbrowse_notify_changed;
        ASSERT_TRUE(sink.open(0, "127.0.0.1"));
        browser_list_lan(sink.port());
    }
    void TearDown() override {
        browser_close();
        mp_settings_path = saved_settings_path;
        mp_host_hooks.mpbrowse_notify_changed = nullptr;
        fe_reset();
        multiplayer_program = false;
        config_static_tear_down();
        KitTest::TearDown();
    }
    // Servers 1..n named "S00".."S{n-1}", each with its values and players.
    static void add(const mpb_server& s, int id) {
        // The port is 9000 plus the id, so id 1 yields the address ending in 9001 that later
        // checks expect.
        browser_on_server_found(id, ("SESSION://UDP@127.0.0.1:" + std::to_string(9000 + id)).c_str(),
                                ("127.0.0.1:" + std::to_string(9000 + id)).c_str(), 0x7F000001u);
        browser_on_values_begin(id);
        browser_on_value(id, "hostname", s.name.c_str());
        for (const auto& [k, v] : s.values) browser_on_value(id, k.c_str(), v.c_str());
        browser_on_values_complete(id);
        browser_on_players_begin(id);
        for (int p = 0; p < s.players; ++p)
            browser_on_player(id, ("P" + std::to_string(p)).c_str(), ("T;skin" + std::to_string(p) + ";0;0;0;").c_str());
        browser_on_players_complete(id);
    }
    // Names count from 0 but ids from 1, so the server with id 3 is called S02.
    static void add_many(int n) {
        char name[8];
        for (int i = 0; i < n; ++i) {
            std::snprintf(name, sizeof name, "S%02d", i);
            add({name, {}, 0}, i + 1);
        }
    }
    // Walks the layer's linked list from its head. Rows drawn as 0 to 7 come back as 7 to 0, which
    // is the order the tests expect.
    std::vector<int> spot_values(int layer, fe_callback callback) {
        std::vector<int> values;
        for (const fe_hotspot* s = fe_layers[layer]; s; s = s->next)
            if (s->callback == callback) values.push_back(s->value);
        return values;
    }
    // Looks for an exact match among all texts recorded so far. Nothing in these tests clears the
    // record, so a check that something was not drawn has to come before the step that draws it.
    bool drew(const std::string& text) {
        for (const auto& t : device.texts)
            if (t.text == text) return true;
        return false;
    }
    // Calls the callback with a zeroed hotspot that carries only the value, so no mouse position
    // or hit test is involved.
    int click(fe_callback callback, int value) {
        fe_hotspot spot{};
        spot.value = value;
        return callback(&spot);
    }
    qvtest::TempDir dir;
    qvtest::ScopedCwd cwd{dir.path()};
    platform::ms_socket sink;
    std::string saved_settings_path;
};

TEST_F(MpBrowse, FilterTextsConnectionNamesAndCleanTexts) {
    // The filter is a bit set: 1 asks for no password, 2 for dedicated, 4 for fleet. So 5 is 1 + 4
    // and gives the password and fleet lines, in bit order.
    const std::pair<int, const char*> filters[] = {
        {0, ""},
        {1, "rule.password = 0\n"},
        {2, "rule.dedicated = 1\n"},
        {5, "rule.password = 0\nrule.fleet = 1\n"},
        {7, "rule.password = 0\nrule.dedicated = 1\nrule.fleet = 1\n"},
    };
    for (const auto& [bits, text] : filters) EXPECT_EQ(mpbrowse_filter_text(bits), text) << bits;
    // 0x103 gives the same name as 3, so the higher bits do not count. Values past the named ones,
    // -1 among them, get the fastest name.
    const std::pair<int, const char*> names[] = {{0, "NO LIMIT"}, {1, "28.8K"}, {3, "128K"}, {5, "384K"},
                                                 {6, "1.5Mbps"},  {9, "1.5Mbps"}, {0x103, "128K"}, {-1, "1.5Mbps"}};
    for (const auto& [value, name] : names) EXPECT_STREQ(mpbrowse_max_connection_name(value), name) << value;
    // Control characters go, including escape and 0x7f, but the printable rest of the escape
    // sequence, [31m, stays.
    EXPECT_EQ(mpbrowse_clean("Red\x1b[31m\nStar\t\x7f!"), "Red[31mStar!");
    EXPECT_EQ(mpbrowse_clean(std::string(500, 'x').c_str()).size(), mpbrowse_text_chars);
    EXPECT_EQ(mpbrowse_clean(nullptr), "");
    const std::pair<int, const char*> keys[] = {{0, "hostname"}, {1, nullptr}, {2, "players"}, {3, "ping"},
                                                {4, "game"},     {5, "map"},   {6, nullptr}};
    // A null key is turned into an empty string on both sides, because a std::string must not be
    // built from null.
    for (const auto& [value, key] : keys) EXPECT_EQ(mpbrowse_sort_key(value) ? std::string(mpbrowse_sort_key(value)) : "",
                                                    key ? std::string(key) : "");
}

TEST_F(MpBrowse, TheDetailsLineAndThePlayersOfTheSelectedServer) {
    add({"Ravelin\r\nFAKE", {{"version", "1.00.05"}, {"server_bandwidth_limit", "0"}, {"server_maxconnection", "3"},
                             {"spawn_time", "10"}, {"start_delay", "5"}, {"allow_ag", "1"}}, 12}, 1);
    add({"Bare", {{"server_bandwidth_limit", "64000"}, {"server_maxconnection", "9"}}, 0}, 2);
    EXPECT_EQ(mpbrowse_details_line(0), "127.0.0.1   V:1.00.05  BL:NO LIMIT  MC:128K  ST:10  SD:5  AG:ON");
    // An absent version drops its whole part, while absent spawn and delay values leave their
    // labels empty and an absent allow_ag reads as OFF.
    EXPECT_EQ(mpbrowse_details_line(1), "127.0.0.1  BL:64000  MC:1.5Mbps  ST:  SD:  AG:OFF");
    mpbrowse_update_count();
    // Nothing is drawn until a row is marked.
    mpbrowse_draw_details();
    EXPECT_EQ(mpbrowse_host, "");
    mpbrowse_selected = 0;
    mpbrowse_marked = 0;
    mpbrowse_draw_details();
    EXPECT_EQ(mpbrowse_host, "RavelinFAKE");
    EXPECT_EQ(mpbrowse_address, "SESSION://UDP@127.0.0.1:9001");
    EXPECT_EQ(mpbrowse_player_count, 12);
    // Players count from P0, so P8 is the ninth and last on the first page.
    EXPECT_TRUE(drew("P8"));
    EXPECT_FALSE(drew("P9"));
    // Nine a page: down moves one at a time until the last nine show.
    struct step {
        int value, first;
    };
    // With 12 players and nine shown, the last start is 12 - 9 = 3. A fourth step down stays at 3,
    // and a fourth step up stays at 0.
    for (const step s : {step{1, 1}, {1, 2}, {1, 3}, {1, 3}, {-1, 2}, {-1, 1}, {-1, 0}, {-1, 0}}) {
        click(mpbrowse_players_clicked, s.value);
        EXPECT_EQ(mpbrowse_player_first, s.first) << s.value;
    }
}

TEST_F(MpBrowse, PagesOfEightAndSortingSelectsTheFirst) {
    add_many(20);
    mpbrowse_update_count();
    ASSERT_EQ(mpbrowse_count, 20);
    EXPECT_EQ(spot_values(2, mpbrowse_row_clicked), (std::vector<int>{7, 6, 5, 4, 3, 2, 1, 0}));
    struct step {
        int value, first;
        bool down_arrow;
    };
    // Twenty servers make pages starting at 0, 8 and 16. At 16 the down arrow is gone, and another
    // step down changes nothing.
    for (const step s : {step{1, 8, true}, {1, 16, false}, {1, 16, false}, {-1, 8, true}, {-1, 0, true}}) {
        // Set anew before each click, so that the -1 below shows this page turn cleared the mark.
        mpbrowse_marked = 3;
        click(mpbrowse_page_clicked, s.value);
        EXPECT_EQ(mpbrowse_first, s.first) << s.value;
        EXPECT_EQ(mpbrowse_marked, -1);
        const std::vector<int> arrows = spot_values(2, mpbrowse_page_clicked);
        EXPECT_EQ(std::count(arrows.begin(), arrows.end(), 1), s.down_arrow ? 1 : 0) << s.first;
    }
    EXPECT_EQ(spot_values(2, mpbrowse_row_clicked).size(), 8u);
    // A start off the page grid: 5 - 8 would be below zero, so the page stops at 0.
    mpbrowse_first = 5;
    click(mpbrowse_page_clicked, -1);
    EXPECT_EQ(mpbrowse_first, 0);
    // The last page holds four rows.
    mpbrowse_first = 16;
    mpbrowse_draw_list();
    EXPECT_EQ(spot_values(2, mpbrowse_row_clicked), (std::vector<int>{19, 18, 17, 16}));

    // Id 3 is S02 in the third row. The new name puts it ahead of every S name, so the sort has to
    // move it to the top.
    browser_on_value(3, "hostname", "AAA");
    browser_on_values_complete(3);
    click(mpbrowse_sort_clicked, 0);
    EXPECT_EQ(mpbrowse_selected, 0);
    EXPECT_EQ(mpbrowse_first, 0);
    EXPECT_STREQ(browser_server_value(0, "hostname"), "AAA");
}

TEST_F(MpBrowse, RefreshDrawsOnlyAfterTheNoticeAndKeepsThePageOnTheGrid) {
    add_many(20);
    // Clears any notice left by adding the servers, so the first refresh has no reason to count
    // them and the count stays 0.
    mpbrowse_changed = 0;
    mpbrowse_refresh();
    EXPECT_EQ(mpbrowse_count, 0);
    // The notice may come from another thread.
    std::thread([] { mpbrowse_notify_changed(); }).join();
    mpbrowse_refresh();
    EXPECT_EQ(mpbrowse_count, 20);
    EXPECT_EQ(mpbrowse_changed.load(), 0);
    // A shorter list moves the last page in; a longer one keeps the page.
    mpbrowse_first = 16;
    mpbrowse_selected = 18;
    browser_close();
    browser_list_lan(sink.port());
    add_many(10);
    mpbrowse_update_count();
    EXPECT_EQ(mpbrowse_first, 8);
    EXPECT_EQ(mpbrowse_selected, -1);
    // The eleventh server still belongs to the page starting at 8, so the start must not move.
    add({"More", {}, 0}, 40);
    mpbrowse_update_count();
    EXPECT_EQ(mpbrowse_first, 8);
    // An idle browser with nothing found is shown as such at once.
    browser_close();
    browser_reset();
    mpbrowse_refresh();
    EXPECT_EQ(mpbrowse_count, 0);
    EXPECT_TRUE(drew("NO SERVERS DETECTED. TRY REFRESH"));
}

// The screen played with the mouse: each click moves the pointer, presses
// for one pass and lets go for three. The servers come with the first pass.
struct mpb_click {
    int x, y;
};
constexpr mpb_click mpb_row0{120, 99}, mpb_join_at{480, 399}, mpb_back_at{550, 399}, mpb_form_ok{430, 399};

class MpBrowseScreen : public MpBrowse {
protected:
    void SetUp() override {
        MpBrowse::SetUp();
        qvtest::demo_tables_load(dir);
        if (HasFatalFailure()) return;
        roster_form_reset();
        for (const char* b : {"srb00.bmp", "srb01.bmp", "srb10.bmp", "srb11.bmp", "srb20.bmp", "srb21.bmp",
                              "srb30.bmp", "srb31.bmp"})
            device.textureSizes[b] = {80, 28};
        campaign_countdown = 0;
        // Known starting values let the join test tell what was changed, the name and the play
        // type, from what was carried over, the speed.
        config.setString("MPName", "Old Name");
        config.setInt("MPConnectSpeed", 3);
        config.setInt("MPMultiPlayType", 0);
    }
    void TearDown() override {
        // Only the path through the form leaves a gamer behind; after going back there may be none
        // to destroy.
        if (gamer) gamer->destroy(1);
        gamer = nullptr;
        roster_form_reset();
        entity_table.clear();
        base_table.clear();
        MpBrowse::TearDown();
        qvtest::demo_tables_reset();
    }
    void play(std::vector<mpb_click> clicks) {
        // The clicks are copied into the script because play returns before the screen runs. The
        // added flag lives in the script too, so the servers are fed once.
        kit_state().script = [clicks, added = false](int pump) mutable {
            // The servers answer once the screen's search has started.
            if (!added && fe_refresh_callback) {
                added = true;
                add({"Ravelin", {{"dedicated", "1"}}, 2}, 1);
                add({"Second", {}, 0}, 2);
            }
            // Writes the name into the form's buffer instead of typing it, and only while the
            // buffer differs.
            if (roster_form_open && std::strcmp(roster_player_name, "Mira Vos") != 0)
                std::strcpy(roster_player_name, "Mira Vos");
            // Each click takes eight pumps and holds the button on the sixth: the first click
            // presses at pump 5, the second at pump 13.
            const size_t step = size_t(pump / 8);
            if (step < clicks.size()) {
                const mpb_click at = clicks[step];
                kit_state().mouse_x = at.x;
                kit_state().mouse_y = at.y;
                kit_state().buttons = pump % 8 == 5 ? 1 : 0;
            }
        };
    }
    // Reads the file, not the config in memory, so it shows what was really saved. The fallback
    // text tells a missing key from an empty one.
    static std::string stored(const char* key) {
        return platform::profile_get_string("multiplayer", key, "(none)", "qvconfig.ini");
    }
};

TEST_F(MpBrowseScreen, BackStoresNothing) {
    // Saving first gives a file with known contents to compare with after the screen closes.
    config.save();
    const std::string before = qvtest::read_file("qvconfig.ini");
    play({mpb_row0, mpb_row0, mpb_back_at});
    EXPECT_EQ(mpbrowse_screen(), int(screen_quit));
    EXPECT_EQ(active_screen, screen_quit);
    EXPECT_EQ(mpbrowse_active, 0);
    // Shows that the row really was picked, so the unchanged file is not just the result of clicks
    // that missed.
    EXPECT_EQ(mpbrowse_host, "Ravelin");
    EXPECT_EQ(qvtest::read_file("qvconfig.ini"), before);
    EXPECT_STREQ(config.mpLastServerAddress(), "");
}

TEST_F(MpBrowseScreen, JoinRunsTheFormAndStoresTheServerAndTheName) {
    // A fatal assertion inside the helper ends only the helper; the wrapper makes it end this test
    // as well.
    ASSERT_NO_FATAL_FAILURE(qvtest::commander_form_tables("MP_PROCONZ", "Procon Gate"));
    // The Internet type and the dedicated filter are chosen, the first
    // server is picked, join, the form's OK.
    play({{455, 138}, {455, 343}, mpb_row0, mpb_row0, mpb_join_at, mpb_form_ok, mpb_form_ok});
    EXPECT_EQ(mpbrowse_screen(), int(screen_3d_view));
    EXPECT_EQ(return_screen, screen_3d_view);
    // Type 1 comes from the click at y 138 and filter 2, dedicated, from the click at y 343.
    EXPECT_EQ(mpbrowse_type, 1);
    EXPECT_EQ(mpbrowse_filters, 2);
    EXPECT_EQ(stored("MPLastServerName"), "Ravelin");
    EXPECT_EQ(stored("MPLastServerAddress"), "SESSION://UDP@127.0.0.1:9001");
    EXPECT_EQ(stored("MPName"), "Mira Vos");
    EXPECT_EQ(stored("MPMultiPlayType"), "1");
    EXPECT_EQ(stored("MPConnectSpeed"), "3");
    ASSERT_NE(gamer, nullptr);
    EXPECT_STREQ(gamer->name, "Mira Vos");
}

}  // namespace
