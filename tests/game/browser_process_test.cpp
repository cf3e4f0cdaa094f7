// Servers find their players, as processes on loopback: qvmaster on a free
// port with a heartbeat period of 3 s, two qvrnmp servers advertising through
// it (one with a password) and the test's own server list. The Internet list
// shows both with their values; a scripted player's row appears; the filter
// for open servers keeps one; sorting is byte-wise; random datagrams to the
// master and to a server change nothing; a killed server leaves the list
// after three periods. A LAN server is found by a LAN search at its port, a
// "-nms" server by neither list.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "multiplayer/multiplayer.h"
#include "platform/platform.h"
#include "tests/game/support/server_process.h"
#include "tests/support/headless_process.h"
#include "tests/support/net_peer.h"
#include "tests/support/test_support.h"

namespace {

using qvtest::net_peer;

// A list run to its end: the master's reply (or the LAN search) and every
// server's values and ping, the scripted peers pumped meanwhile.
void browser_run(const std::function<void()>& start, std::initializer_list<net_peer*> peers) {
    start();
    for (int i = 0; i < 500; ++i) {
        browser_pump();
        for (net_peer* p : peers) p->pump();
        if (i > 0 && !browser_working()) break;
        platform::sleep_ms(10);
    }
}

std::map<std::string, int> browser_rows() {
    std::map<std::string, int> rows;
    for (int i = 0; i < browser_count; ++i) rows[browser_server_value(i, "hostname")] = i;
    return rows;
}

// Lists until `done` holds (a server's heartbeat or expiry takes seconds).
bool browser_until(const std::string& filter, const std::function<bool()>& done,
                   std::initializer_list<net_peer*> peers = {}, int seconds = 20) {
    for (int tries = 0; tries < seconds; ++tries) {
        browser_run([&] { browser_list_internet(filter.c_str()); }, peers);
        if (done()) return true;
        for (int i = 0; i < 50; ++i) {
            for (net_peer* p : peers) p->pump();
            platform::sleep_ms(10);
        }
    }
    return false;
}

TEST(BrowserProcess, ServersAdvertiseAndTheListsFindThem) {
    qvtest::master_process master;
    ASSERT_TRUE(master.start());
    const std::string master_line = "metaserverIP=127.0.0.1:" + std::to_string(master.port) + "\n";
    qvtest::TempDir list_dir, alpha_dir, bravo_dir;
    mp_settings_path = list_dir.write("qvsetupmp.ini", "[server]\nlan_query_address=127.0.0.1\n" + master_line).string();
    qvtest::server_process alpha, bravo;
    const std::string common = "[server]\nserver_port=0\nserver_type=1\nserver_client_limit=8\n" + master_line;
    ASSERT_NO_FATAL_FAILURE(alpha.start(alpha_dir, common + "server_name=Alpha\n", true));
    ASSERT_NO_FATAL_FAILURE(bravo.start(bravo_dir, common + "server_name=Bravo\nserver_password=Kestrel9\n", true));

    ASSERT_TRUE(browser_until("", [] { return browser_count == 2; })) << browser_count;
    EXPECT_EQ(browser_internet, 1);
    EXPECT_EQ(browser_status, "Idle");
    std::map<std::string, int> rows = browser_rows();
    ASSERT_EQ(rows.size(), 2u);
    struct expected {
        const char* hostname;
        uint16_t port;
        const char* locked;
    } servers[] = {{"Alpha", alpha.port, "0"}, {"Bravo", bravo.port, "1"}};
    for (const expected& e : servers) {
        SCOPED_TRACE(e.hostname);
        ASSERT_EQ(rows.count(e.hostname), 1u);
        const int i = rows[e.hostname];
        EXPECT_EQ(std::string(browser_server_value(i, "hostport")), "127.0.0.1:" + std::to_string(e.port));
        EXPECT_STREQ(browser_server_value(i, "clients"), "0");
        EXPECT_STREQ(browser_server_value(i, "maxclients"), "8");
        EXPECT_STRNE(browser_server_value(i, "map"), "");
        EXPECT_STREQ(browser_server_value(i, "private"), e.locked);
        EXPECT_STREQ(browser_server_value(i, "password"), e.locked);
        EXPECT_STRNE(browser_server_value(i, "ping"), "");
    }

    browser_sort("hostname");
    EXPECT_STREQ(browser_server_value(0, "hostname"), "Alpha");
    browser_sort("ping");
    EXPECT_LE(std::string(browser_server_value(0, "ping")), std::string(browser_server_value(1, "ping")));

    // A player on Alpha gets a row: its name and ship, team and experience.
    auto ann = std::make_unique<net_peer>(alpha.port, net_peer::protocol, "127.0.0.2");
    ASSERT_TRUE(qvtest::net_until([&] { return !ann->payloads(session_channel_game).empty(); }, nullptr, {ann.get()},
                                  10000));
    const mpm_logon_ok own = mp_logon_message(1, 2, "Ann", "Ark", "fig", 0, ann->id, 0, 0);
    ann->send_session(session_channel_game,
                      std::string(reinterpret_cast<const char*>(own.wire_data()), size_t(own.wire_length())));
    ASSERT_TRUE(browser_until(
        "",
        [] {
            const std::map<std::string, int> r = browser_rows();
            return r.count("Alpha") && browser_first_player(r.at("Alpha")) &&
                   std::string(browser_player_value("name")) == "Ann (Ark)";
        },
        {ann.get()}));
    EXPECT_NE(std::string(browser_player_value("team")).find('/'), std::string::npos);
    EXPECT_STRNE(browser_player_value("skin"), "");
    EXPECT_STREQ(browser_server_value(browser_rows().at("Alpha"), "clients"), "1");

    // Only the open server passes the browser's filter.
    browser_run([] { browser_list_internet("rule.password = 0\n"); }, {ann.get()});
    ASSERT_EQ(browser_count, 1);
    EXPECT_STREQ(browser_server_value(0, "hostname"), "Alpha");

    // Random datagrams to the master and to a server's port change nothing.
    platform::ms_socket noise;
    ASSERT_TRUE(noise.open(0, "127.0.0.1"));
    const std::vector<std::string> junk = {"random", std::string("QVMS\x01\x01", 6) + "no line end",
                                           std::string("QVMS\x01\x02", 6), std::string(1300, 'Q'),
                                           std::string("QVMS\x01\x04", 6) + "server=10.9.9.9:1\n"};
    for (const std::string& d : junk) {
        noise.send(0x7F000001, master.port, d);
        noise.send(0x7F000001, alpha.port, d);
    }
    browser_run([] { browser_list_internet(""); }, {ann.get()});
    EXPECT_EQ(browser_count, 2);
    EXPECT_FALSE(ann->disconnected);

    // A killed server leaves the list once three periods pass.
    bravo.kill_now();
    ASSERT_TRUE(browser_until("", [] { return browser_count == 1; }, {ann.get()}));
    EXPECT_STREQ(browser_server_value(0, "hostname"), "Alpha");

    // A LAN server is found at its port by a LAN search and not through the
    // master; a "-nms" server is found by neither.
    qvtest::TempDir charlie_dir, delta_dir;
    qvtest::server_process charlie, delta;
    ASSERT_NO_FATAL_FAILURE(
        charlie.start(charlie_dir, "[server]\nserver_port=0\nserver_type=0\nserver_name=Charlie\n", true));
    ASSERT_NO_FATAL_FAILURE(delta.start(delta_dir, common + "server_name=Delta\n", false));
    browser_run([&] { browser_list_lan(charlie.port); }, {ann.get()});
    EXPECT_EQ(browser_internet, 0);
    ASSERT_EQ(browser_count, 1);
    EXPECT_STREQ(browser_server_value(0, "hostname"), "Charlie");
    browser_run([&] { browser_list_lan(delta.port); }, {ann.get()});
    EXPECT_EQ(browser_count, 0);
    for (int i = 0; i < 6; ++i) {  // past Delta's first heartbeat, had it sent one
        ann->pump();
        platform::sleep_ms(500);
    }
    browser_run([] { browser_list_internet(""); }, {ann.get()});
    EXPECT_EQ(browser_rows(), (std::map<std::string, int>{{"Alpha", 0}}));
    browser_close();
}

}  // namespace
