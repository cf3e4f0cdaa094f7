// A client meets its server: over loopback against a scripted server, the
// logon without a password, with a right and a wrong "+password", Escape in
// the prompt, another version; a life's end runs to the next logon. Tables:
// the link rates and the time message's clocks and players.
#include "multiplayer/client_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "multiplayer/ban_list.h"
#include "multiplayer/logon.h"
#include "multiplayer/network.h"
#include "multiplayer/object_ids.h"
#include "multiplayer/server_settings.h"
#include "multiplayer/session.h"
#include "platform/platform.h"
#include "player/player.h"
#include "tests/support/net_server_peer.h"
#include "tests/support/test_support.h"
#include "world/world.h"

namespace {

using qvtest::net_delivery;
using qvtest::net_server_peer;

// The length is passed explicitly, so zero bytes inside a message survive the copy into the
// string.
template <typename T>
std::string client_wire(const T& m) {
    return std::string(reinterpret_cast<const char*>(m.wire_data()), size_t(m.wire_length()));
}

// Decodes everything the peer has collected and keeps the messages of one type. The scan starts at
// the first payload on each call, so results accumulate over a test: callers compare total counts
// or remember how far they have read.
std::vector<mp_decoded> client_messages(const net_server_peer& s, int type) {
    std::vector<mp_decoded> out;
    for (const std::string& bytes : s.payloads()) {
        mp_decoded d;
        // A payload that does not decode is skipped without failing the test, so the counts cover
        // decodable messages only.
        if (mp_decode(reinterpret_cast<const uint8_t*>(bytes.data()), int(bytes.size()), d) != mp_decode_result::ok)
            continue;
        if (d.message().type == type) out.push_back(d);
    }
    return out;
}

// What the scripted server does at each pump of the client's waits.
net_server_peer* client_server = nullptr;
// Empty means the server is only pumped. Scripts keep their progress in mutable captures, because
// they run again at each pump.
std::function<void()> client_script;
// The password prompt's keys: each call takes the next answer (0 typing, 1
// Enter, 2 Escape) with the line typed so far.
struct client_key {
    int answer;
    // The line carries the prompt's trailing cursor: "Kestrel9_" with Enter is expected to yield
    // an answer that matches "Kestrel9".
    const char* line;
};
// Consumed from the front. Once it is empty the hook answers 2, Escape, so a test that scripts too
// few keys leaves the prompt instead of waiting in it.
std::vector<client_key> client_keys;
// Counts the steps that ask for a key; the reset call is not one of them.
int client_prompt_calls = 0;
// Holds each run of identical notices once, so a text redrawn at every step takes a single entry.
std::vector<std::string> client_notices;

// The client's network step beside the scripted server's.
void client_step() {
    // The tests pass this to net_until after the connect or session call has returned, when
    // messages may still be under way. It does not run client_script, so the server sends no
    // further scripted replies here.
    mp_process_messages(10);
    client_server->pump();
}

// Runs the real client code against a peer on loopback. The host hooks stand in for the message
// pump, the prompt's keyboard and the screen, and they reach the test through the globals above.
// Those globals and the multiplayer state are process-wide, so they are reset both before and
// after each test.
class ClientSession : public testing::Test {
protected:
    void SetUp() override {
        mp_clients_reset();
        mp_ids_reset();
        mp_network_reset();
        mp_logon_reset();
        mp_client_session_reset();
        session_channel_reset();
        multiplayer_program = true;
        dedicated_server = 0;
        network_client = 1;
        connect_password[0] = 0;
        tick_clock_ms = 0;
        client_keys.clear();
        client_prompt_calls = 0;
        client_notices.clear();
        // The temporary directory becomes current before the configuration is built, and TearDown
        // leaves it only after the configuration is torn down.
        cwd = std::make_unique<qvtest::ScopedCwd>(dir.path());
        ASSERT_TRUE(config.build());
        server = std::make_unique<net_server_peer>();
        client_server = server.get();
        char address[32];
        // The port is known only once the peer exists. mp_connect() takes no address, so it has to
        // be in the configuration before a test connects.
        std::snprintf(address, sizeof address, "127.0.0.1:%d", int(server->port));
        config.setMpLastServerAddress(address);
        config.setString("MPName", "Ivo");
        mp_host_hooks = {};
        // Pumps on both sides of the script: the first lets the script see what the client has
        // just sent, the second moves along what the script has sent in reply.
        mp_host_hooks.pump_messages = [] {
            client_server->pump();
            if (client_script) client_script();
            client_server->pump();
        };
        mp_host_hooks.password_step = [](bool reset, char* line, size_t size) {
            // A reset only prepares the prompt, so it must neither use up a scripted key nor count
            // as a call.
            if (reset) return 0;
            ++client_prompt_calls;
            if (client_keys.empty()) return 2;
            const client_key k = client_keys.front();
            client_keys.erase(client_keys.begin());
            std::snprintf(line, size, "%s", k.line);
            return k.answer;
        };
        mp_host_hooks.draw_notice = [](const char* text) {
            if (client_notices.empty() || client_notices.back() != text) client_notices.push_back(text);
        };
    }
    void TearDown() override {
        // The script captures this fixture and the hooks use client_server, so the script goes
        // first, and the channel is reset while the peer still exists. The hooks themselves are
        // cleared after that.
        client_script = nullptr;
        session_channel_reset();
        client_server = nullptr;
        server.reset();
        mp_host_hooks = {};
        mp_clients_reset();
        mp_ids_reset();
        mp_network_reset();
        mp_logon_reset();
        mp_client_session_reset();
        program_mode_reset();
        connect_password[0] = 0;
        tick_clock_ms = 0;
        config.tear_down();
        cwd.reset();
    }
    // The server's acknowledgement: player 1, the client's id 1.
    void acknowledge(int32_t challenge, const char* version = "1.00.05", int32_t spawn = 0) {
        mpm_logon_ok ack = mp_logon_message(0, 0, "", "", "", 1, 1, challenge, 0);
        mp_set_text(ack.version, version);
        ack.spawn_time = spawn;
        server->send(client_wire(ack));
    }
    // A server with a password: the first acknowledgement challenges, each
    // answer is checked and answered as the server does.
    void serve_password(const char* password) {
        // The lambda keeps the bare password pointer after this function returns, so callers must
        // pass text that outlives the connection, such as a literal.
        client_script = [this, password, acked = false, answered = size_t(0)]() mutable {
            // Until the client has been heard from there is nobody to send to.
            if (!server->has_client()) return;
            if (!acked) {
                acked = true;
                acknowledge(4321);
                return;
            }
            // The list holds all answers so far; "answered" makes sure each gets exactly one
            // acknowledgement.
            const std::vector<mp_decoded> answers = client_messages(*server, 23);
            // A wrong answer repeats the same challenge. With "kestrel" and then "Kestrel9" the
            // client receives 4321, 4321 and finally 0.
            for (; answered < answers.size(); ++answered)
                acknowledge(mp_password_matches(answers[answered].as<mpm_password>().digest, 4321, password) ? 0 : 4321);
        };
    }
    // Members are destroyed in reverse order, so the working directory is given back before the
    // directory object goes.
    qvtest::TempDir dir;
    std::unique_ptr<qvtest::ScopedCwd> cwd;
    std::unique_ptr<net_server_peer> server;
};

TEST_F(ClientSession, WithoutAPasswordTheClientLogsOnWithItsName) {
    client_script = [this, acked = false]() mutable {
        if (server->has_client() && !acked) {
            acked = true;
            acknowledge(0);
        }
    };
    ASSERT_TRUE(mp_connect());
    // mp_connect() may return before the peer has received the logon, so the check has to keep
    // both sides running.
    ASSERT_TRUE(qvtest::net_until([&] { return !client_messages(*server, 2).empty(); }, client_step));
    const std::vector<mp_decoded> logons = client_messages(*server, 2);
    // The client's own logon is type 2 and has the same layout as the server's acknowledgement.
    const mpm_logon_ok& own = logons[0].as<mpm_logon_ok>();
    EXPECT_STREQ(own.name, "Ivo");
    EXPECT_EQ(int(own.player_no), 1);
    EXPECT_EQ(int32_t(own.challenge), 0);
    EXPECT_EQ(mp_own_slot, 1);
    EXPECT_EQ(client_prompt_calls, 0);
    EXPECT_EQ(mp_address_ipv4(mp_clients[0].address), 0x7F000001u);
}

TEST_F(ClientSession, ARightPasswordOnTheCommandLineNeedsNoPrompt) {
    std::snprintf(connect_password, sizeof connect_password, "%s", "Kestrel9");
    serve_password("Kestrel9");
    ASSERT_TRUE(mp_connect());
    EXPECT_EQ(client_prompt_calls, 0);
    // One answer means the command-line password settled the first challenge; a refusal would have
    // brought a second challenge.
    EXPECT_EQ(client_messages(*server, 23).size(), 1u);
}

TEST_F(ClientSession, AWrongPasswordFallsBackToThePrompt) {
    std::snprintf(connect_password, sizeof connect_password, "%s", "kestrel");
    serve_password("Kestrel9");
    // Two typing steps and then Enter: only Enter sends an answer.
    client_keys = {{0, "Kes_"}, {0, "Kestrel9_"}, {1, "Kestrel9_"}};
    ASSERT_TRUE(mp_connect());
    EXPECT_EQ(client_prompt_calls, 3);
    const std::vector<mp_decoded> answers = client_messages(*server, 23);
    // The first answer came from the command line, the second from the prompt.
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_TRUE(mp_password_matches(answers[1].as<mpm_password>().digest, 4321, "Kestrel9"));
    EXPECT_EQ(prompt_state, 0);
}

TEST_F(ClientSession, EscapeInThePromptSendsALogoffAndFails) {
    serve_password("Kestrel9");
    // connect_password is empty here, so the first challenge leads straight to the prompt.
    client_keys = {{0, "K_"}, {2, "K_"}};
    EXPECT_FALSE(mp_connect());
    EXPECT_FALSE(mp_clients[0].is_connected());
    EXPECT_TRUE(qvtest::net_until([&] { return !client_messages(*server, 3).empty(); }, client_step));
    EXPECT_TRUE(client_messages(*server, 23).empty());
    // The version flag stays set, which tells this failure apart from a version mismatch.
    EXPECT_EQ(int(version_ok), 1);
}

TEST_F(ClientSession, AnotherVersionFailsWithTheMismatchText) {
    client_script = [this, acked = false]() mutable {
        if (server->has_client() && !acked) {
            acked = true;
            // The challenge is 0, so the version alone makes the connection fail.
            acknowledge(0, "2.00.00");
        }
    };
    EXPECT_FALSE(mp_connect());
    EXPECT_EQ(int(version_ok), 0);
    EXPECT_EQ(mp_version_mismatch_text(), "CLIENT VERSION 1.00.05 INCOMPATIBLE WITH SERVER VERSION 2.00.00|OK");
    EXPECT_TRUE(client_messages(*server, 2).empty());  // no own logon
}

// A life ends: the own objects leave with reason 2, the countdown runs in
// whole seconds, and the next life starts with a new logon; the front end
// then ends the run.
dynamic* client_life_object = nullptr;
// Shared by the two hooks below: the main loop counts lives and the front end decides by the
// count.
int client_lives = 0;

TEST_F(ClientSession, ALifesEndRunsToTheNextLogon) {
    client_script = [this, acked = false]() mutable {
        if (server->has_client() && !acked) {
            acked = true;
            acknowledge(0, "1.00.05", 2);
        }
    };
    auto object = std::make_unique<dynamic>();
    object->flags = object_is_dynamic;
    client_life_object = object.get();
    client_lives = 0;
    // Each life ends at once, but first gives the object a network id, so there is an own object
    // to withdraw when the life is over.
    mp_host_hooks.main_loop = [] {
        ++client_lives;
        mp_assign_id(client_life_object);
        loop_exit_state = 0;
        return 0;
    };
    // 20 leads to another life and 99 ends the run, so exactly two lives are played.
    mp_host_hooks.enter_frontend = [] { return client_lives < 2 ? 20 : 99; };
    EXPECT_EQ(mp_client_session(), 1);
    EXPECT_EQ(client_lives, 2);
    // Runs while the object still exists; it is freed only at the end of the test.
    object_handles_reset();
    client_life_object = nullptr;
    // The countdown between the lives, in whole seconds.
    const std::vector<std::string> expected{"RESPAWN IN 1 SECONDS...", "RESPAWN IN 0 SECONDS..."};
    // Looks for the two texts side by side. This works because the notice hook drops repeats;
    // other notices may come before or after.
    EXPECT_NE(std::search(client_notices.begin(), client_notices.end(), expected.begin(), expected.end()),
              client_notices.end());
    EXPECT_TRUE(qvtest::net_until([&] { return client_messages(*server, 8).size() >= 2; }, client_step));
    const std::vector<mp_decoded> withdrawn = client_messages(*server, 8);
    std::string types;
    for (const std::string& b : server->payloads()) types += std::to_string(int(uint8_t(b[0]))) + " ";
    ASSERT_EQ(withdrawn.size(), 2u) << types;
    for (const mp_decoded& d : withdrawn) {
        EXPECT_EQ(int(d.as<mpm_destroy_object>().reason), 2);
        // Own ids start at 8192 for slot 1, the slot this client was given.
        EXPECT_GE(int(d.as<mpm_destroy_object>().mp_id), 8192);
    }
    // The first logon and the one of the second life.
    EXPECT_EQ(client_messages(*server, 2).size(), 2u);
}

// ---- tables ----

TEST(ClientLinkRates, ClassesAndTheUpAndDownRates) {
    // The class sets both directions; a given up or down value replaces its own direction, divided
    // by eight. Class 2 with 64000 up sends 64000 / 8 = 8000 and still receives the class's 8000.
    // Classes 0 and 9 give no rate of their own, so 56000 down alone yields 0 and 7000.
    struct row {
        int speed_class;
        bool up_given;
        int up;
        bool down_given;
        int down;
        uint32_t send, receive;
    } rows[] = {
        {0, false, 0, false, 0, 0, 0},          {2, false, 0, false, 0, 8000, 8000},
        {6, false, 0, false, 0, 187500, 187500}, {9, false, 0, false, 0, 0, 0},
        {2, true, 64000, false, 0, 8000, 8000},  {1, true, 128000, true, 256000, 16000, 32000},
        {0, false, 0, true, 56000, 0, 7000},
    };
    for (const row& r : rows) {
        const mp_link_rates rates = mp_client_link_rates(r.speed_class, r.up_given, r.up, r.down_given, r.down);
        EXPECT_EQ(rates.send, r.send) << r.speed_class << " " << r.up;
        EXPECT_EQ(rates.receive, r.receive) << r.speed_class << " " << r.down;
    }
}

// Feeds messages straight into Dispatch without a socket. The client under test is slot 2 and
// record 0 is the server that each message comes from.
class ClientTime : public testing::Test {
protected:
    void SetUp() override {
        mp_clients_reset();
        mp_network_reset();
        multiplayer_program = true;
        dedicated_server = 0;
        network_client = 1;
        // Zeroed bytes serve as the gamer: no constructor runs, and every field starts at zero.
        gamer_bytes = std::make_unique<uint8_t[]>(sizeof(GAMER_CLASS));
        std::memset(gamer_bytes.get(), 0, sizeof(GAMER_CLASS));
        gamer = reinterpret_cast<GAMER_CLASS*>(gamer_bytes.get());
        craft = std::make_unique<dynamic>();
        client_time_craft = craft.get();
        restart_import.player_craft = [] { return client_time_craft; };
        mp_client& server = mp_clients[0];
        server.is_server = 1;
        server.session_id = 0;
        server.player_no = 0;
        mp_own_slot = 2;
        transit_mode = 0;
        // Makes outgoing messages readable in mp_transmissions, which the test of the players'
        // bits searches.
        mp_transmit_recording = true;
    }
    void TearDown() override {
        restart_import.player_craft = nullptr;
        gamer = nullptr;
        client_time_craft = nullptr;
        transit_mode = 0;
        mp_clients_reset();
        mp_network_reset();
        program_mode_reset();
        tick_clock_ms = real_ms = 0;
        minute_counter = 0;
        minute_countdown = 60000;
        clock_catch_up = 0;
        campaign_enabled = 0;
        mp_own_slot = 0;
    }
    static void receive(const mpm_time& t) {
        SessionChannel::Message m(0, session_channel_game, t.wire_data(), t.wire_length());
        Dispatch(m, mp_clients[0]);
    }
    // Static, so that the player_craft hook can return it without a capture.
    static inline dynamic* client_time_craft = nullptr;
    std::unique_ptr<uint8_t[]> gamer_bytes;
    std::unique_ptr<dynamic> craft;
};

TEST_F(ClientTime, TheWorldClockFollowsBeyond1000MsAndNotWhenDockedOrInTransit) {
    struct row {
        // The clock jumps only when the difference exceeds 1000 in either direction: 5000 against
        // 6000 stays, 5000 against 6001 becomes 6001, and 7001 against 6000 goes back to 6000.
        int32_t local, server;
        bool docked, transit;
        int32_t after;
    } rows[] = {
        {5000, 5999, false, false, 5000}, {5000, 6000, false, false, 5000}, {5000, 6001, false, false, 6001},
        {7001, 6000, false, false, 6000}, {5000, 9000, true, false, 5000},  {5000, 9000, false, true, 5000},
    };
    for (const row& r : rows) {
        tick_clock_ms = real_ms = r.local;
        craft->state_bits = r.docked ? state_docked : 0;
        transit_mode = r.transit ? 1 : 0;
        gamer->clock_minutes = 10;
        mpm_time t;
        t.world_time = r.server;
        t.minute_counter = 20;
        t.minute_countdown = 30000;
        // Both sides hold the same minute and countdown, so the minute counters need no correction
        // in this test.
        minute_counter = 20;
        minute_countdown = 30000;
        receive(t);
        EXPECT_EQ(tick_clock_ms, r.after) << r.local << " " << r.server;
        EXPECT_EQ(real_ms, r.after);
        // The campaign clock catches up unless docked or in a transition.
        EXPECT_EQ(gamer->clock_minutes, r.docked || r.transit ? 10 : 20) << r.local;
    }
}

TEST_F(ClientTime, MinuteCountersBehindEqualAndAhead) {
    struct row {
        // The countdown falls within a minute, so at equal minutes the smaller value is further
        // on. Drift is how far the local clock leads: 40000 - 30000 = 10000 in the third row. In
        // the last, the server has 1000 left of minute 5 and the local clock has used 60000 -
        // 59000 = 1000 of minute 6, together 2000.
        int32_t local_minute, local_countdown, server_minute, server_countdown;
        int32_t minute, countdown, drift;
    } rows[] = {
        {4, 10000, 5, 50000, 5, 50000, 0},      // behind: the server's clock
        {5, 40000, 5, 30000, 5, 30000, 0},      // equal, the server further on: taken
        {5, 30000, 5, 40000, 5, 30000, 10000},  // equal, the local further on: drift
        {6, 59000, 5, 1000, 6, 59000, 2000},    // ahead by a minute boundary
    };
    for (const row& r : rows) {
        minute_counter = r.local_minute;
        minute_countdown = r.local_countdown;
        // Cleared for each row, so that the drift checked comes from this message alone.
        clock_catch_up = 0;
        mpm_time t;
        t.minute_counter = r.server_minute;
        t.minute_countdown = r.server_countdown;
        receive(t);
        EXPECT_EQ(minute_counter, r.minute) << r.local_minute << " " << r.local_countdown;
        EXPECT_EQ(minute_countdown, r.countdown) << r.local_minute << " " << r.local_countdown;
        EXPECT_EQ(clock_catch_up, r.drift) << r.local_minute << " " << r.local_countdown;
    }
}

TEST_F(ClientTime, ThePlayersBitsAskForMissingRecordsAndRemoveTheGone) {
    // Player 1 known with a region, 3 known without one, 4 unknown, 2 is us;
    // 5 is known but no longer connected.
    auto known = [](int slot, int16_t region) {
        mp_client& c = mp_clients[slot];
        c.session_id = 100 + slot;
        c.player_no = slot;
        c.region = region;
    };
    known(1, 7);
    known(2, 7);
    known(3, -1);
    known(5, 7);
    mpm_time t;
    // Bit 0 stands for player 1, so these four bits name players 1 to 4 and leave out 5.
    t.connected = 0b1111;
    receive(t);
    std::vector<int> asked;
    for (const mp_transmission& x : mp_transmissions)
        if (x.wire[0] == 22) asked.push_back(x.wire[4]);
    // Player 3 is asked for because its region is -1, player 4 because it has no record. Player 1
    // is complete and player 2 is the client itself.
    EXPECT_EQ(asked, (std::vector<int>{3, 4}));
    EXPECT_TRUE(mp_clients[1].is_connected());
    EXPECT_FALSE(mp_clients[5].is_connected());
}

TEST_F(ClientTime, AClientUpdateFillsTheRecordExceptTheOwn) {
    const int saved_regions = region_count;
    // Region 12 has to lie below the count for the update to decode.
    region_count = 16;  // the decoder's range reads only the count
    mpm_client_update u;
    u.player_no = 3;
    u.region = 12;
    mp_set_text(u.name, "Mara");
    mp_set_text(u.ship_name, "Skua");
    u.address[4] = 10;
    u.session_id = 9;
    u.rank = 4;
    SessionChannel::Message m(0, session_channel_game, u.wire_data(), u.wire_length());
    Dispatch(m, mp_clients[0]);
    EXPECT_STREQ(mp_clients[3].name, "Mara");
    EXPECT_EQ(int(mp_clients[3].region), 12);
    EXPECT_EQ(int(mp_clients[3].reported_region), 12);
    EXPECT_EQ(int32_t(mp_clients[3].session_id), 9);
    // Each slot owns 256 ids starting from slot 1, so slot 3 begins at 8192 + 512 = 8704.
    EXPECT_EQ(int32_t(mp_clients[3].id_first), 8192 + 2 * 256);
    // The own record takes the address alone.
    u.player_no = 2;
    u.own = 1;
    SessionChannel::Message own(0, session_channel_game, u.wire_data(), u.wire_length());
    Dispatch(own, mp_clients[0]);
    EXPECT_EQ(mp_clients[2].address[4], 10);
    // The message still carries "Mara" from above, so an empty name shows that it was not copied.
    EXPECT_STREQ(mp_clients[2].name, "");
    // The checks above are all EXPECT, so a failure still reaches this line; an ASSERT would
    // return early and leave the changed count to later tests.
    region_count = saved_regions;
}

}  // namespace
