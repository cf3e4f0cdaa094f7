// The server lists' datagrams: what the reader refuses, a description split
// over datagrams of at most 1,200 bytes that reads back in order, and a
// player's name that cannot add lines. The master's registry: filters,
// registration, removal, expiry after three periods, its caps, and what it
// ignores. A session's host hands our datagrams to its handler and still
// speaks ENet.
#include "platform/master_wire.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/net.h"

namespace {

using platform::ms_pair;

// Lets the tests pass a string, zero bytes included, since the length goes along with the pointer.
bool master_wire_read(const std::string& bytes, platform::ms_kind& kind, std::vector<ms_pair>& pairs) {
    return platform::ms_decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), kind, pairs);
}

TEST(MasterWire, TheReaderRefusesWhatIsNotOurs) {
    // Six bytes: the magic "QVMS", the version and the kind. The lengths are given outright
    // because the "kind 0" row holds a zero byte, at which a plain C string would end.
    const std::string head("QVMS\x01\x01", 6);
    struct row {
        const char* what;
        std::string bytes;
        bool ok;
        size_t pairs;
    };
    // A line is split at its first '=', so "rule.x=a=b" is one pair with the value "a=b". One bad
    // line refuses the whole datagram. The oversize row is well formed but has 6 + 2 + 1200 + 1 =
    // 1209 bytes, over the limit of 1200.
    const row rows[] = {
        {"header alone", head, true, 0},
        {"two lines", head + "hostname=Ravelin\nmap=MP0001\n", true, 2},
        {"value with '='", head + "rule.x=a=b\n", true, 1},
        {"empty value", head + "password=\n", true, 1},
        {"short header", std::string("QVMS\x01", 5), false, 0},
        {"other magic", std::string("QVMX\x01\x01", 6), false, 0},
        {"other version", std::string("QVMS\x02\x01", 6), false, 0},
        {"kind 0", std::string("QVMS\x01\x00", 6), false, 0},
        {"kind 9", std::string("QVMS\x01\x09", 6), false, 0},
        {"line without end", head + "map=MP0001", false, 0},
        {"line without '='", head + "map\n", false, 0},
        {"empty key", head + "=x\n", false, 0},
        {"key with a blank", head + "a b=x\n", false, 0},
        {"oversize", head + "k=" + std::string(1200, 'v') + "\n", false, 0},
    };
    for (const row& r : rows) {
        platform::ms_kind kind{};
        std::vector<ms_pair> pairs;
        EXPECT_EQ(master_wire_read(r.bytes, kind, pairs), r.ok) << r.what;
        // The number of pairs is checked only for accepted datagrams, so nothing is promised about
        // the list after a refusal.
        if (r.ok) EXPECT_EQ(pairs.size(), r.pairs) << r.what;
    }
}

TEST(MasterWire, ADescriptionSplitsOverDatagramsAndReadsBackInOrder) {
    std::vector<ms_pair> pairs;
    // Each line takes 75 or 76 bytes ("player.0.name=" is 14, then 60 and the line end), 3030 in
    // all, so at least three datagrams are needed.
    for (int i = 0; i < 40; ++i)
        pairs.push_back({"player." + std::to_string(i) + ".name", std::string(60, char('a' + i % 26))});
    // The reader refuses a key with a blank along with its whole datagram, so the encoder has to
    // leave such a pair out.
    pairs.push_back({"bad key", "left out"});
    // Written as it is, this name would add a line of its own, "map=MP9999". The encoder turns
    // both the line feed and the carriage return into blanks.
    pairs.push_back({"name", "Evil\nmap=MP9999\r"});
    const std::vector<std::string> datagrams = platform::ms_encode(platform::ms_heartbeat, pairs);
    ASSERT_GT(datagrams.size(), 1u);
    std::vector<ms_pair> back;
    for (const std::string& d : datagrams) {
        EXPECT_LE(d.size(), platform::ms_max_datagram);
        platform::ms_kind kind{};
        std::vector<ms_pair> part;
        // Every datagram must read on its own, with its own header and whole lines, since a pair
        // is not continued in the next one.
        ASSERT_TRUE(master_wire_read(d, kind, part));
        EXPECT_EQ(kind, platform::ms_heartbeat);
        back.insert(back.end(), part.begin(), part.end());
    }
    // Takes out the "bad key" pair, second from the end, which leaves the name as the last one for
    // the next line to change.
    pairs.erase(pairs.end() - 2);
    pairs.back().value = "Evil map=MP9999 ";  // one line, its own value
    EXPECT_EQ(back, pairs);
}

// Keeps only the first datagram, so it suits contents that fit into one. With no pairs there is
// still a datagram, the bare header, which the removal and the flood test use.
std::string master_datagram(platform::ms_kind kind, const std::vector<ms_pair>& pairs) {
    return platform::ms_encode(kind, pairs).front();
}

TEST(MasterWire, FiltersNameRulesOrServerKeys) {
    const std::vector<ms_pair> open = {{"hostname", "Alpha"}, {"password", "0"}, {"rule.fleet", "1"}};
    struct row {
        const char* filter;
        bool passes;
    } rows[] = {
        {"", true},
        {"rule.password = 0\n", true},  // no rule "password": the server key
        {"rule.password = 1\n", false},
        {"rule.fleet = 1\nrule.password = 0\n", true},
        {"rule.fleet=1", true},
        {"rule.fleet = 1\nrule.dedicated = 1\n", false},  // a rule the server lacks
        {"hostname = Alpha\n\n", true},
        {"rule.fleet\n", false},
    };
    // All lines of a filter must hold. "rule.password" finds no such rule and falls back to the
    // server's key "password", while "rule.dedicated" finds neither and fails. Blanks around '='
    // and empty lines do not matter, but a line without '=' fails the filter.
    for (const row& r : rows) EXPECT_EQ(platform::ms_filter_passes(r.filter, open), r.passes) << r.filter;
}

TEST(MasterWire, AListedServerIsADottedAddressAndAPort) {
    struct row {
        const char* text;
        bool ok;
    } rows[] = {{"10.1.2.3:2302", true}, {"10.1.2.3", false}, {"example.org:2302", false}, {"10.1.2.3:0", false},
                {"10.1.2.3:65536", false}, {"10.1.2.3:23x", false}, {"1.2.3.4.5:1", false}, {":1", false}};
    for (const row& r : rows) {
        uint32_t ip = 0;
        uint16_t port = 0;
        EXPECT_EQ(platform::ms_parse_server(r.text, ip, port), r.ok) << r.text;
        if (r.ok) {
            // Turning the address back into text must give the input again, which checks the byte
            // order as well as the port.
            EXPECT_EQ(platform::ms_dotted(ip) + ":" + std::to_string(port), r.text);
        }
    }
    uint32_t ip = 0;
    uint16_t port = 0;
    // Without a port in the text the default is used, and a port in the text wins over it. One
    // that is out of range is an error and does not fall back to the default.
    ASSERT_TRUE(platform::ms_resolve("127.0.0.1", platform::ms_default_port, ip, port));
    EXPECT_EQ(port, 3007);
    ASSERT_TRUE(platform::ms_resolve("127.0.0.1:4000", platform::ms_default_port, ip, port));
    // The first number of the address is in the top byte: 127 is 0x7F.
    EXPECT_EQ(ip, 0x7F000001u);
    EXPECT_EQ(port, 4000);
    EXPECT_FALSE(platform::ms_resolve("127.0.0.1:99999", platform::ms_default_port, ip, port));
}

TEST(MasterWire, TheMasterKeepsServersUntilThreePeriodsPassAndAnswersListsFiltered) {
    platform::ms_master::limits limits;
    // A server lives for three periods, so here for 6 seconds after its last heartbeat.
    limits.period = 2;
    limits.servers_per_address = 2;
    // High enough that the limit on floods does not interfere with the many datagrams sent from
    // one address here.
    limits.datagrams_per_second = 1000;
    platform::ms_master master(limits);
    std::vector<std::string> replies, log;
    // Clears the replies before each datagram but lets the log grow, so the test can check the log
    // over several steps.
    const auto send = [&](uint32_t ip, uint16_t port, const std::string& d, double now) {
        replies.clear();
        master.handle(ip, port, reinterpret_cast<const uint8_t*>(d.data()), d.size(), now, replies, log);
    };
    // Sends a list request at time 1 and joins the pairs of all reply datagrams into one string,
    // so the order of the servers and the closing "end=1" are compared too.
    const auto listed = [&](const std::string& filter, const std::string& count = "100") {
        send(0x7F000001, 5000, master_datagram(platform::ms_list_request, {{"count", count}, {"filter", filter}}), 1);
        std::string out;
        for (const std::string& d : replies) {
            platform::ms_kind kind{};
            std::vector<ms_pair> pairs;
            EXPECT_TRUE(master_wire_read(d, kind, pairs));
            EXPECT_EQ(kind, platform::ms_list_reply);
            for (const ms_pair& p : pairs) out += p.key + "=" + p.value + " ";
        }
        return out;
    };
    send(0x7F000001, 2400, master_datagram(platform::ms_heartbeat, {{"hostname", "Open"}, {"password", "0"}}), 0);
    send(0x7F000001, 2401, master_datagram(platform::ms_heartbeat, {{"hostname", "Shut"}, {"password", "1"}}), 0);
    send(0x7F000001, 2402, master_datagram(platform::ms_heartbeat, {{"hostname", "Third"}}), 0);  // over the cap
    // A heartbeat with a good header but a line without '='. It comes from a second address, so
    // the cap on the first cannot be why it is ignored.
    send(0x7F000002, 2400, std::string("QVMS\x01\x01", 6) + "broken", 0);
    send(0x7F000002, 2400, "random bytes", 0);
    EXPECT_EQ(master.size(), 2u);
    // Exactly two entries: the heartbeat over the cap and the two bad datagrams leave no trace in
    // the log.
    EXPECT_EQ(log, (std::vector<std::string>{"registered 127.0.0.1:2400 \"Open\"", "registered 127.0.0.1:2401 \"Shut\""}));
    EXPECT_EQ(listed(""), "server=127.0.0.1:2400 server=127.0.0.1:2401 end=1 ");
    EXPECT_EQ(listed("rule.password = 0"), "server=127.0.0.1:2400 end=1 ");
    EXPECT_EQ(listed("", "1"), "server=127.0.0.1:2400 end=1 ");
    // A count that is no number does not spoil the request: both servers are listed.
    EXPECT_EQ(listed("", "lots"), "server=127.0.0.1:2400 server=127.0.0.1:2401 end=1 ");

    // A heartbeat keeps a server; three periods without one lose it.
    log.clear();
    send(0x7F000001, 2401, master_datagram(platform::ms_heartbeat, {{"hostname", "Shut"}}), 5);
    // At 6.5 the server on 2400 was last heard 6.5 seconds ago, over the 6 allowed. The one on
    // 2401 was heard at 5, only 1.5 seconds ago, and stays.
    master.expire(6.5, log);
    EXPECT_EQ(log, std::vector<std::string>{"expired 127.0.0.1:2400"});
    send(0x7F000001, 2401, master_datagram(platform::ms_removal, {}), 7);
    EXPECT_EQ(log.back(), "removed 127.0.0.1:2401");
    EXPECT_EQ(master.size(), 0u);
    // The address has room again.
    send(0x7F000001, 2402, master_datagram(platform::ms_heartbeat, {{"hostname", "Third"}}), 8);
    EXPECT_EQ(master.size(), 1u);
}

TEST(MasterWire, AFloodFromOneAddressIsIgnoredWhileOthersGoOn) {
    platform::ms_master::limits limits;
    limits.datagrams_per_second = 3;
    platform::ms_master master(limits);
    std::vector<std::string> replies, log;
    const std::string request = master_datagram(platform::ms_list_request, {});
    int answered = 0;
    // All ten requests carry the time 1.5, so they count against the same second and only the
    // first three are answered.
    for (int i = 0; i < 10; ++i) {
        replies.clear();
        master.handle(0x0A000001, 9, reinterpret_cast<const uint8_t*>(request.data()), request.size(), 1.5, replies,
                      log);
        answered += replies.empty() ? 0 : 1;
    }
    EXPECT_EQ(answered, 3);
    replies.clear();
    // Another address at the very same time has a count of its own.
    master.handle(0x0A000002, 9, reinterpret_cast<const uint8_t*>(request.data()), request.size(), 1.5, replies, log);
    EXPECT_EQ(replies.size(), 1u);
    replies.clear();
    // Only 0.6 seconds after the flood, yet answered: the count starts again with each whole
    // second and not one second after the first datagram.
    master.handle(0x0A000001, 9, reinterpret_cast<const uint8_t*>(request.data()), request.size(), 2.1, replies, log);
    EXPECT_EQ(replies.size(), 1u);  // the next second
}

TEST(MasterWire, AHostTakesOurDatagramsAtItsPortAndStillSpeaksENet) {
    platform::net_session server;
    server.set_listen_address("127.0.0.1");
    // Port 0 lets the system pick a free one, so the test reads the real number back from
    // listen_port().
    server.set_listen_port(0);
    ASSERT_TRUE(server.create("Ravelin_1"));
    std::vector<std::string> seen;
    // Captures the server by reference to answer from inside the handler, through the host's own
    // socket.
    server.set_datagram_handler([&](uint32_t ip, uint16_t port, const uint8_t* data, size_t size) {
        seen.emplace_back(reinterpret_cast<const char*>(data), size);
        const std::string pong = master_datagram(platform::ms_pong, {{"token", "7"}});
        EXPECT_TRUE(server.send_datagram(ip, port, pong.data(), pong.size()));
    });
    platform::ms_socket asker;
    ASSERT_TRUE(asker.open(0, "127.0.0.1"));
    const std::string ping = master_datagram(platform::ms_ping, {{"token", "7"}});
    // Sent to the same port but without our header, so the handler must not see it: "seen" holds
    // only the ping at the end.
    ASSERT_TRUE(asker.send(0x7F000001, server.listen_port(), "not ours at all"));
    ASSERT_TRUE(asker.send(0x7F000001, server.listen_port(), ping));
    platform::net_session client;
    ASSERT_TRUE(client.join("127.0.0.1:" + std::to_string(server.listen_port())));
    std::string answer;
    uint32_t ip = 0;
    uint16_t port = 0;
    // Nothing moves unless both sessions are polled, and both share this thread. The loop ends
    // once the answer is here and the client is connected, or after 500 rounds of 10 ms, about 5
    // seconds.
    for (int i = 0; i < 500 && (answer.empty() || !client.connected()); ++i) {
        server.poll();
        client.poll();
        if (answer.empty()) asker.receive(ip, port, answer);
        platform::sleep_ms(10);
    }
    EXPECT_EQ(seen, std::vector<std::string>{ping});
    EXPECT_EQ(answer, master_datagram(platform::ms_pong, {{"token", "7"}}));
    // The answer must come from the port that was asked, the same one the ENet client joined.
    EXPECT_EQ(port, server.listen_port());
    EXPECT_TRUE(client.connected());
    EXPECT_FALSE(server.send_datagram(1, 1, "", 0));
}

}  // namespace
