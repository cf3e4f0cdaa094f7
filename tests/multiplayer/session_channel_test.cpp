// The session message channel on loopback: a server channel over the real
// kit session and scripted peers that speak the protocol from the bytes up.
// Packets both ways on every delivery with the running number counting
// across channels and targets, self-sends, a lost peer's messages and the
// trouble of the first send after the loss, take by sender and channel,
// short, header-only and oversize packets, and the trace file.
#include "multiplayer/session_channel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gamedata/gamedata.h"
#include "platform/platform.h"
#include "tests/support/net_peer.h"
#include "tests/support/test_support.h"

namespace {

using qvtest::net_delivery;
using qvtest::net_peer;

class Channel : public testing::Test {
protected:
    void SetUp() override {
        session_channel_reset();
        auto kit = std::make_unique<platform::net_session>();
        kit->set_listen_address("127.0.0.1");
        kit->set_listen_port(0);
        ASSERT_TRUE(kit->create("Ravelin_1"));
        port = kit->listen_port();
        channel.setSession(std::move(kit));
    }
    void TearDown() override { session_channel_reset(); }

    // Polls the channel and pumps the peers until `done` holds.
    bool settle(const std::function<bool()>& done, std::initializer_list<net_peer*> peers) {
        return qvtest::net_until(done, [&] { channel.receiveAll(); }, peers);
    }
    bool welcome(std::initializer_list<net_peer*> peers) {
        return settle(
            [&] {
                for (net_peer* p : peers)
                    if (!p->welcomed) return false;
                return true;
            },
            peers);
    }
    static std::string text_of(const SessionChannel::Message& m) {
        return m.getData() ? std::string(reinterpret_cast<const char*>(m.getData()), size_t(m.getLength())) : "";
    }

    SessionChannel channel;
    uint16_t port = 0;
};

TEST_F(Channel, PacketsCrossBothWaysAndTheRunningNumberCountsEveryPacket) {
    net_peer a(port), b(port);
    ASSERT_TRUE(welcome({&a, &b}));
    // In: every delivery, the session channel from the header.
    ASSERT_TRUE(a.send_session(126, "rel", net_delivery::reliable));
    ASSERT_TRUE(a.send_session(125, "cer", net_delivery::certain));
    ASSERT_TRUE(a.send_session(127, "plain", net_delivery::plain));
    a.flush();
    ASSERT_TRUE(settle([&] { return channel.queue.size() == 3; }, {&a}));
    std::vector<std::string> got;
    while (auto m = channel.take(a.id, -1)) {
        got.push_back(std::to_string(m->getChannel()) + ":" + text_of(*m));
        EXPECT_EQ(m->getFrom(), a.id);
    }
    std::sort(got.begin(), got.end());  // the deliveries are not ordered against each other
    EXPECT_EQ(got, (std::vector<std::string>{"125:cer", "126:rel", "127:plain"}));
    // Out: flags 16 reliable (also with bit 0), 1 certain, 0 plain; the
    // numbers run on across channels and targets.
    struct row {
        net_peer* to;
        int session_channel, flags;
        uint8_t enet_channel;
    } rows[] = {{&a, 126, 16, 0}, {&b, 125, 1, 1}, {&a, 127, 0, 2}, {&b, 126, 17, 0}};
    for (const row& r : rows) EXPECT_TRUE(channel.send(r.to->id, r.session_channel, "hi", 2, r.flags));
    channel.getSession()->flush();
    ASSERT_TRUE(settle([&] { return a.received.size() == 2 && b.received.size() == 2; }, {&a, &b}));
    EXPECT_EQ(session_packet_number, 4);
    std::vector<int32_t> numbers;
    for (const row& r : rows) {
        const auto& list = r.to->received;
        const auto found = std::find_if(list.begin(), list.end(), [&](const qvtest::net_received& p) {
            return p.channel() == r.session_channel;
        });
        ASSERT_NE(found, list.end());
        EXPECT_EQ(found->enet_channel, r.enet_channel);
        EXPECT_EQ(found->payload(), "hi");
        numbers.push_back(found->number());
    }
    EXPECT_EQ(numbers, (std::vector<int32_t>{0, 1, 2, 3}));
}

TEST_F(Channel, ASelfSendComesBackWithTheOwnIdAndNoHeader) {
    ASSERT_TRUE(channel.send(0, 126, "self", 4, 16));
    EXPECT_EQ(session_packet_number, 0);  // never handed to the kit
    auto m = channel.take(-1, -1);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->getFrom(), 0);
    EXPECT_EQ(m->getChannel(), 126);
    EXPECT_EQ(text_of(*m), "self");
    EXPECT_EQ(channel.take(-1, -1), nullptr);
}

TEST_F(Channel, ALostPeersMessagesGoAndOnlyTheFirstSendAfterTheLossFails) {
    net_peer gone(port), stays(port);
    ASSERT_TRUE(welcome({&gone, &stays}));
    gone.send_session(126, "one");
    gone.send_session(126, "two");
    stays.send_session(126, "kept");
    ASSERT_TRUE(settle([&] { return channel.queue.size() == 3; }, {&gone, &stays}));
    gone.disconnect();
    ASSERT_TRUE(settle([&] { return !channel.lost_peers.empty(); }, {&gone, &stays}));
    ASSERT_EQ(channel.queue.size(), 1u);
    EXPECT_EQ(channel.queue.front()->getFrom(), stays.id);
    // First send: refused with trouble, before the kit.
    EXPECT_FALSE(channel.send(gone.id, 126, "x", 1, 1));
    EXPECT_EQ(session_packet_number, 0);
    EXPECT_EQ(channel.takeTrouble(), 1);
    EXPECT_EQ(channel.takeTrouble(), 0);
    // Second: it reaches the kit, which has no such peer any more.
    EXPECT_FALSE(channel.send(gone.id, 126, "x", 1, 1));
    EXPECT_EQ(session_packet_number, 1);
    EXPECT_EQ(channel.takeTrouble(), 1);
    EXPECT_TRUE(channel.send(stays.id, 126, "x", 1, 1));
}

TEST_F(Channel, TakeBySenderAndChannelKeepsTheRestInOrder) {
    net_peer a(port), b(port);
    ASSERT_TRUE(welcome({&a, &b}));
    // One delivery, so each peer's packets arrive in order.
    a.send_session(126, "a1");
    a.send_session(125, "a2");
    a.send_session(126, "a3");
    ASSERT_TRUE(settle([&] { return channel.queue.size() == 3; }, {&a, &b}));
    b.send_session(126, "b1");
    ASSERT_TRUE(settle([&] { return channel.queue.size() == 4; }, {&a, &b}));
    auto admin = channel.take(-1, 125);
    ASSERT_NE(admin, nullptr);
    EXPECT_EQ(text_of(*admin), "a2");
    auto from_b = channel.take(b.id, -1);
    ASSERT_NE(from_b, nullptr);
    EXPECT_EQ(text_of(*from_b), "b1");
    EXPECT_EQ(channel.take(b.id, -1), nullptr);
    std::vector<std::string> rest;
    while (auto m = channel.take(-1, 126)) rest.push_back(text_of(*m));
    EXPECT_EQ(rest, (std::vector<std::string>{"a1", "a3"}));
}

// What is queued is served first; what the kit still holds follows in the
// order it arrived, whether the queue had emptied or not.
TEST_F(Channel, QueuedMessagesComeBeforeWhatTheKitStillHolds) {
    net_peer a(port);
    ASSERT_TRUE(welcome({&a}));
    a.send_session(126, "q1");
    a.send_session(126, "q2");
    ASSERT_TRUE(settle([&] { return channel.queue.size() == 2; }, {&a}));
    a.send_session(126, "k1");
    a.send_session(126, "k2");
    a.flush();
    std::vector<std::string> got;
    ASSERT_TRUE(qvtest::net_until(
        [&] {
            while (auto m = channel.take(-1, 126)) got.push_back(text_of(*m));
            return got.size() >= 4;
        },
        nullptr, {&a}));
    EXPECT_EQ(got, (std::vector<std::string>{"q1", "q2", "k1", "k2"}));
}

TEST_F(Channel, ShortPacketsAreMalformedHeaderOnlyIsEmptyOversizeIsRefused) {
    net_peer sender(port);
    ASSERT_TRUE(welcome({&sender}));
    sender.send_raw(0, std::string(4, '\1'), ENET_PACKET_FLAG_RELIABLE);
    sender.send_session(126, "");
    ASSERT_TRUE(settle([&] { return channel.queue.size() == 1; }, {&sender}));
    auto empty = channel.take(-1, -1);
    EXPECT_EQ(empty->getLength(), 0);
    EXPECT_EQ(empty->getData(), nullptr);
    EXPECT_EQ(empty->getChannel(), 126);
    // The largest payload travels; one byte more is refused without trouble.
    const std::string biggest(session_max_payload, 'p');
    EXPECT_FALSE(channel.send(sender.id, 126, biggest.data(), session_max_payload + 1, 16));
    EXPECT_EQ(channel.takeTrouble(), 0);
    EXPECT_TRUE(channel.send(sender.id, 126, biggest.data(), session_max_payload, 16));
    channel.getSession()->flush();
    ASSERT_TRUE(settle([&] { return !sender.received.empty(); }, {&sender}));
    EXPECT_EQ(sender.received[0].bytes.size(), platform::net_max_packet);
    // Short packets count against the budget: the 17th within 10 s drops.
    // Reliable, so that none is lost on a loaded machine.
    for (int i = 0; i < 16; ++i) sender.send_raw(2, "abc", ENET_PACKET_FLAG_RELIABLE);
    sender.flush();
    ASSERT_TRUE(settle([&] { return sender.disconnected; }, {&sender}));
    EXPECT_EQ(sender.drop_code, platform::net_drop_malformed);
    EXPECT_TRUE(channel.queue.empty());
}

// Short payloads live inside the message, longer ones beside it: each size
// around the boundary and the largest come out byte for byte, from a peer
// and from the own id.
TEST_F(Channel, PayloadsOfEverySizeComeOutWhole) {
    net_peer a(port);
    ASSERT_TRUE(welcome({&a}));
    const int cap = SessionChannel::Message::inline_capacity;
    const std::vector<int> sizes = {1, cap - 1, cap, cap + 1, 4000, session_max_payload};
    auto pattern = [](int size) {
        std::string s(size_t(size), '\0');
        for (int i = 0; i < size; ++i) s[size_t(i)] = char(i * 7 + size);
        return s;
    };
    for (int size : sizes) {
        ASSERT_TRUE(a.send_session(126, pattern(size)));
        ASSERT_TRUE(channel.send(0, 125, pattern(size).data(), size, 16));
    }
    a.flush();
    ASSERT_TRUE(settle([&] { return channel.queue.size() == 2 * sizes.size(); }, {&a}));
    for (int size : sizes) {
        auto from_peer = channel.take(a.id, 126);
        ASSERT_NE(from_peer, nullptr) << size;
        EXPECT_EQ(text_of(*from_peer), pattern(size)) << size;
        auto own = channel.take(0, 125);
        ASSERT_NE(own, nullptr) << size;
        EXPECT_EQ(text_of(*own), pattern(size)) << size;
    }
    // A message made without bytes holds zeros.
    const SessionChannel::Message zeros(0, 126, nullptr, cap + 1);
    EXPECT_EQ(text_of(zeros), std::string(size_t(cap + 1), '\0'));
}

TEST_F(Channel, TheTraceOpensOnlyInADebuggingFolder) {
    qvtest::TempDir dir;
    const std::string saved = game_folder;
    game_folder = dir.path().string();
    mp_trace_open("server", 0);
    EXPECT_EQ(mp_trace_file, nullptr);
    std::filesystem::create_directory(dir.path() / "Debugging");
    mp_trace_open("server", 0);
    ASSERT_NE(mp_trace_file, nullptr);
    EXPECT_TRUE(channel.send(0, 126, "x", 1, 0));
    channel.sendRaw(3, 126, 1, "x", false, true);
    mp_trace_close();
    game_folder = saved;
    std::ifstream in(dir.path() / "Debugging" / "sess0_server.txt");
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line.rfind("Time ", 0), 0u);
    EXPECT_NE(line.find(": SessionChannel "), std::string::npos);
    EXPECT_NE(line.find("Send message to sessid3 len=1 rel0 cer1 num=0"), std::string::npos);
}

}  // namespace
