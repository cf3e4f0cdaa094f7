// The dedicated server as a process: qvrnmp -s -console -nms on the demo
// data, listening on a free port that its "Init Succeeded" line names, takes
// scripted peers on loopback: logons announced to all, a player's record to
// the others and the welcome to the new player alone; a full server refuses
// on channel 127; a logoff frees slot 1; time messages more than 1,000 ms of
// world time apart; a hostile peer is dropped while the other keeps its time
// messages; SIGTERM ends with the uptime line and exit code 0. With a
// password, a right answer logs on and three wrong ones remove the peer.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "multiplayer/multiplayer.h"
#include "platform/platform.h"
#include "tests/game/support/demo_folder.h"
#include "tests/game/support/server_process.h"
#include "tests/support/headless_process.h"
#include "tests/support/net_peer.h"
#include "tests/support/test_support.h"

namespace {

using qvtest::net_delivery;
using qvtest::net_peer;

std::vector<mp_decoded> server_process_messages(const net_peer& p, int type) {
    std::vector<mp_decoded> out;
    for (const std::string& bytes : p.payloads(session_channel_game)) {
        mp_decoded d;
        if (mp_decode(reinterpret_cast<const uint8_t*>(bytes.data()), int(bytes.size()), d) != mp_decode_result::ok)
            continue;
        if (d.message().type == type) out.push_back(d);
    }
    return out;
}

std::vector<std::string> server_process_chat(const net_peer& p) {
    std::vector<std::string> out;
    for (const mp_decoded& d : server_process_messages(p, 10)) out.push_back(d.as<mpm_send_chat>().text);
    return out;
}

bool server_process_has(const net_peer& p, const std::string& line) {
    for (const std::string& s : server_process_chat(p))
        if (s == line) return true;
    return false;
}

class ServerProcess : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(server.start(dir, settings()));
        port = server.port;
    }
    virtual std::string settings() const {
        return "[server]\nserver_port=0\nserver_client_limit=2\nserver_welcome_message=Welcome aboard\n";
    }
    // SIGTERM ends the server with exit code 0; its debug log then.
    std::string stopped() { return server.stopped(); }
    bool pump_until(const std::function<bool()>& done, std::initializer_list<net_peer*> peers, int ms = 10000) {
        return qvtest::net_until(done, nullptr, peers, ms);
    }
    std::unique_ptr<net_peer> logged_on(const char* name, std::initializer_list<net_peer*> others) {
        auto p = std::make_unique<net_peer>(port);
        net_peer* raw = p.get();
        std::vector<net_peer*> all(others);
        all.push_back(raw);
        auto pump_all = [&] {
            for (net_peer* o : all) o->pump();
        };
        EXPECT_TRUE(qvtest::net_until([&] { return !server_process_messages(*raw, 2).empty(); }, pump_all, {}, 10000));
        const mpm_logon_ok own = mp_logon_message(1, 2, name, "Ark", "fig", 0, raw->id, 0, 0);
        raw->send_session(session_channel_game,
                          std::string(reinterpret_cast<const char*>(own.wire_data()), size_t(own.wire_length())));
        return p;
    }
    qvtest::TempDir dir;
    qvtest::server_process server;
    uint16_t port = 0;
};

TEST_F(ServerProcess, TakesPlayersRefusesWhenFullAndEndsWithItsUptime) {
    auto a = logged_on("Ann", {});
    ASSERT_TRUE(pump_until([&] { return server_process_chat(*a).size() >= 2; }, {a.get()}));
    auto b = logged_on("Bob", {a.get()});
    ASSERT_TRUE(pump_until(
        [&] { return !server_process_messages(*a, 20).empty() && server_process_chat(*b).size() >= 2; },
        {a.get(), b.get()}));
    EXPECT_EQ(server_process_chat(*a), (std::vector<std::string>{"Ann (Ark) connected as player no 1", "Welcome aboard",
                                                                 "Bob (Ark) connected as player no 2"}));
    EXPECT_EQ(server_process_chat(*b),
              (std::vector<std::string>{"Bob (Ark) connected as player no 2", "Welcome aboard"}));
    EXPECT_STREQ(server_process_messages(*a, 20)[0].as<mpm_client_update>().name, "Bob");
    EXPECT_TRUE(server_process_messages(*b, 20).empty());

    // Full at two: the third peer gets the refusal text and a drop.
    net_peer c(port);
    ASSERT_TRUE(pump_until([&] { return c.disconnected; }, {a.get(), b.get(), &c}));
    EXPECT_EQ(c.drop_code, uint32_t(platform::net_drop_full));
    EXPECT_EQ(c.payloads(session_channel_refusal),
              (std::vector<std::string>{std::string("Too many clients, Please try later", 35)}));

    // Time messages, more than 1,000 ms of world time apart.
    ASSERT_TRUE(pump_until([&] { return server_process_messages(*b, 4).size() >= 3; }, {a.get(), b.get()}));
    {
        const std::vector<mp_decoded> times = server_process_messages(*b, 4);
        for (size_t i = 1; i < times.size(); ++i)
            EXPECT_GT(int32_t(times[i].as<mpm_time>().world_time) - int32_t(times[i - 1].as<mpm_time>().world_time),
                      1000);
        EXPECT_EQ(uint32_t(times.back().as<mpm_time>().connected), 3u);
    }

    // Ann leaves: announced, and slot 1 goes to the next peer.
    const mpm_logoff logoff;
    a->send_session(session_channel_game, std::string(reinterpret_cast<const char*>(logoff.wire_data()), 4),
                    net_delivery::certain);
    ASSERT_TRUE(pump_until([&] { return server_process_has(*b, "Ann (Ark) disconnected"); }, {a.get(), b.get()}));

    // A hostile peer in slot 1: random bytes and oversize packets on every
    // channel, then a flood; it is dropped for them, Bob keeps getting his
    // time messages, and the slot is free again once the server noticed.
    net_peer hostile(port);
    ASSERT_TRUE(pump_until([&] { return !server_process_messages(hostile, 2).empty(); }, {b.get(), &hostile}));
    for (int i = 0; i < 40; ++i) {
        hostile.send_raw(uint8_t(i % 4), std::string(size_t(1 + i * 7 % 50), char(0xA5 ^ i)), ENET_PACKET_FLAG_RELIABLE);
        hostile.send_session(126, std::string(3000, char(i)));
    }
    hostile.flood(2000);
    ASSERT_TRUE(pump_until([&] { return hostile.disconnected; }, {b.get(), &hostile}));
    EXPECT_EQ(hostile.drop_code, uint32_t(platform::net_drop_malformed));
    const size_t before = server_process_messages(*b, 4).size();
    EXPECT_TRUE(pump_until([&] { return server_process_messages(*b, 4).size() >= before + 2; }, {b.get()}));
    EXPECT_FALSE(b->disconnected);

    auto d = logged_on("Dee", {b.get()});
    EXPECT_EQ(int(server_process_messages(*d, 2)[0].as<mpm_logon_ok>().player_no), 1);

    const std::string log = stopped();
    EXPECT_NE(log.find(": Server closing connections\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Server active for 0 Days 0 Hours,"), std::string::npos);
    EXPECT_NE(log.find("Ann (Ark) connected as player no 1"), std::string::npos);
}

class ServerProcessWithPassword : public ServerProcess {
protected:
    std::string settings() const override { return "[server]\nserver_port=0\nserver_password=Kestrel9\n"; }
};

// A right answer logs on; three wrong ones end with "Password Rejected" and a
// removal. The password itself reaches no log.
TEST_F(ServerProcessWithPassword, ARightAnswerLogsOnAndThreeWrongOnesRemoveThePeer) {
    auto first_challenge = [](const net_peer& p) {
        const std::vector<mp_decoded> acks = server_process_messages(p, 2);
        return acks.empty() ? 0 : int32_t(acks[0].as<mpm_logon_ok>().challenge);
    };
    auto send = [](net_peer& p, const mp_message& m) {
        p.send_session(session_channel_game,
                       std::string(reinterpret_cast<const char*>(m.wire_data()), size_t(m.wire_length())),
                       net_delivery::certain);
    };
    net_peer right(port);
    ASSERT_TRUE(pump_until([&] { return first_challenge(right) != 0; }, {&right}));
    send(right, mp_password_message(first_challenge(right), "Kestrel9"));
    ASSERT_TRUE(pump_until([&] { return server_process_messages(right, 2).size() >= 2; }, {&right}));
    EXPECT_EQ(int32_t(server_process_messages(right, 2)[1].as<mpm_logon_ok>().challenge), 0);
    send(right, mp_logon_message(1, 2, "Ann", "Ark", "fig", 0, right.id, 0, 0));
    ASSERT_TRUE(pump_until([&] { return server_process_has(right, "Ann (Ark) connected as player no 1"); }, {&right}));

    net_peer wrong(port);
    ASSERT_TRUE(pump_until([&] { return first_challenge(wrong) != 0; }, {&right, &wrong}));
    const int32_t challenge = first_challenge(wrong);
    for (int attempt = 1; attempt <= 3; ++attempt) {
        send(wrong, mp_password_message(challenge, "kestrel"));
        if (attempt < 3)
            ASSERT_TRUE(pump_until([&] { return int(server_process_messages(wrong, 2).size()) > attempt; },
                                   {&right, &wrong}));
    }
    ASSERT_TRUE(pump_until([&] { return wrong.disconnected; }, {&right, &wrong}));
    EXPECT_FALSE(right.disconnected);
    const std::string log = stopped();
    EXPECT_NE(log.find("Password Rejected\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("Kestrel9"), std::string::npos);
}

}  // namespace

namespace {

// A port another host holds: the server cannot listen, says why and ends
// with exit code -1.
TEST(ServerProcessFailure, APortInUseEndsWithInitFailedAndCodeMinus1) {
    qvtest::TempDir dir;
    ASSERT_TRUE(qvtest::build_demo_folder(dir.path()));
    platform::net_session holder;
    holder.set_listen_port(0);
    ASSERT_TRUE(holder.create("holder"));
    dir.write("qvsetupmp.ini", "[server]\nserver_port=" + std::to_string(holder.listen_port()) + "\n");
    platform::process p = qvtest::start_headless(
        dir.path(), {std::string(QV_BINARY_DIR) + "/programs/qvrnmp", "-s", "-console", "-nms", "-l2"});
    ASSERT_TRUE(p.valid());
    EXPECT_EQ(platform::wait_process(p), 255);
    EXPECT_NE(qvtest::read_file(dir.path() / "qvFatalError.log").find("Server Init Failed 1 (code 0, data 0)"),
              std::string::npos);
    EXPECT_NE(qvtest::read_file(dir.path() / "qvsdebug.log").find("Server Init Failed 1 (code 0, data 0)"),
              std::string::npos);
}

}  // namespace
