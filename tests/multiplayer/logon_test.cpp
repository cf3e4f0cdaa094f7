// The dedicated server takes players: its settings file, the uptime line,
// the logon and password images, and over loopback with scripted peers the
// admission without and with a password, a full server, a banned address,
// a logoff that frees its slot, and the time messages.
#include "multiplayer/logon.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/core.h"
#include "gamedata/gamedata.h"
#include "multiplayer/ban_list.h"
#include "multiplayer/network.h"
#include "multiplayer/object_ids.h"
#include "multiplayer/server_settings.h"
#include "multiplayer/session.h"
#include "platform/platform.h"
#include "tests/support/log_capture.h"
#include "tests/multiplayer/loopback_server.h"
#include "tests/support/net_peer.h"
#include "tests/support/test_support.h"
#include "world/world.h"

namespace {

using qvtest::net_delivery;
using qvtest::net_peer;

// The hooks installed in SetUp are lambdas that capture nothing, so they cannot reach fixture
// members; what they record has to live at namespace scope. SetUp empties both lists before it
// opens the server, so a test sees just its own lines.
std::vector<std::string> logon_radio_lines;
std::vector<std::string> logon_shown;

// Built from a pointer and a byte count, because an image holds zero bytes that a plain C string
// conversion would stop at.
template <typename T>
std::string logon_wire(const T& m) {
    return std::string(reinterpret_cast<const char*>(m.wire_data()), size_t(m.wire_length()));
}

// The game messages a peer received, decoded, in order.
std::vector<mp_decoded> logon_messages(const net_peer& p) {
    // Decodes the peer's whole history again on every call, so indexes count from the first
    // acknowledgement, which is element 0. A failed decode is reported but still pushed, which
    // keeps the positions aligned with the payloads.
    std::vector<mp_decoded> out;
    for (const std::string& bytes : p.payloads(session_channel_game)) {
        mp_decoded d;
        EXPECT_EQ(mp_decode(reinterpret_cast<const uint8_t*>(bytes.data()), int(bytes.size()), d), mp_decode_result::ok);
        out.push_back(d);
    }
    return out;
}

std::vector<std::string> logon_chat_texts(const net_peer& p) {
    std::vector<std::string> out;
    // The type is tested before as<> is asked for a chat record; the text is copied out because
    // the decoded list is a temporary.
    for (const mp_decoded& d : logon_messages(p))
        if (d.message().type == 10) out.push_back(d.as<mpm_send_chat>().text);
    return out;
}

// The count covers everything received since the peer connected and does not fall. Tests that
// expect exactly one more message, or none, therefore take a count beforehand and compare. Types
// counted here are 2 logon_ok, 4 time, 20 client_update, 31 client_experience and 33 client_extra.
int logon_count_type(const net_peer& p, int type) {
    int n = 0;
    for (const mp_decoded& d : logon_messages(p)) n += d.message().type == type ? 1 : 0;
    return n;
}

// Runs the server in the test process on a free loopback port. The server's state is global, so it
// is reset on both sides of a test: before, against whatever ran earlier, and after, so that
// nothing set here reaches other fixtures.
class Logon : public testing::Test {
protected:
    void SetUp() override {
        // The resets come before open_loopback_server() because that call installs the session
        // channel and marks record 0 as the server; resetting afterwards would clear what it set
        // up.
        mp_clients_reset();
        mp_ids_reset();
        mp_network_reset();
        mp_logon_reset();
        mp_server_settings_reset();
        session_channel_reset();
        ban_list.clear();
        logon_radio_lines.clear();
        logon_shown.clear();
        multiplayer_program = true;
        dedicated_server = 1;
        network_client = 0;
        // World time stands at zero and moves only when a test adds to it. The time message test
        // depends on this when it expects an absolute 1100.
        tick_clock_ms = 0;
        world_import.radio_message_post = [](int, const char* text, const char*, const char*, int, int, int) {
            logon_radio_lines.push_back(text);
        };
        mp_host_hooks.chat_add_line = [](int64_t, int, const char* text) { logon_shown.push_back(text); };
        mp_host_hooks.ms_to_next_tick = [] { return 0; };
        // A port of 0 means the host could not be made. The fatal assertion then skips the test
        // body, while TearDown still runs.
        port = qvtest::open_loopback_server();
        ASSERT_NE(port, 0);
    }
    void TearDown() override {
        session_channel_reset();
        mp_clients_reset();
        mp_ids_reset();
        mp_network_reset();
        mp_logon_reset();
        mp_server_settings_reset();
        program_mode_reset();
        ban_list.clear();
        world_import.radio_message_post = nullptr;
        // The hooks point at lambdas that write into this file's lists; dropping them stops later
        // tests from adding lines there.
        mp_host_hooks = {};
        tick_clock_ms = 0;
    }
    // Alternates server steps with the listed peers until done() holds, and returns whether it
    // did. A peer left out of the list is not handed to net_until, so one whose traffic matters
    // has to be named.
    bool step_until(const std::function<bool()>& done, std::initializer_list<net_peer*> peers) {
        return qvtest::net_until(done, [] { mp_process_messages(100); }, peers);
    }
    // Lets traffic run when there is no event to wait for, as when a test must show that something
    // does not arrive. The condition turns true on its 41st check, and the result is deliberately
    // not looked at.
    void settle(std::initializer_list<net_peer*> peers) {
        int n = 0;
        step_until([&] { return ++n > 40; }, peers);
    }
    // A peer that joined and got its first acknowledgement.
    std::unique_ptr<net_peer> admitted(std::initializer_list<net_peer*> others = {}) {
        // Returns the peer once its first type 2 message is in. The peers already connected are
        // passed as others so that they keep being pumped during the wait; without that their own
        // traffic would stand still. The check is an EXPECT, so a peer comes back even when the
        // wait fails.
        auto p = std::make_unique<net_peer>(port);
        net_peer* raw = p.get();
        // The set of peers is only known at run time and an initializer_list cannot be built from
        // a vector, so the step function pumps them itself instead of going through step_until().
        std::vector<net_peer*> all(others);
        all.push_back(raw);
        EXPECT_TRUE(qvtest::net_until([&] { return logon_count_type(*raw, 2) >= 1; },
                                      [&] {
                                          mp_process_messages(100);
                                          for (net_peer* o : all) o->pump();
                                      }));
        return p;
    }
    // A client's logon uses the same message as the server's acknowledgement. Race is 3, the
    // player number and challenge are 0, and the session id is the peer's own; the player number
    // comes from the server's slot, not from here.
    static void log_on(net_peer& p, const char* name) {
        const mpm_logon_ok own = mp_logon_message(3, 4, name, "Ark", "fig", 0, p.id, 0, 0);
        p.send_session(session_channel_game, logon_wire(own), net_delivery::reliable);
    }
    uint16_t port = 0;
};

// ---- data tables ----

TEST(ServerSettings, DefaultsKeysLimitsAndTheScenario) {
    qvtest::TempDir dir;
    mp_server_settings_reset();
    // The path names a file that does not exist yet, so the first round of reads has to fall back
    // on the defaults.
    mp_settings_path = (dir.path() / "qvsetupmp.ini").string();
    program_mode_reset();
    // Without the file: the defaults.
    mp_read_server_settings();
    mp_read_session_settings();
    mp_choose_scenario();
    EXPECT_EQ(server_client_limit, 32);
    EXPECT_EQ(server_port, 2302);
    EXPECT_STREQ(server_name, "QV Server");
    EXPECT_STREQ(server_password, "");
    EXPECT_EQ(server_dedicated, 1);
    EXPECT_EQ(spawn_time, 20);
    EXPECT_EQ(start_delay, 20);
    EXPECT_EQ(server_bandwidth_limit, 0);
    EXPECT_EQ(mp_rate_cap, 0);
    EXPECT_STREQ(mp_scenario, "MP0000");
    EXPECT_TRUE(mp_read_remote_password().empty());
    EXPECT_STREQ(mp_master_host(), "127.0.0.1");

    struct row {
        const char* limit;
        int expected;
    } limits[] = {{"40", 32}, {"4", 4}, {"0", 1}, {"-3", 1}, {"32", 32}};
    // The limit is clamped to 1..32: 40 becomes 32, while 0 and -3 become 1. The row with 32
    // itself shows that the upper bound is accepted unchanged.
    for (const row& r : limits) {
        dir.write("qvsetupmp.ini", std::string("[server]\nserver_client_limit=") + r.limit + "\n");
        // A count of 5 is planted so that the check after the read proves that loading the
        // settings sets the client count back to 0, whatever the limit was.
        mp_client_count = 5;
        mp_read_server_settings();
        EXPECT_EQ(server_client_limit, r.expected) << r.limit;
        EXPECT_EQ(mp_client_count, 0);
    }

    dir.write("qvsetupmp.ini",
              "[server]\nserver_name=Far Moon\nserver_welcome_message=hello\nserver_type=1\nserver_fleet=1\n"
              "server_dedicated=0\nserver_port=0\nserver_bandwidth_limit=64000\nserver_maxconnection=3\n"
              "remote_password=adm\nmetaserverIP=10.1.2.3\n"
              "[game]\nspawn_time=7\nstart_delay=9\nallow_ag=1\n"
              "[game.scenarios]\nscenario0005=LATERONE\nscenario0002=MP0002LONGNAME\nscenario0001=\n");
    mp_read_server_settings();
    mp_read_session_settings();
    EXPECT_STREQ(server_name, "Far Moon");
    EXPECT_STREQ(server_welcome_message, "hello");
    EXPECT_EQ(server_type, 1);
    EXPECT_EQ(server_fleet, 1);
    EXPECT_EQ(server_dedicated, 0);
    // An explicit 0 in the file is kept as it is; it does not bring back the default of 2302.
    EXPECT_EQ(server_port, 0);
    EXPECT_EQ(server_bandwidth_limit / 8, 8000);
    // The value comes from server_maxconnection, not from server_bandwidth_limit, which is held
    // separately.
    EXPECT_EQ(mp_rate_cap, 3);
    EXPECT_EQ(spawn_time, 7);
    EXPECT_EQ(start_delay, 9);
    EXPECT_EQ(allow_ag, 1);
    EXPECT_EQ(mp_read_remote_password(), "adm");
    EXPECT_STREQ(mp_master_host(), "10.1.2.3");
    // The first present key in number order, cut to 8; "+scenario" stays.
    mp_scenario[0] = 0;
    // The earlier default call left MP0000 in mp_scenario, and a name already present is kept, so
    // the name had to be emptied first. The file lists scenario0005 ahead of scenario0002, yet
    // 0002 is chosen, and MP0002LONGNAME is stored as MP0002LO.
    mp_choose_scenario();
    EXPECT_STREQ(mp_scenario, "MP0002LO");
    std::snprintf(mp_scenario, sizeof mp_scenario, "%s", "MP0003");
    mp_choose_scenario();
    EXPECT_STREQ(mp_scenario, "MP0003");
    program_mode_reset();
    mp_server_settings_reset();
    // Put back by hand in addition to the two resets, so that the 1 read from the file does not
    // carry over into later tests.
    allow_ag = 0;
}

TEST(ServerSettings, APasswordFileOthersCanReadIsWarnedAboutAndThePasswordIsNeverLogged) {
    qvtest::TempDir dir;
    mp_server_settings_reset();
    mp_settings_path = dir.write("qvsetupmp.ini", "[server]\nserver_password=hunter2\n").string();
    // The mode is set with chmod after the file is written, because the umask does not alter it
    // there. With 0644 the warning must appear, with 0600 it must not; the password is loaded in
    // both cases, so the warning does not block the read.
    for (mode_t mode : {mode_t(0644), mode_t(0600)}) {
        ::chmod(mp_settings_path.c_str(), mode);
        // Capture surrounds just the read, so the log searched below holds what reading the
        // settings wrote.
        qvtest::start_log();
        mp_read_server_settings();
        const std::string log = qvtest::stop_log();
        EXPECT_STREQ(server_password, "hunter2");
        EXPECT_EQ(log.find("can be read by other users") != std::string::npos, mode == 0644) << log;
        EXPECT_EQ(log.find("hunter2"), std::string::npos);
    }
    mp_server_settings_reset();
}

TEST(ServerUptime, DaysHoursMinutesSeconds) {
    // 90061 is 86400 + 3600 + 60 + 1, so every unit shows 1 and a swapped or skipped unit would be
    // noticed. 86399 is one second short of a day and must stay at 0 days with the other units at
    // their highest.
    struct row {
        int64_t seconds;
        const char* text;
    } rows[] = {{90061, "Server active for 1 Days 1 Hours,1 Minutes,1 Seconds"},
                {0, "Server active for 0 Days 0 Hours,0 Minutes,0 Seconds"},
                {86399, "Server active for 0 Days 23 Hours,59 Minutes,59 Seconds"}};
    for (const row& r : rows) EXPECT_EQ(mp_uptime_text(r.seconds), r.text);
}

TEST(LogonImages, TheLogonAndPasswordMessagesAndTheDigestCompare) {
    // mp_logon_message() takes the spawn time from the global and not from an argument. 33 is set
    // just for the build, to be found at offset 187, and the default 20 is restored at once.
    spawn_time = 33;
    const mpm_logon_ok m = mp_logon_message(2, 5, "Ann", "Ark", "fig", 7, 41, 1234567, 4);
    spawn_time = 20;
    const uint8_t* w = m.wire_data();
    ASSERT_EQ(m.wire_length(), 232);
    // The integers after the single player byte begin at 183, which is not a multiple of 4, so
    // they are copied out rather than read through an int32_t pointer.
    auto i32 = [&](int at) {
        int32_t v;
        std::memcpy(&v, w + at, 4);
        return v;
    };
    EXPECT_EQ(i32(0), 2);
    EXPECT_EQ(w[4], 2);
    EXPECT_EQ(w[5], 5);
    // The offsets give the text widths: the version has 16 bytes (6 to 21), the name and the text
    // after it 64 each (22 to 85, 86 to 149), and the third text 32 (150 to 181). Moving one field
    // shifts all that follow and breaks the wire format.
    EXPECT_STREQ(reinterpret_cast<const char*>(w + 6), "1.00.05");
    EXPECT_STREQ(reinterpret_cast<const char*>(w + 22), "Ann");
    EXPECT_STREQ(reinterpret_cast<const char*>(w + 86), "Ark");
    EXPECT_STREQ(reinterpret_cast<const char*>(w + 150), "fig");
    EXPECT_EQ(w[182], 7);
    EXPECT_EQ(i32(183), 1234567);
    EXPECT_EQ(i32(187), 33);
    EXPECT_EQ(i32(191), 4);
    EXPECT_EQ(i32(195), 41);
    // The last 33 bytes, 199 to 231, complete the 232 and must be zero rather than leftover
    // memory.
    for (int at = 199; at < 232; ++at) EXPECT_EQ(w[at], 0) << at;

    // MD5 of "1234567:secret", then 16 zero bytes.
    const mpm_password p = mp_password_message(1234567, "secret");
    // 4 bytes of type plus a 32-byte field, of which the digest fills the first half. Since the
    // challenge is hashed together with the password, the same password gives a different digest
    // under another challenge.
    ASSERT_EQ(p.wire_length(), 36);
    const uint8_t expected[16] = {0xfa, 0xf6, 0x1b, 0xa4, 0x21, 0x9e, 0xff, 0x9c,
                                  0xb7, 0xde, 0x3f, 0x23, 0x40, 0x11, 0x7d, 0x81};
    EXPECT_EQ(std::memcmp(p.digest, expected, 16), 0);
    for (int at = 16; at < 32; ++at) EXPECT_EQ(p.digest[at], 0);

    // The last row changes byte 31, which lies beyond the 16 digest bytes, and must still fail:
    // the comparison covers the whole 32-byte field, zero tail included. The password row differs
    // only in the case of one letter.
    struct row {
        const char* what;
        int32_t challenge;
        const char* password;
        int flip;  // a byte of the field changed, -1 none
        bool matches;
    } rows[] = {{"right", 1234567, "secret", -1, true},
                {"wrong password", 1234567, "Secret", -1, false},
                {"wrong challenge", 1234568, "secret", -1, false},
                {"first digest byte", 1234567, "secret", 0, false},
                {"a byte after the digest", 1234567, "secret", 31, false}};
    for (const row& r : rows) {
        uint8_t field[32];
        std::memcpy(field, p.digest, sizeof field);
        // Flipping the lowest bit changes the byte whatever it held, so the row cannot match by
        // accident. The field is copied afresh for each row, so flips do not add up.
        if (r.flip >= 0) field[r.flip] ^= 1;
        EXPECT_EQ(mp_password_matches(field, r.challenge, r.password), r.matches) << r.what;
    }
}

TEST(LogonImages, ChallengesAreNonZero31BitAndDiffer) {
    std::vector<int32_t> seen;
    for (int i = 0; i < 64; ++i) {
        // Zero has a meaning of its own, since an acknowledgement with challenge 0 asks for no
        // password. A positive value also keeps the sign bit clear.
        const int32_t c = mp_new_challenge();
        EXPECT_GT(c, 0);
        seen.push_back(c);
    }
    // std::unique only drops equal neighbours, so the values are sorted first. At least 61 of the
    // 64 must be distinct; a few repeats are tolerated because the values are not required to be
    // unique.
    std::sort(seen.begin(), seen.end());
    EXPECT_GT(std::unique(seen.begin(), seen.end()) - seen.begin(), 60);
}

TEST(LogonImages, PeerAddressesAndTheBanList) {
    struct row {
        const char* text;
        uint32_t ipv4;
        int port;
    } rows[] = {{"UDP@127.0.0.1:2302", 0x7F000001u, 2302},
                {"UDP@10.20.30.40:65535", 0x0A141E28u, 65535},
                {"UDP@1.2.3:4", 0, 0},
                {"UDP@1.2.3.256:4", 0, 0},
                {"TCP@1.2.3.4:5", 0, 0},
                {"", 0, 0}};
    for (const row& r : rows) {
        mp_client c;
        // The field is filled with 0xAA beforehand, so a zero read back shows that
        // mp_set_address() wrote it. Malformed text, such as three octets, an octet of 256 or
        // another prefix, must leave address and port at 0 and not half parsed.
        std::memset(c.address, 0xAA, sizeof c.address);
        mp_set_address(c, r.text);
        EXPECT_EQ(mp_address_ipv4(c.address), r.ipv4) << r.text;
        // The port is stored high byte first in bytes 2 and 3: 2302 is 8 * 256 + 254.
        EXPECT_EQ(c.address[2] << 8 | c.address[3], r.port) << r.text;
        EXPECT_EQ(c.address[0] | c.address[1], 0);
    }
    // add() returns false for an address already listed and leaves its position alone; remove()
    // returns false when there is nothing to remove.
    mp_ban_list list;
    EXPECT_TRUE(list.add(30));
    EXPECT_TRUE(list.add(10));
    EXPECT_FALSE(list.add(30));
    EXPECT_TRUE(list.add(20));
    EXPECT_EQ(list.addresses(), (std::vector<uint32_t>{30, 10, 20}));  // in the order banned
    EXPECT_TRUE(list.contains(20));
    EXPECT_TRUE(list.remove(20));
    EXPECT_FALSE(list.remove(20));
    EXPECT_FALSE(list.contains(20));
}

// ---- over loopback ----

TEST_F(Logon, WithoutAPasswordTheServerAnnouncesThePlayerAndWelcomesIt) {
    std::snprintf(server_welcome_message, sizeof server_welcome_message, "%s", "Welcome aboard");
    auto a = admitted();
    // The first acknowledgement: slot 1, challenge 0, reliable delivery.
    {
        const std::vector<mp_decoded> got = logon_messages(*a);
        const mpm_logon_ok& first = got[0].as<mpm_logon_ok>();
        EXPECT_EQ(int(first.player_no), 1);
        EXPECT_EQ(int32_t(first.challenge), 0);
        EXPECT_EQ(int32_t(first.session_id), a->id);
        EXPECT_EQ(a->received[0].enet_channel, 0);
        EXPECT_EQ(mp_client_count, 1);
        EXPECT_EQ(mp_address_ipv4(mp_clients[1].address), 0x7F000001u);
    }
    EXPECT_EQ(logon_shown, (std::vector<std::string>{"A Client is attempting Login"}));
    log_on(*a, "Ann");
    // Two chat lines are due after a logon, the connection notice and then the welcome text, so
    // waiting for two means the logon was fully answered.
    ASSERT_TRUE(step_until([&] { return logon_chat_texts(*a).size() >= 2; }, {a.get()}));
    auto b = admitted({a.get()});
    log_on(*b, "Bob");
    // Ann must have Bob's record and Bob his two lines before anything is compared. The settle
    // that follows gives surplus messages time to arrive, which is what makes the exact counts
    // below meaningful.
    ASSERT_TRUE(step_until([&] { return logon_count_type(*a, 20) >= 1 && logon_chat_texts(*b).size() >= 2; },
                           {a.get(), b.get()}));
    settle({a.get(), b.get()});
    // The reply carries the address the server sees; the others do not.
    const std::vector<mp_decoded> got_a = logon_messages(*a);
    ASSERT_GE(got_a.size(), 2u);
    // The answer to the logon comes straight after the first acknowledgement, ahead of the chat
    // lines. Byte 4 of the address is the first octet, 127 for loopback.
    const mpm_logon_ok& reply = got_a[1].as<mpm_logon_ok>();
    EXPECT_STREQ(reply.name, "Ann");
    EXPECT_EQ(reply.address[4], 127);
    EXPECT_EQ(got_a[0].as<mpm_logon_ok>().address[4], 0);
    EXPECT_EQ(logon_chat_texts(*a), (std::vector<std::string>{"Ann (Ark) connected as player no 1", "Welcome aboard",
                                                              "Bob (Ark) connected as player no 2"}));
    EXPECT_EQ(logon_chat_texts(*b), (std::vector<std::string>{"Bob (Ark) connected as player no 2", "Welcome aboard"}));
    // Bob's record went to Ann, none to Bob.
    EXPECT_EQ(logon_count_type(*a, 20), 1);
    EXPECT_EQ(logon_count_type(*b, 20), 0);
    for (const mp_decoded& d : logon_messages(*a))
        if (d.message().type == 20) EXPECT_STREQ(d.as<mpm_client_update>().name, "Bob");
    EXPECT_STREQ(mp_clients[2].name, "Bob");
    EXPECT_EQ(int(mp_clients[2].race), 3);
}

TEST_F(Logon, APasswordRightOnceLogsOnAndThreeWrongRemoveThePeer) {
    std::snprintf(server_password, sizeof server_password, "%s", "secret");
    // With a password set, joining still yields an acknowledgement, but it carries a nonzero
    // challenge, and the record starts with three attempts.
    auto a = admitted();
    const int32_t challenge = logon_messages(*a)[0].as<mpm_logon_ok>().challenge;
    EXPECT_NE(challenge, 0);
    EXPECT_EQ(int32_t(mp_clients[1].password_attempts), 3);
    a->send_session(session_channel_game, logon_wire(mp_password_message(challenge, "secret")), net_delivery::certain);
    ASSERT_TRUE(step_until([&] { return logon_count_type(*a, 2) >= 2; }, {a.get()}));
    // Acceptance is a second acknowledgement with challenge 0, and the attempts left drop to 0,
    // which here means that no answer is awaited.
    EXPECT_EQ(int32_t(logon_messages(*a)[1].as<mpm_logon_ok>().challenge), 0);
    EXPECT_EQ(int32_t(mp_clients[1].password_attempts), 0);

    auto b = admitted({a.get()});
    const int32_t b_challenge = logon_messages(*b)[0].as<mpm_logon_ok>().challenge;
    EXPECT_NE(b_challenge, challenge);
    qvtest::start_log();
    // Guesses 1 and 2 bring the acknowledgements to 2 and 3, each with the same challenge. The
    // third is answered by a disconnect, so there is nothing to wait for inside the loop. Indexing
    // by attempt works because Bob's side has received nothing but acknowledgements so far.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        b->send_session(session_channel_game, logon_wire(mp_password_message(b_challenge, "guess")),
                        net_delivery::certain);
        if (attempt < 3) {
            // Each wrong answer with attempts left repeats the same challenge.
            ASSERT_TRUE(step_until([&] { return logon_count_type(*b, 2) >= attempt + 1; }, {a.get(), b.get()}));
            EXPECT_EQ(int32_t(logon_messages(*b)[size_t(attempt)].as<mpm_logon_ok>().challenge), b_challenge);
        }
    }
    ASSERT_TRUE(step_until([&] { return b->disconnected; }, {a.get(), b.get()}));
    const std::string log = qvtest::stop_log();
    EXPECT_NE(log.find("Password Rejected\n"), std::string::npos);
    EXPECT_EQ(log.find("secret"), std::string::npos);
    EXPECT_FALSE(mp_clients[2].is_connected());
    EXPECT_EQ(mp_client_count, 1);
    EXPECT_EQ(logon_radio_lines.back(), "Password Rejected");
}

TEST_F(Logon, AFullServerRefusesOn127AndALogoffFreesSlot1) {
    server_client_limit = 2;
    auto a = admitted();
    // The notice belongs to the moment the last slot is taken: nothing after the first peer, one
    // line after the second.
    EXPECT_TRUE(logon_radio_lines.empty());
    auto b = admitted({a.get()});
    EXPECT_EQ(logon_radio_lines, (std::vector<std::string>{"Server is Now FULL"}));
    // Built directly and not through admitted(), which would wait for an acknowledgement that a
    // refused peer does not get.
    net_peer c(port);
    ASSERT_TRUE(step_until([&] { return c.disconnected; }, {a.get(), b.get(), &c}));
    EXPECT_EQ(c.drop_code, uint32_t(platform::net_drop_full));
    // The text has 34 characters; the length of 35 includes its terminating zero, which travels
    // with it.
    EXPECT_EQ(c.payloads(session_channel_refusal),
              (std::vector<std::string>{std::string("Too many clients, Please try later", 35)}));
    EXPECT_EQ(mp_client_count, 2);
    // Slot 1 leaves; the next peer gets slot 1 again.
    a->send_session(session_channel_game, logon_wire(mpm_logoff{}), net_delivery::certain);
    ASSERT_TRUE(step_until([] { return !mp_clients[1].is_connected(); }, {a.get(), b.get()}));
    EXPECT_EQ(mp_client_count, 1);
    // Slot 2 is still occupied here, so getting number 1 shows that a freed slot is reused ahead
    // of the higher free ones.
    auto d = admitted({a.get(), b.get()});
    EXPECT_EQ(int(logon_messages(*d)[0].as<mpm_logon_ok>().player_no), 1);
    EXPECT_EQ(int32_t(mp_clients[1].session_id), d->id);
}

TEST_F(Logon, ABannedAddressIsRefusedBeforeItTakesASlot) {
    auto a = admitted();
    log_on(*a, "Ann");
    ASSERT_TRUE(step_until([&] { return !logon_chat_texts(*a).empty(); }, {a.get()}));
    ban_list.add(0x7F000001u);
    net_peer b(port);
    ASSERT_TRUE(step_until([&] { return b.disconnected; }, {a.get(), &b}));
    settle({a.get()});
    EXPECT_EQ(b.drop_code, uint32_t(platform::net_drop_banned));
    EXPECT_EQ(b.payloads(session_channel_refusal),
              (std::vector<std::string>{std::string("You are banned from this server", 32)}));
    EXPECT_TRUE(b.payloads(session_channel_game).empty());  // no acknowledgement, no slot
    EXPECT_EQ(mp_client_count, 1);
    EXPECT_FALSE(mp_clients[2].is_connected());
    EXPECT_EQ(logon_count_type(*a, 20), 0);
}

// A logged-on client keeps the name the others know: a second logon neither
// renames it nor announces it again.
TEST_F(Logon, ARepeatedLogonKeepsTheNameAndIsNotAnnouncedAgain) {
    auto a = admitted();
    log_on(*a, "Ann");
    auto b = admitted({a.get()});
    log_on(*b, "Bob");
    settle({a.get(), b.get()});
    // These totals are the baseline: the second logon may add one reply for its sender and nothing
    // at all for the other client.
    const size_t chat_before = logon_chat_texts(*a).size();
    const int updates_before = logon_count_type(*a, 20);
    const int replies_before = logon_count_type(*b, 2);
    // The new name is one that another client already holds, so accepting it would also leave two
    // players called Ann.
    log_on(*b, "Ann");
    settle({a.get(), b.get()});
    EXPECT_STREQ(mp_clients[2].name, "Bob");
    // A new life's logon is answered, so the client goes on playing.
    EXPECT_EQ(logon_count_type(*b, 2), replies_before + 1);
    EXPECT_EQ(logon_chat_texts(*a).size(), chat_before);
    EXPECT_EQ(logon_count_type(*a, 20), updates_before);
    // A new connection in the slot logs on afresh.
    b->send_session(session_channel_game, logon_wire(mpm_logoff{}), net_delivery::certain);
    ASSERT_TRUE(step_until([] { return !mp_clients[2].is_connected(); }, {a.get(), b.get()}));
    auto c = admitted({a.get(), b.get()});
    log_on(*c, "Cy");
    // The name is taken this time although slot 2 had a logged-on client before: the logoff ended
    // that state along with the connection.
    ASSERT_TRUE(step_until([] { return std::string(mp_clients[2].name) == "Cy"; }, {a.get(), c.get()}));
}

TEST_F(Logon, TimeMessagesAfterMoreThan1000MsAndGetTimeAtOnce) {
    auto a = admitted();
    log_on(*a, "Ann");
    settle({a.get()});
    // Logging on may already have sent time messages, so the test compares with this count and not
    // with zero.
    const int before = logon_count_type(*a, 4);
    // 1,000 ms of world time is not enough; 1,100 is.
    tick_clock_ms += 1000;
    settle({a.get()});
    EXPECT_EQ(logon_count_type(*a, 4), before);
    tick_clock_ms += 100;
    ASSERT_TRUE(step_until([&] { return logon_count_type(*a, 4) == before + 1; }, {a.get()}));
    const std::vector<mp_decoded> got = logon_messages(*a);
    const mpm_time& t = got.back().as<mpm_time>();
    EXPECT_EQ(int32_t(t.world_time), 1100);
    EXPECT_EQ(uint32_t(t.connected), 1u);
    // A request is answered in the step that reads it.
    a->send_session(session_channel_game, logon_wire(mpm_get_time{}), net_delivery::certain);
    // Pushes the request out before recording is switched on. The clock has not moved since the
    // last time message, so the next one recorded is the answer and not a periodic one.
    a->flush();
    mp_transmit_recording = true;
    ASSERT_TRUE(step_until([&] { return !mp_transmissions.empty(); }, {a.get()}));
    // The type is a little-endian 32-bit value at the start of the image, so its first byte is 4
    // for a time message.
    EXPECT_EQ(mp_transmissions[0].wire[0], 4);
    EXPECT_FALSE(mp_transmissions[0].force);
}

TEST_F(Logon, RecordChangesGoToTheServersRecordAndEveryOtherClient) {
    auto a = admitted();
    log_on(*a, "Ann");
    auto b = admitted({a.get()});
    log_on(*b, "Bob");
    settle({a.get(), b.get()});
    mpm_client_experience xp;
    xp.player_no = 1;
    xp.experience = 500;
    mpm_client_extra extra;
    extra.player_no = 1;
    extra.career = 2;
    extra.rank = 3;
    mp_set_text(extra.craft_choice, "Lancer");
    a->send_session(session_channel_game, logon_wire(xp), net_delivery::certain);
    a->send_session(session_channel_game, logon_wire(extra), net_delivery::certain);
    // The extra record was sent second, so its arrival is the event to wait for. The settle
    // afterwards leaves room for an echo to the sender, which the last check rules out.
    ASSERT_TRUE(step_until([&] { return logon_count_type(*b, 33) == 1; }, {a.get(), b.get()}));
    settle({a.get(), b.get()});
    EXPECT_EQ(int32_t(mp_clients[1].experience), 500);
    EXPECT_EQ(int16_t(mp_clients[1].rank), 3);
    EXPECT_STREQ(mp_clients[1].craft_choice, "Lancer");
    EXPECT_EQ(logon_count_type(*b, 31), 1);
    EXPECT_EQ(logon_count_type(*a, 31) + logon_count_type(*a, 33), 0);
}

TEST_F(Logon, APopulateRequestNamesTheRegionTheServerKeepsForTheClient) {
    // Saved because region_count is a global that the fixture does not reset. With a count of 4
    // the regions run from 0 to 3, so the request uses the highest one.
    const int saved_regions = region_count;
    region_count = 4;  // the decoder's range reads only the count
    auto a = admitted();
    log_on(*a, "Ann");
    mpm_populate_region populate;
    populate.region = 3;
    a->send_session(session_channel_game, logon_wire(populate), net_delivery::certain);
    // An EXPECT and not an ASSERT, so the region count is restored even when the wait fails.
    EXPECT_TRUE(step_until([] { return mp_clients[1].populated_region == 3; }, {a.get()}));
    region_count = saved_regions;
}

// A client speaks for its own record only: a change naming another player,
// or a free slot, is neither kept nor relayed.
TEST_F(Logon, AClientCannotChangeAnotherPlayersRecord) {
    auto a = admitted();
    log_on(*a, "Ann");
    auto b = admitted({a.get()});
    log_on(*b, "Bob");
    settle({a.get(), b.get()});
    const int32_t before = int32_t(mp_clients[1].experience);
    // Sent from slot 2, these name another player, the server's own record and an unused slot. All
    // are within the table, so it is the sender that has to be checked, not just the range.
    for (int32_t player : {1, 0, 7}) {
        mpm_client_experience xp;
        xp.player_no = player;
        xp.experience = 9999;
        b->send_session(session_channel_game, logon_wire(xp), net_delivery::certain);
    }
    settle({a.get(), b.get()});
    EXPECT_EQ(int32_t(mp_clients[1].experience), before);
    EXPECT_NE(int32_t(mp_clients[0].experience), 9999);
    EXPECT_NE(int32_t(mp_clients[7].experience), 9999);
    EXPECT_EQ(logon_count_type(*a, 31), 0);
}

// The client's side of the acknowledgement: a player number outside 1..32
// ends the connection; inside, the own record and the logon state are set.
TEST_F(Logon, AClientLeavesOnAnAcknowledgementOutsideItsTable) {
    // SetUp prepared a server; these two flags switch the process to the client role, under which
    // the acknowledgement is handled differently.
    dedicated_server = 0;
    network_client = 1;
    struct row {
        int player;
        bool stays;
    } rows[] = {{0, false}, {1, true}, {32, true}};
    for (const row& r : rows) {
        // Each row starts as a client that has not logged on. The reset also clears record 0, so
        // it has to be set up as the server again before the message can be dispatched as coming
        // from it.
        mp_clients_reset();
        mp_logon_reset();
        mp_client& server = mp_clients[0];
        server.is_server = 1;
        server.session_id = 0;
        server.player_no = 0;
        const mpm_logon_ok ack = mp_logon_message(0, 0, "", "", "", r.player, 77, 4321, 2);
        SessionChannel::Message m(0, session_channel_game, ack.wire_data(), ack.wire_length());
        // Handed straight to the handler, without a network round trip, so its effects can be
        // checked on the next line.
        Dispatch(m, server);
        EXPECT_EQ(server.is_connected(), r.stays) << r.player;
        EXPECT_EQ(int(logon_received), r.stays ? 1 : 0) << r.player;
        if (!r.stays) continue;
        EXPECT_EQ(mp_own_slot, r.player);
        EXPECT_EQ(int32_t(mp_clients[r.player].session_id), 77);
        // The session id, challenge and last argument given to mp_logon_message() end up in the
        // own record, pending_challenge and mp_rate_cap.
        EXPECT_EQ(pending_challenge, 4321);
        EXPECT_STREQ(server_version, "1.00.05");
        EXPECT_EQ(mp_rate_cap, 2);
    }
}

}  // namespace
