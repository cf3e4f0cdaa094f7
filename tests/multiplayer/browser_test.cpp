// The server list and the advertiser together in one process: sorting is
// byte-wise and keeps its key; player rows and the rule cursor; callbacks
// for unknown servers and indexes past the end change nothing; a LAN search
// finds an advertising server with its values, players and ping; the
// description is refreshed at most once a second on the LAN and every 5 s
// through the master, which gets heartbeats and a removal; the busy flag
// stays 0 where nothing advertises; the game port answers one address at
// most its cap of queries and pings a second while others still get theirs.
#include "multiplayer/browser.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/core.h"
#include "multiplayer/advertise.h"
#include "multiplayer/clients.h"
#include "multiplayer/network.h"
#include "multiplayer/server_settings.h"
#include "multiplayer/session.h"
#include "platform/platform.h"
#include "tests/multiplayer/loopback_server.h"
#include "tests/support/test_support.h"

namespace {

int browser_notified = 0;

class Browser : public testing::Test {
protected:
    void SetUp() override {
        mp_clients_reset();
        mp_server_settings_reset();
        browser_notified = 0;
        mp_host_hooks.mpbrowse_notify_changed = [] { ++browser_notified; };
        ASSERT_TRUE(sink_.open(0, "127.0.0.1"));
        settings("");
    }
    void TearDown() override {
        advertise_stop();
        advertising_on = 0;
        session_channel.reset();
        browser_close();
        mp_host_hooks.mpbrowse_notify_changed = nullptr;
        mp_clients_reset();
        mp_server_settings_reset();
        program_mode_reset();
    }
    void settings(const std::string& server_lines) {
        mp_settings_path = dir_.write("qvsetupmp.ini", "[server]\nlan_query_address=127.0.0.1\n" + server_lines).string();
    }
    // A list whose search went to a socket that never answers.
    void quiet_list() { browser_list_lan(sink_.port()); }
    static std::vector<std::string> hostnames() {
        std::vector<std::string> out;
        for (int i = 0; i < browser_count; ++i) out.push_back(browser_server_value(i, "hostname"));
        return out;
    }

    qvtest::TempDir dir_;
    platform::ms_socket sink_;
};

TEST_F(Browser, SortingIsByteWiseAndTheKeyIsKept) {
    quiet_list();
    EXPECT_EQ(browser_status, "Scanning...");
    const char* names[] = {"Delta", "alpha", "Bravo", "Charlie"};
    const char* pings[] = {"35.0000", "100.0000", "9.5000", "35.0000"};
    const char* players[] = {"20", "100", nullptr, "3"};
    for (int id = 0; id < 4; ++id) {
        browser_on_server_found(id + 1, "SESSION://UDP@127.0.0.1:1", "127.0.0.1:1", 0x7F000001);
        browser_on_value(id + 1, "hostname", names[id]);
        browser_on_value(id + 1, "ping_text", pings[id]);
        if (players[id]) browser_on_value(id + 1, "players", players[id]);
    }
    ASSERT_EQ(browser_count, 4);
    struct row {
        const char* key;
        std::vector<std::string> order;
    } rows[] = {
        {"nothing", {"Delta", "alpha", "Bravo", "Charlie"}},  // no server has it: as it was
        {"hostname", {"Bravo", "Charlie", "Delta", "alpha"}},  // bytes: capitals first
        {"ping_text", {"alpha", "Charlie", "Delta", "Bravo"}},  // 100 before 35 before 9; ties keep their order
        {"players", {"Bravo", "alpha", "Delta", "Charlie"}},  // missing counts as ""
    };
    for (const row& r : rows) {
        const int before = browser_notified;
        browser_sort(r.key);
        EXPECT_EQ(hostnames(), r.order) << r.key;
        EXPECT_EQ(browser_notified, before + 1);
    }
    // The kept key sorts a server found later.
    browser_sort("hostname");
    browser_on_server_found(9, "SESSION://UDP@127.0.0.1:1", "127.0.0.1:1", 0x7F000001);
    browser_on_value(9, "hostname", "Able");
    browser_on_values_complete(9);
    EXPECT_EQ(hostnames().front(), "Able");
    browser_sort(nullptr);
    browser_on_value(9, "hostname", "zulu");
    browser_on_values_complete(9);
    EXPECT_EQ(hostnames().front(), "zulu");
}

TEST_F(Browser, PlayerRowsAndTheRuleCursor) {
    quiet_list();
    browser_on_server_found(4, "SESSION://UDP@10.1.2.3:2302", "10.1.2.3:2302", 0x0A010203);
    browser_on_values_begin(4);
    browser_on_value(4, "hostname", "Ravelin");
    browser_on_value(4, "dedicated", "1");
    browser_on_players_begin(4);
    browser_on_player(4, "Ann (Ark)", "TER/MIL;1200;;;;");
    browser_on_player(4, "Bob (Bay)", "UXP/ANY;0");  // a cut detail keeps what it holds
    browser_on_ping(4, 0.0125);

    ASSERT_TRUE(browser_first_player(0));
    const std::vector<std::pair<const char*, const char*>> ann = {
        {"name", "Ann (Ark)"}, {"team", "TER/MIL"}, {"skin", "1200"}, {"score", ""}, {"ping", ""}, {"time", ""}};
    for (const auto& [key, value] : ann) EXPECT_STREQ(browser_player_value(key), value) << key;
    ASSERT_TRUE(browser_next_player());
    EXPECT_STREQ(browser_player_value("team"), "UXP/ANY");
    EXPECT_STREQ(browser_player_value("skin"), "");
    EXPECT_FALSE(browser_next_player());
    EXPECT_STREQ(browser_player_value("name"), "");

    std::string rules;
    for (bool on = browser_first_rule(0); on; on = browser_next_rule())
        rules += std::string(browser_rule_key()) + "=" + browser_rule_value() + " ";
    EXPECT_EQ(rules,
              "address=SESSION://UDP@10.1.2.3:2302 dedicated=1 hostname=Ravelin hostport=10.1.2.3:2302 "
              "ipaddress=10.1.2.3 ping=12.5000 ");
    EXPECT_EQ(browser_rule_key(), nullptr);
    EXPECT_EQ(browser_rule_value(), nullptr);
    // A new description starts from the list's own keys, the ping kept.
    browser_on_values_begin(4);
    ASSERT_TRUE(browser_first_rule(0));
    EXPECT_STREQ(browser_server_value(0, "hostname"), "");
    EXPECT_STREQ(browser_server_value(0, "ping"), "12.5000");
}

TEST_F(Browser, UnknownServersAndIndexesPastTheEndChangeNothing) {
    // Before any list exists, nothing answers and nothing breaks.
    EXPECT_STREQ(browser_server_value(0, "hostname"), "");
    EXPECT_FALSE(browser_first_rule(0));
    EXPECT_EQ(browser_rule_key(), nullptr);
    browser_on_value(1, "hostname", "x");
    quiet_list();
    browser_on_server_found(1, "SESSION://UDP@127.0.0.1:1", "127.0.0.1:1", 0x7F000001);
    browser_on_value(1, "hostname", "Kept");
    const int notified = browser_notified;
    browser_on_values_begin(7);
    browser_on_value(7, "hostname", "Other");
    browser_on_values_complete(7);
    browser_on_players_begin(7);
    browser_on_player(7, "Ann", "TER/MIL;1;;;;");
    browser_on_players_complete(7);
    browser_on_ping(7, 1);
    browser_on_value(1, "hostport", "10.0.0.1:1");  // the list's own keys stay the list's
    EXPECT_EQ(browser_notified, notified);
    EXPECT_EQ(browser_count, 1);
    EXPECT_STREQ(browser_server_value(0, "hostname"), "Kept");
    EXPECT_STREQ(browser_server_value(0, "hostport"), "127.0.0.1:1");
    for (int index : {-1, 1, 1000}) {
        EXPECT_STREQ(browser_server_value(index, "hostname"), "") << index;
        EXPECT_FALSE(browser_first_player(index));
        EXPECT_FALSE(browser_next_player());
        EXPECT_FALSE(browser_first_rule(index));
        EXPECT_FALSE(browser_next_rule());
        EXPECT_EQ(browser_rule_key(), nullptr);
    }
    // A list reply from what is not the master, a pong nobody asked for and
    // junk change nothing either.
    const std::string reply = platform::ms_encode(platform::ms_list_reply, {{"server", "10.0.0.9:7"}}).front();
    const std::string pong = platform::ms_encode(platform::ms_pong, {{"token", "1"}}).front();
    for (const std::string& bytes : {reply, pong, std::string("junk")})
        browser_read_datagram(0x0A000009, 7, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    EXPECT_EQ(browser_count, 1);
}

TEST_F(Browser, ALanSearchFindsAnAdvertisingServerWithItsValuesPlayersAndPing) {
    const uint16_t port = qvtest::open_loopback_server();
    ASSERT_NE(port, 0);
    std::snprintf(server_name, sizeof server_name, "%s", "Ravelin");
    std::snprintf(server_password, sizeof server_password, "%s", "Kestrel9");
    mp_client& ann = mp_clients[2];
    ann.session_id = 2;
    ann.player_no = 2;
    std::snprintf(ann.name, sizeof ann.name, "Ann");
    std::snprintf(ann.ship_name, sizeof ann.ship_name, "Ark");
    ann.race = 1;
    ann.caste = 0;
    ann.experience = 1200;
    mp_client_count = 1;
    ASSERT_TRUE(advertise_start(port, false, "SESSION://UDP@127.0.0.1"));
    advertising_on = 1;
    mp_advertise_step();

    ASSERT_TRUE(browser_list_lan(port));
    platform::net_session* kit = session_channel->getSession();
    for (int i = 0; i < 300 && (browser_count == 0 || std::string(browser_server_value(0, "ping")).empty() ||
                                browser_status != "Idle");
         ++i) {
        kit->poll();
        browser_pump();
        if (i == 0) {
            mp_advertise_step();
            EXPECT_EQ(browser_busy, 1);  // the advertising server's check sees the list working
        }
        platform::sleep_ms(10);
    }
    ASSERT_EQ(browser_count, 1);
    EXPECT_EQ(browser_internet, 0);
    const std::vector<std::pair<const char*, std::string>> values = {
        {"hostname", "Ravelin"}, {"clients", "1"}, {"password", "1"}, {"private", "1"}, {"dedicated", "1"},
        {"ipaddress", "127.0.0.1"}, {"hostport", "127.0.0.1:" + std::to_string(port)},
    };
    for (const auto& [key, value] : values) EXPECT_EQ(browser_server_value(0, key), value) << key;
    float ping = -1;
    EXPECT_EQ(std::sscanf(browser_server_value(0, "ping"), "%f", &ping), 1);
    EXPECT_GE(ping, 0);
    ASSERT_TRUE(browser_first_player(0));
    EXPECT_STREQ(browser_player_value("name"), "Ann (Ark)");
    EXPECT_STREQ(browser_player_value("team"), "TER/MIL");
    EXPECT_STREQ(browser_player_value("skin"), "1200");
    EXPECT_FALSE(browser_next_player());
    mp_advertise_step();
    EXPECT_EQ(browser_busy, 0);

    // A client runs no check: its busy flag stays 0 while its list works.
    advertising_on = 0;
    browser_list_lan(port);
    mp_advertise_step();
    EXPECT_TRUE(browser_working());
    EXPECT_EQ(browser_busy, 0);
}

TEST_F(Browser, TheDescriptionIsRefreshedAtMostOnceASecondOnTheLanAndEveryFiveSecondsThroughTheMaster) {
    const uint16_t port = qvtest::open_loopback_server();
    ASSERT_NE(port, 0);
    platform::ms_socket master;
    ASSERT_TRUE(master.open(0, "127.0.0.1"));
    settings("metaserverIP=127.0.0.1:" + std::to_string(master.port()) + "\n");
    platform::net_session* kit = session_channel->getSession();
    const auto heard = [&] {
        std::vector<int> kinds;
        uint32_t ip = 0;
        uint16_t from = 0;
        std::string bytes;
        for (int i = 0; i < 50; ++i) {
            kit->flush();
            while (master.receive(ip, from, bytes)) {
                EXPECT_EQ(from, port);  // from the game port itself
                kinds.push_back(bytes.size() > 5 ? bytes[5] : 0);
            }
            if (!kinds.empty()) break;
            platform::sleep_ms(5);
        }
        return kinds;
    };
    struct row {
        bool via_master;
        double since;
        bool refreshed;
    } rows[] = {{false, 0.5, false}, {false, 1.5, true}, {true, 1.5, false}, {true, 4.5, false}, {true, 5.5, true}};
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.via_master << " " << r.since);
        advertise_start(port, r.via_master, "SESSION://UDP@127.0.0.1");
        advertising_on = 1;
        mp_advertise_step();  // the first check refreshes at once
        EXPECT_EQ(heard(), r.via_master ? std::vector<int>{platform::ms_heartbeat} : std::vector<int>{});
        const double set = kit->time() - r.since;
        advertise_last_refresh = set;
        mp_advertise_step();
        EXPECT_EQ(advertise_last_refresh != set, r.refreshed);
        if (r.via_master && r.refreshed) {
            EXPECT_EQ(heard(), std::vector<int>{platform::ms_heartbeat});
        }
        advertise_stop();
        EXPECT_EQ(heard(), r.via_master ? std::vector<int>{platform::ms_removal} : std::vector<int>{});
        EXPECT_FALSE(advertise_heartbeat("x"));
    }
}

TEST_F(Browser, TheGamePortAnswersOneAddressUpToItsCapAndOthersStill) {
    const uint16_t port = qvtest::open_loopback_server();
    ASSERT_NE(port, 0);
    ASSERT_TRUE(advertise_start(port, false, "SESSION://UDP@127.0.0.1"));
    advertising_on = 1;
    mp_advertise_step();
    platform::net_session* kit = session_channel->getSession();
    platform::ms_socket flooder, other;
    ASSERT_TRUE(flooder.open(0, "127.0.0.1"));
    ASSERT_TRUE(other.open(0, "127.0.0.2"));
    const std::string ping = platform::ms_encode(platform::ms_ping, {{"token", "7"}}).front();
    const int sent = 3 * advertise_queries_per_second;
    for (int i = 0; i < sent; ++i) ASSERT_TRUE(flooder.send(0x7F000001, port, ping));
    ASSERT_TRUE(other.send(0x7F000001, port, ping));
    const auto pongs = [&](platform::ms_socket& asker) {
        int count = 0;
        uint32_t ip = 0;
        uint16_t from = 0;
        std::string bytes;
        while (asker.receive(ip, from, bytes)) count += bytes.size() > 5 && bytes[5] == platform::ms_pong ? 1 : 0;
        return count;
    };
    int flooder_pongs = 0, other_pongs = 0;
    for (int i = 0; i < 30; ++i) {
        kit->poll();
        kit->flush();
        platform::sleep_ms(10);
        flooder_pongs += pongs(flooder);
        other_pongs += pongs(other);
    }
    // The burst may straddle the turn of a second, which starts the counts
    // afresh once: never more than two seconds' worth.
    EXPECT_GE(flooder_pongs, advertise_queries_per_second);
    EXPECT_LE(flooder_pongs, 2 * advertise_queries_per_second);
    EXPECT_EQ(other_pongs, 1);
}

}  // namespace
