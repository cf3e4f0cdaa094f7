// The networking kit on loopback: a server session and clients (ours or a
// scripted peer) in one process. Joining and the welcome with its ids, the
// three deliveries both ways, the wrong protocol, drop codes and what a
// client's error state says, the budgets that drop a flooding or malformed
// peer while another goes on, and the join addresses.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "tests/support/net_peer.h"

namespace {

using platform::net_session;
using qvtest::net_delivery;
using qvtest::net_peer;
using qvtest::net_until;

// The report hook set in SetUp captures nothing, so the lines it receives have to go to a variable
// outside the fixture. SetUp empties it, which lets a test count only the lines of its own run.
std::vector<std::string> net_reports;

// Gives each test a hosting session on loopback. Server and clients run in the test's own loop: a
// session does its network work when it is polled, so a test can stall one end simply by not
// polling it.
class NetSession : public testing::Test {
protected:
    // The hook goes in before the server is made, so reports from its creation are caught too. A
    // failed ASSERT here keeps the test body from running without a server.
    void SetUp() override {
        net_reports.clear();
        platform::set_report_hook([](const char* line) { net_reports.emplace_back(line); });
        server = std::make_unique<net_session>();
        server->set_listen_address("127.0.0.1");
        // Port 0 leaves the choice to the system, so a port already taken on the machine does not
        // matter. The real number can only be read back after create().
        server->set_listen_port(0);
        ASSERT_TRUE(server->create("Ravelin_1"));
        port = server->listen_port();
        ASSERT_NE(port, 0);
    }
    // Runs before the fixture's members are destroyed, so what a server still alive reports while
    // it closes no longer reaches net_reports.
    void TearDown() override { platform::set_report_hook(nullptr); }

    // A true result only means that the attempt has begun; connected() turns true later, while
    // both ends are polled. The check is an EXPECT because gtest's ASSERT needs a function that
    // returns void, so the session is handed back even after a failure.
    std::unique_ptr<net_session> join(const std::string& address) {
        auto c = std::make_unique<net_session>();
        EXPECT_TRUE(c->join(address));
        return c;
    }
    // Hands net_until a step that polls the server first and then the listed clients, with the
    // scripted peers passed alongside. It dereferences server, so it must not be called once a
    // test has reset it.
    bool settle(const std::function<bool()>& done, std::initializer_list<net_session*> clients,
                std::initializer_list<net_peer*> peers = {}) {
        return net_until(done, [&] {
            server->poll();
            for (net_session* c : clients) c->poll();
        }, peers);
    }
    // Everything the server received, as text.
    std::vector<std::string> drain(net_session& s, std::vector<int>* senders = nullptr,
                                   std::vector<int>* channels = nullptr) {
        std::vector<std::string> out;
        char buffer[platform::net_max_packet];
        int from = 0;
        uint8_t channel = 0;
        size_t length = 0;
        // Each packet is taken off the queue for good, so a caller that needs it later has to keep
        // it. The text is built from buffer and length because the bytes carry no terminator.
        // Senders and channels grow in step with the result: entry i of each belongs to packet i.
        while (s.receive(from, channel, buffer, sizeof buffer, length)) {
            out.emplace_back(buffer, length);
            if (senders) senders->push_back(from);
            if (channels) channels->push_back(channel);
        }
        return out;
    }

    // Held by pointer so that a test can destroy the server midway and watch what its clients make
    // of it.
    std::unique_ptr<net_session> server;
    uint16_t port = 0;
};

TEST_F(NetSession, ClientsJoinWithTheWelcomeAndIdsAreNeverReused) {
    const std::string address = "127.0.0.1:" + std::to_string(port);
    auto a = join(address);
    // Nothing has been polled yet, so the client has no welcome and its id is still -1.
    EXPECT_EQ(a->own_id(), -1);
    EXPECT_FALSE(a->connected());
    ASSERT_TRUE(settle([&] { return a->connected(); }, {a.get()}));
    EXPECT_EQ(a->own_id(), 1);
    EXPECT_EQ(server->own_id(), 0);
    // Each join is handed out once; after that -1 says that none is waiting.
    EXPECT_EQ(server->next_joined_peer(), 1);
    EXPECT_EQ(server->next_joined_peer(), -1);
    EXPECT_EQ(a->peer_address(0), "UDP@127.0.0.1:" + std::to_string(port));
    // The client's own port is picked by the system, so only the start of the text can be
    // compared; rfind with position 0 matches at the very beginning or not at all.
    EXPECT_EQ(server->peer_address(1).rfind("UDP@127.0.0.1:", 0), 0u);
    // The first client goes; the next ones (one by URL) get new ids.
    a.reset();
    // The condition takes the loss off the server's queue as it tests it, so the id cannot be read
    // a second time afterwards.
    ASSERT_TRUE(settle([&] { return server->next_lost_peer() == 1; }, {}));
    auto b = join("SESSION://UDP@127.0.0.1:" + std::to_string(port) + "/Ravelin_1");
    auto c = join(address);
    ASSERT_TRUE(settle([&] { return b->connected() && c->connected(); }, {b.get(), c.get()}));
    EXPECT_NE(b->own_id(), c->own_id());
    // Both joins are under way together and either may be welcomed first, so the order of the ids
    // is left open. The smaller one being at least 2 proves that id 1 was not given out again.
    EXPECT_GE(std::min(b->own_id(), c->own_id()), 2);
}

TEST_F(NetSession, PacketsCrossBothWaysOnEachDelivery) {
    auto c = join("127.0.0.1:" + std::to_string(port));
    ASSERT_TRUE(settle([&] { return c->connected(); }, {c.get()}));
    // The two flags pick the channel: reliable goes on 0 whether or not certain is set, certain
    // alone on 1, neither on 2.
    struct row {
        bool reliable, certain;
        uint8_t channel;
    } rows[] = {{true, false, 0}, {false, true, 1}, {false, false, 2}, {true, true, 0}};
    for (const row& r : rows) {
        SCOPED_TRACE(int(r.channel));
        // The only client has id 1, and the server is peer 0 to a client.
        ASSERT_TRUE(server->send(1, "down", 4, r.reliable, r.certain));
        ASSERT_TRUE(c->send(0, "up", 2, r.reliable, r.certain));
        std::vector<std::string> up, down;
        std::vector<int> up_from, up_channels, down_from, down_channels;
        ASSERT_TRUE(settle(
            [&] {
                // The two directions may finish in different rounds, and drain empties the queue,
                // so each round adds to the vectors instead of replacing them.
                for (const std::string& s : drain(*server, &up_from, &up_channels)) up.push_back(s);
                for (const std::string& s : drain(*c, &down_from, &down_channels)) down.push_back(s);
                return !up.empty() && !down.empty();
            },
            {c.get()}));
        // Comparing whole vectors also catches a packet delivered twice by then, or one left over
        // from the row before.
        EXPECT_EQ(up, std::vector<std::string>{"up"});
        EXPECT_EQ(down, std::vector<std::string>{"down"});
        EXPECT_EQ(up_from, std::vector<int>{1});
        EXPECT_EQ(down_from, std::vector<int>{0});
        EXPECT_EQ(up_channels, std::vector<int>{r.channel});
        EXPECT_EQ(down_channels, std::vector<int>{r.channel});
    }
    // Above 8,192 bytes, to an unknown peer or to oneself: refused.
    const std::string big(platform::net_max_packet + 1, 'x');
    EXPECT_FALSE(server->send(1, big.data(), big.size(), true, false));
    // One byte less than the refused packet is accepted, so the limit itself is still a legal
    // size.
    EXPECT_TRUE(server->send(1, big.data(), platform::net_max_packet, true, false));
    EXPECT_FALSE(server->send(7, "x", 1, true, false));
    EXPECT_FALSE(server->send(0, "x", 1, true, false));
}

TEST_F(NetSession, AWrongProtocolIsDroppedWithCode1AndNeverJoins) {
    net_peer stranger(port, 0x51560002);
    ASSERT_TRUE(settle([&] { return stranger.disconnected; }, {}, {&stranger}));
    EXPECT_EQ(stranger.drop_code, platform::net_drop_protocol);
    EXPECT_FALSE(stranger.welcomed);
    // A peer turned away at this stage shows up neither as joined nor as lost, so the code above
    // never has to clean up after an id it was not told about.
    EXPECT_EQ(server->next_joined_peer(), -1);
    EXPECT_EQ(server->next_lost_peer(), -1);
}

TEST_F(NetSession, ADroppedClientReadsTheCodeAndALostServerReads3) {
    const std::string address = "127.0.0.1:" + std::to_string(port);
    auto banned = join(address);
    auto other = join(address);
    ASSERT_TRUE(settle([&] { return banned->connected() && other->connected(); }, {banned.get(), other.get()}));
    // What was queued before the drop still arrives.
    ASSERT_TRUE(server->send(banned->own_id(), "notice", 6, true, false));
    server->drop(banned->own_id(), platform::net_drop_banned);
    // Both joins are still reported in order, although one of the two clients has already been
    // dropped; the loss comes from its own queue. No poll happens between the drop and these
    // checks.
    EXPECT_EQ(server->next_joined_peer(), 1);
    EXPECT_EQ(server->next_joined_peer(), 2);
    EXPECT_EQ(server->next_lost_peer(), banned->own_id());  // at once
    EXPECT_FALSE(server->send(banned->own_id(), "x", 1, true, false));
    std::vector<std::string> got;
    ASSERT_TRUE(settle(
        [&] {
            // Draining before looking at the error state matters: the notice and the drop may
            // arrive in the same round, and the loop ends with that round.
            for (const std::string& s : drain(*banned)) got.push_back(s);
            return banned->error_state() != 0;
        },
        {banned.get(), other.get()}));
    // The state is a base value plus the drop code, so one number tells both that the client was
    // dropped and why.
    EXPECT_EQ(banned->error_state(), int(platform::net_error_dropped) + int(platform::net_drop_banned));
    EXPECT_EQ(got, std::vector<std::string>{"notice"});
    EXPECT_FALSE(banned->connected());
    // Seen from the client, the lost peer is the server, id 0.
    EXPECT_EQ(banned->next_lost_peer(), 0);
    // The server goes away: the other client reads "lost".
    server.reset();
    // settle would poll the server that has just been destroyed, so only the client is polled
    // here.
    ASSERT_TRUE(net_until([&] { return other->error_state() != 0; }, [&] { other->poll(); }));
    EXPECT_EQ(other->error_state(), platform::net_error_lost);
}

// A client that goes 6 s without answering (its process without the CPU)
// keeps its link: ENet's own rule would have dropped it after 5 s. One that
// never answers again is lost after the 15 s peer timeout (ENet looks at
// the resends, which come at doubling intervals: within twice it).
TEST_F(NetSession, ALinkOutlivesAStallOfSecondsAndASilentPeerGoesAfterThePeerTimeout) {
    const std::string address = "127.0.0.1:" + std::to_string(port);
    auto stalled = join(address);
    ASSERT_TRUE(settle([&] { return stalled->connected(); }, {stalled.get()}));
    // The server has something reliable in flight the whole stall.
    const auto stall_end = std::chrono::steady_clock::now() + std::chrono::seconds(6);
    // Only the server is polled, so the client acknowledges nothing for the whole 6 s while up to
    // 300 reliable packets (one per 20 ms) pile up.
    while (std::chrono::steady_clock::now() < stall_end) {
        ASSERT_TRUE(server->send(stalled->own_id(), "tick", 4, true, false));
        server->poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(server->next_joined_peer(), stalled->own_id());
    EXPECT_EQ(server->next_lost_peer(), -1) << "the server dropped a client that stalled for 6 s";
    // Polling the client again must bring the backlog through on the same link, without a new
    // join.
    ASSERT_TRUE(settle([&] { return !drain(*stalled).empty(); }, {stalled.get()}));
    EXPECT_TRUE(stalled->connected());
    EXPECT_EQ(stalled->error_state(), platform::net_healthy);

    // Silence from now on: the server gives the client up after the timeout.
    ASSERT_TRUE(server->send(stalled->own_id(), "after", 5, true, false));
    const auto silent = std::chrono::steady_clock::now();
    // The limit of 35 s leaves room for the worst case of twice the 15 s timeout.
    ASSERT_TRUE(net_until([&] { return server->next_lost_peer() == stalled->own_id(); }, [&] { server->poll(); }, {},
                          35000));
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - silent).count();
    EXPECT_GE(waited, 14000) << "lost before the peer timeout";
}

// The fixture's server still holds the port, so the second host cannot bind it. An address without
// a host name fails in join() itself and leaves the same error state.
TEST_F(NetSession, APortInUseFailsWithError1) {
    net_session second;
    second.set_listen_address("127.0.0.1");
    second.set_listen_port(port);
    EXPECT_FALSE(second.create("Ravelin_1"));
    EXPECT_EQ(second.error_state(), platform::net_error_host);
    net_session nowhere;
    EXPECT_FALSE(nowhere.join("SESSION://UDP@/"));
    EXPECT_EQ(nowhere.error_state(), platform::net_error_host);
}

TEST_F(NetSession, FloodsAndMalformedPacketsDropOnlyThatPeerLoggedOnce) {
    net_peer flooder(port), garbler(port), reporter(port), good(port);
    // All four must be welcomed first, so that the budgets are tested on joined peers and each has
    // its id.
    ASSERT_TRUE(settle([&] { return flooder.welcomed && garbler.welcomed && reporter.welcomed && good.welcomed; }, {},
                       {&flooder, &garbler, &reporter, &good}));
    // More than 1,000 packets within a second; 17 control packets that are
    // no control message; 17 reports of malformed messages from above.
    flooder.flood(1100);
    for (int i = 0; i < 17; ++i) garbler.send_raw(3, "?", ENET_PACKET_FLAG_RELIABLE);
    garbler.flush();
    // Sixteen reports are tolerated and the seventeenth drops the peer. The garbler goes past that
    // limit at once; the reporter stops right on it until the check further down.
    for (int i = 0; i < 16; ++i) server->report_malformed(reporter.id);
    ASSERT_TRUE(good.send_session(126, "still here"));
    std::vector<std::string> from_good;
    ASSERT_TRUE(settle(
        [&] {
            std::vector<int> senders;
            const std::vector<std::string> got = drain(*server, &senders);
            // The flooder's packets come out of the same queue, so only those whose sender is the
            // good peer are kept.
            for (size_t i = 0; i < got.size(); ++i)
                if (senders[i] == good.id) from_good.push_back(got[i]);
            return flooder.disconnected && garbler.disconnected && !from_good.empty();
        },
        {}, {&flooder, &garbler, &reporter, &good}));
    EXPECT_EQ(flooder.drop_code, platform::net_drop_malformed);
    EXPECT_EQ(garbler.drop_code, platform::net_drop_malformed);
    EXPECT_FALSE(reporter.disconnected);  // 16 is within the budget
    server->report_malformed(reporter.id);
    ASSERT_TRUE(settle([&] { return reporter.disconnected; }, {}, {&flooder, &garbler, &reporter, &good}));
    EXPECT_EQ(reporter.drop_code, platform::net_drop_malformed);
    EXPECT_FALSE(good.disconnected);
    EXPECT_EQ(from_good.size(), 1u);
    // Five bytes come ahead of the text in a session packet and are skipped here.
    EXPECT_EQ(from_good[0].substr(5), "still here");
    // One line each for flooder, garbler and reporter: the 1,100 packets do not write a line
    // apiece, and neither joins nor the good peer add one.
    EXPECT_EQ(net_reports.size(), 3u);  // one line per dropped peer
    EXPECT_TRUE(server->send(good.id, "x", 1, false, false));
}

TEST_F(NetSession, RateLimitsSetBeforeTheHostIsMadeReachIt) {
    // The server reads its bandwidth setting, and the client its link rates,
    // before the host exists: the host made later must work with them.
    net_session limited;
    limited.set_listen_address("127.0.0.1");
    limited.set_listen_port(0);
    limited.set_rate_limits(8000, 8000);
    ASSERT_TRUE(limited.create("Ravelin_2"));
    uint32_t in = 0, out = 0;
    limited.rate_limits(in, out);
    EXPECT_EQ(in, 8000u);
    EXPECT_EQ(out, 8000u);
    // Now the host exists, and a change must reach it as well. The 0 is read back as 0, which ENet
    // takes as no limit.
    limited.set_rate_limits(16000, 0);
    limited.rate_limits(in, out);
    EXPECT_EQ(in, 16000u);
    EXPECT_EQ(out, 0u);

    net_session client;
    // On a client it is join() that makes the host, so these rates are set before it too.
    client.set_rate_limits(7000, 32000);
    ASSERT_TRUE(client.join("127.0.0.1:" + std::to_string(port)));
    client.rate_limits(in, out);
    EXPECT_EQ(in, 7000u);
    EXPECT_EQ(out, 32000u);
}

// A missing port and port 0 both give the default passed in, 2302. Port 70000 is refused because
// it does not fit 16 bits, and so are trailing letters and an empty host. The scheme may be in
// either case, NATUDP sets the nat flag, and the name after the slash plays no part in the result.
TEST(NetAddress, JoinAddressesAndAddressTexts) {
    struct row {
        const char* text;
        bool ok;
        const char* host;
        uint16_t port;
        bool nat;
    } rows[] = {
        {"10.0.0.7", true, "10.0.0.7", 2302, false},
        {"10.0.0.7:2400", true, "10.0.0.7", 2400, false},
        {"10.0.0.7:0", true, "10.0.0.7", 2302, false},
        {"SESSION://UDP@1.2.3.4:5000/Ravelin_1", true, "1.2.3.4", 5000, false},
        {"session://NATUDP@1.2.3.4:5000/x", true, "1.2.3.4", 5000, true},
        {"host.example:70000", false, "host.example", 2302, false},
        {"1.2.3.4:12ab", false, "1.2.3.4", 2302, false},
        {":2302", false, "", 2302, false},
        {"", false, "", 2302, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.text);
        platform::net_join_address a;
        EXPECT_EQ(platform::net_parse_join_address(r.text, 2302, a), r.ok);
        // For a refused address only the return value counts; the host and port columns of those
        // rows are not compared.
        if (!r.ok) continue;
        EXPECT_EQ(a.host, r.host);
        EXPECT_EQ(a.port, r.port);
        EXPECT_EQ(a.nat, r.nat);
    }
    // The address is a number with the first part in its highest byte: 0x7F is 127, and the last
    // byte is 1.
    EXPECT_EQ(platform::net_address_text(0x7F000001u, 2302), "UDP@127.0.0.1:2302");
}

}  // namespace
