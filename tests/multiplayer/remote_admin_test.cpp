// Remote administration on loopback: the server's network step runs in the
// test process over a real kit session, game clients are scripted peers from
// other loopback addresses, and the administrator is either the tool's own
// exchange (QVRSAClient) or a scripted peer that sends the request bytes.
// The tool's status, ban (notice, drop, refused logon), list and unban; the
// refusals that drop an administration peer while the game clients go on;
// wrong passwords and the administrator's role.
#include "multiplayer/remote_admin.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/core.h"
#include "multiplayer/ban_list.h"
#include "multiplayer/network.h"
#include "multiplayer/object_ids.h"
#include "multiplayer/server_settings.h"
#include "multiplayer/session.h"
#include "platform/platform.h"
#include "tests/multiplayer/loopback_server.h"
#include "tests/support/net_peer.h"

namespace {

using qvtest::net_peer;

// Gives the four bytes of a value as they lie in memory, the form in which the requests here carry
// codes and lengths. The requests that are cut short are made by joining fewer bytes by hand.
std::string admin_int(int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
// A hello is code 1 followed by the value 1; a different second value is refused in the table of
// cases below.
const std::string admin_hello = admin_int(1) + admin_int(1);
// A login is code 3, the length and then the characters, with no terminating zero. The length is
// thus the server's only means of telling that a password was cut short.
std::string admin_login(const std::string& password) {
    return admin_int(3) + admin_int(int32_t(password.size())) + password;
}
// Reads the code at the start of a reply. A reply of fewer than four bytes gives -1, which matches
// none of the expected codes.
int32_t admin_code(const std::string& reply) {
    int32_t code = -1;
    if (reply.size() >= 4) std::memcpy(&code, reply.data(), 4);
    return code;
}

// Runs the server and its peers in one thread: nothing moves unless step is called, so a test
// sends its requests and then steps until a condition holds. The client table, the ban list, the
// clock and the administration server are global and are reset around each test.
class RemoteAdmin : public testing::Test {
protected:
    // State left by other tests is cleared and the server role is set before the session opens.
    // The administration server starts last, once the port is known to be open.
    void SetUp() override {
        mp_clients_reset();
        mp_ids_reset();
        mp_network_reset();
        session_channel_reset();
        ban_list.clear();
        multiplayer_program = true;
        dedicated_server = 1;
        network_client = 0;
        tick_clock_ms = 0;
        server_client_limit = 8;
        std::snprintf(mp_scenario, sizeof mp_scenario, "%s", "MP0001");
        // Reports no time left until the next tick, whatever the clock says.
        mp_host_hooks.ms_to_next_tick = [] { return 0; };
        port = qvtest::open_loopback_server();
        ASSERT_NE(port, 0);
        // One password and one allowed address serve most tests; the table of refusals starts the
        // server again with its own values.
        qvrsa_server.start("Kestrel9", "127.0.0.1");
    }
    // The framework calls this even when an assertion in SetUp has failed, so it has to cope with
    // a server that was never started.
    void TearDown() override {
        qvrsa_server.stop();
        ban_list.clear();
        session_channel_reset();
        mp_clients_reset();
        mp_ids_reset();
        mp_network_reset();
        program_mode_reset();
        mp_scenario[0] = 0;
        mp_host_hooks = {};
    }
    // The server's step, with world time running so that time messages go
    // out each step (and a peer that left is noticed and removed).
    void step() {
        tick_clock_ms += 1001;
        mp_process_messages(100);
        // The peers are pumped after the server's step, so they can pick up what that step sent.
        for (net_peer* p : peers) p->pump();
    }
    bool step_until(const std::function<bool()>& done) { return qvtest::net_until(done, [this] { step(); }); }
    // A game client from `from`, admitted and named.
    net_peer& player(const char* from, const char* name, const char* ship) {
        // The list holds pointers to the peers, so their addresses stay valid for the references
        // handed out while the list grows.
        owned.push_back(std::make_unique<net_peer>(port, net_peer::protocol, from));
        net_peer& p = *owned.back();
        peers.push_back(&p);
        // The first payload on the game channel shows that the server has admitted the peer; until
        // then there is no client entry to name.
        EXPECT_TRUE(step_until([&] { return !p.payloads(session_channel_game).empty(); }));
        // The name is written straight into the server's entry, found by session id, instead of
        // being sent by the peer.
        for (mp_client& c : mp_clients)
            if (c.session_id == p.id) {
                std::snprintf(c.name, sizeof c.name, "%s", name);
                std::snprintf(c.ship_name, sizeof c.ship_name, "%s", ship);
            }
        return p;
    }
    // An administration peer from 127.0.0.1 that has been admitted.
    net_peer& admin_peer() {
        // The list of received messages is emptied after admission, so that the replies a test
        // counts start from zero.
        net_peer& p = player(nullptr, "", "");
        p.received.clear();
        return p;
    }
    // Runs one command through the tool's own exchange. The step is passed in as a callback
    // because the tool waits for replies that this same thread has to produce.
    int tool(const std::string& command, const std::string& argument, std::vector<std::string>& lines,
             const std::string& password = "Kestrel9") {
        QVRSAClient client;
        const qvrsa_request request{"127.0.0.1:" + std::to_string(port), command, argument, password};
        return client.run(request, lines, [this] { step(); });
    }
    std::vector<std::string> admin_replies(const net_peer& p) const { return p.payloads(session_channel_admin); }

    uint16_t port = 0;
    std::vector<std::unique_ptr<net_peer>> owned;
    std::vector<net_peer*> peers;
};

TEST_F(RemoteAdmin, TheToolReadsStatusBansListsAndUnbans) {
    net_peer& ann = player("127.0.0.2", "Ann", "Ark");
    net_peer& bob = player("127.0.0.3", "Bob", "Bay");
    std::vector<std::string> lines;
    // The count of 3/8 is Ann, Bob and the tool itself against the limit of 8 set for the fixture.
    ASSERT_EQ(tool("status", "", lines), qvrsa_exit_ok);
    // The tool holds a slot of its own, like any admitted peer.
    EXPECT_EQ(lines, (std::vector<std::string>{"Server version 1.00.05", "ZUDI MP0001 : players 3/8",
                                               "Ann (Ark) : 127.0.0.2", "Bob (Bay) : 127.0.0.3", " () : 127.0.0.1",
                                               "End of players"}));

    // Banning the same address again succeeds but adds no second entry.
    for (int twice = 0; twice < 2; ++twice) {
        lines.clear();
        ASSERT_EQ(tool("ban", "127.0.0.2", lines), qvrsa_exit_ok);
        EXPECT_EQ(lines.back(), "Done");
    }
    EXPECT_EQ(ban_list.addresses(), (std::vector<uint32_t>{0x7F000002u}));
    ASSERT_TRUE(step_until([&] { return ann.disconnected; }));
    EXPECT_EQ(ann.drop_code, uint32_t(platform::net_drop_banned));
    bool noticed = false;
    // The notice is looked for among all game payloads, since other messages arrive around it;
    // payloads that do not decode are passed over.
    for (const std::string& bytes : ann.payloads(session_channel_game)) {
        mp_decoded d;
        if (mp_decode(reinterpret_cast<const uint8_t*>(bytes.data()), int(bytes.size()), d) == mp_decode_result::ok &&
            d.message().type == 10)
            noticed = noticed || std::string(d.as<mpm_send_chat>().text) == "You are banned from this server";
    }
    EXPECT_TRUE(noticed);
    EXPECT_FALSE(bob.disconnected);
    // A new peer from the banned address is dropped with the same code as the player who was
    // connected when the ban came.
    net_peer again(port, net_peer::protocol, "127.0.0.2");
    peers.push_back(&again);
    ASSERT_TRUE(step_until([&] { return again.disconnected; }));
    EXPECT_EQ(again.drop_code, uint32_t(platform::net_drop_banned));
    // The peer is a local variable, so its pointer leaves the list before later steps would pump
    // it.
    peers.pop_back();

    lines.clear();
    ASSERT_EQ(tool("unban", "10.9.8.7", lines), qvrsa_exit_ok);  // not listed: still done
    EXPECT_EQ(lines.back(), "Done");
    lines.clear();
    ASSERT_EQ(tool("list", "", lines), qvrsa_exit_ok);
    EXPECT_EQ(lines, (std::vector<std::string>{"Server version 1.00.05", "127.0.0.2", "Done"}));
    lines.clear();
    ASSERT_EQ(tool("echo", "are you there", lines), qvrsa_exit_ok);
    EXPECT_EQ(lines.back(), "are you there");
    lines.clear();
    // The password differs in its last character alone and has the same length as the right one.
    EXPECT_EQ(tool("list", "", lines, "Kestrel8"), qvrsa_exit_wrong_password);
    EXPECT_EQ(lines.back(), "Password wrong");
}

// Each case: the server's password and allowed addresses, what one admitted
// peer from 127.0.0.1 sends, the replies it gets first and the drop code. A
// game client is connected throughout and goes on.
TEST_F(RemoteAdmin, RefusedAndCutShortRequestsDropTheirSenderOnly) {
    // The replies are those sent before the drop. A refused request means that the peer lacked the
    // right to make it, a malformed one that its bytes did not add up to a request.
    struct row {
        const char* what;
        const char* password;
        const char* allowed;
        std::vector<std::string> requests;
        std::vector<int32_t> replies;
        uint32_t drop;
    };
    const uint32_t refused = platform::net_drop_refused, malformed = platform::net_drop_malformed;
    const row rows[] = {
        {"off", "", "127.0.0.1", {admin_hello}, {}, refused},
        {"status before the password", "Kestrel9", "127.0.0.1", {admin_hello, admin_int(7)}, {2}, refused},
        {"echo without hello", "Kestrel9", "127.0.0.1", {admin_int(6) + "x"}, {}, refused},
        {"not an allowed address", "Kestrel9", "127.0.0.2", {admin_hello}, {}, refused},
        {"hello that is not 1", "Kestrel9", "127.0.0.1", {admin_int(1) + admin_int(2)}, {}, refused},
        {"no code", "Kestrel9", "127.0.0.1", {std::string("\1\0", 2)}, {}, malformed},
        {"hello cut short", "Kestrel9", "127.0.0.1", {admin_int(1) + std::string("\1\0", 2)}, {}, malformed},
        {"login without length", "Kestrel9", "127.0.0.1", {admin_hello, admin_int(3)}, {2}, malformed},
        {"login cut short", "Kestrel9", "127.0.0.1", {admin_hello, admin_int(3) + admin_int(8) + "Kes"}, {2}, malformed},
        {"ban cut short", "Kestrel9", "127.0.0.1",
         {admin_hello, admin_login("Kestrel9"), admin_int(11) + "\x7f"}, {2, 5}, malformed},
        {"unban cut short", "Kestrel9", "127.0.0.1",
         {admin_hello, admin_login("Kestrel9"), admin_int(12) + "\x7f\0\0"}, {2, 5}, malformed},
        {"unknown code", "Kestrel9", "127.0.0.1", {admin_hello, admin_login("Kestrel9"), admin_int(16)}, {2, 5},
         malformed},
    };
    net_peer& bob = player("127.0.0.3", "Bob", "Bay");
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // The new password and address take effect for the next peer, while the session and Bob's
        // connection stay open.
        qvrsa_server.start(r.password, r.allowed);
        net_peer& admin = admin_peer();
        // All requests go out without waiting for replies, so the server must answer the good ones
        // and stop at the bad one.
        for (const std::string& request : r.requests) admin.send_session(session_channel_admin, request);
        ASSERT_TRUE(step_until([&] { return admin.disconnected; }));
        EXPECT_EQ(admin.drop_code, r.drop);
        std::vector<int32_t> codes;
        for (const std::string& reply : admin_replies(admin)) codes.push_back(admin_code(reply));
        EXPECT_EQ(codes, r.replies);
        // The ban that was cut short is among the cases, and it must leave no entry behind.
        EXPECT_TRUE(ban_list.addresses().empty());
        EXPECT_FALSE(bob.disconnected);
    }
    // Being connected is not enough: the count has to grow after the last drop, which shows that
    // the server still sends to Bob.
    const size_t before = bob.payloads(session_channel_game).size();
    EXPECT_TRUE(step_until([&] { return bob.payloads(session_channel_game).size() > before; }));
}

TEST_F(RemoteAdmin, AWrongPasswordGrantsNothingAndTheThirdInAMinuteDrops) {
    net_peer& admin = admin_peer();
    // Each attempt brings two replies, one to the hello and one to the login, hence the wait for
    // 2, 4 and 6. The second attempt sends 300 characters to show that a long password is answered
    // like any wrong one.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        admin.send_session(session_channel_admin, admin_hello);
        admin.send_session(session_channel_admin, admin_login(attempt == 2 ? std::string(300, 'K') : "Kestrel"));
        ASSERT_TRUE(step_until([&] { return admin_replies(admin).size() >= size_t(2 * attempt); }));
        EXPECT_EQ(admin_code(admin_replies(admin).back()), qvrsa_password_wrong);
        // No peer holds the administrator's role after a wrong password.
        EXPECT_EQ(qvrsa_server.admin_session, -1);
    }
    ASSERT_TRUE(step_until([&] { return admin.disconnected; }));
    EXPECT_EQ(admin.drop_code, uint32_t(platform::net_drop_refused));

    // A wrong password loses the role: the next request is refused.
    net_peer& other = admin_peer();
    other.send_session(session_channel_admin, admin_hello);
    // The trailing space makes the password wrong, so the comparison is exact and nothing is
    // trimmed.
    other.send_session(session_channel_admin, admin_login("Kestrel9 "));
    other.send_session(session_channel_admin, admin_int(11) + "\x7f\0\0\x07");
    // The three messages were sent in one go; the drop comes from the last one, which needs the
    // role.
    ASSERT_TRUE(step_until([&] { return other.disconnected; }));
    EXPECT_EQ(other.drop_code, uint32_t(platform::net_drop_refused));
    EXPECT_TRUE(ban_list.addresses().empty());
}

TEST_F(RemoteAdmin, AHelloDoesNotDisplaceALoggedInAdministratorARightPasswordDoes) {
    // Two peers compete for the single administrator's role. It changes hands on a right password,
    // and the former holder is dropped only when it makes its next request.
    net_peer& first = admin_peer();
    first.send_session(session_channel_admin, admin_hello);
    first.send_session(session_channel_admin, admin_login("Kestrel9"));
    ASSERT_TRUE(step_until([&] { return admin_replies(first).size() >= 2; }));
    net_peer& second = admin_peer();
    second.send_session(session_channel_admin, admin_hello);
    ASSERT_TRUE(step_until([&] { return admin_replies(second).size() >= 1; }));
    // This request needs the role, so the answer shows that the first peer still has it after the
    // second one's hello.
    first.send_session(session_channel_admin, admin_int(14));
    ASSERT_TRUE(step_until([&] { return admin_replies(first).size() >= 3; }));
    EXPECT_EQ(admin_code(admin_replies(first).back()), qvrsa_done);

    second.send_session(session_channel_admin, admin_login("Kestrel9"));
    ASSERT_TRUE(step_until([&] { return admin_replies(second).size() >= 2; }));
    EXPECT_EQ(admin_code(admin_replies(second).back()), qvrsa_password_right);
    // The same request that was answered before now gets its sender dropped.
    first.send_session(session_channel_admin, admin_int(14));
    ASSERT_TRUE(step_until([&] { return first.disconnected; }));
    EXPECT_EQ(first.drop_code, uint32_t(platform::net_drop_refused));
    EXPECT_FALSE(second.disconnected);
}

TEST(RemoteAdminFields, DottedAddressesAndBoundedReads) {
    struct row {
        const char* text;
        bool valid;
        uint32_t ipv4;
    };
    // The whole text must be four parts of at most 255, so a missing part, a trailing dot or
    // space, and a part of five digits are all turned down.
    const row rows[] = {{"127.0.0.1", true, 0x7F000001u}, {"255.255.255.255", true, 0xFFFFFFFFu},
                        {"256.0.0.1", false, 0},          {"1.2.3", false, 0},
                        {"1.2.3.4.", false, 0},           {"1.2.3.4 ", false, 0},
                        {"01234.1.1.1", false, 0},        {"", false, 0}};
    for (const row& r : rows) {
        uint32_t ipv4 = 0;
        EXPECT_EQ(qvrsa_parse_dotted(r.text, ipv4), r.valid) << r.text;
        // The value is compared only where the text is valid; what a failed parse leaves in it is
        // not part of the rule.
        if (r.valid) EXPECT_EQ(ipv4, r.ipv4) << r.text;
    }
    // Two characters without a zero after them: the reader has to stop at the given size instead
    // of searching on for the end of the text.
    const uint8_t unterminated[] = {'a', 'b'};
    qvrsa_reader text(unterminated, sizeof unterminated);
    std::string out;
    EXPECT_FALSE(text.read_text(out));
    int32_t value = 0;
    EXPECT_FALSE(text.read_int(value));  // stays failed
}

}  // namespace
