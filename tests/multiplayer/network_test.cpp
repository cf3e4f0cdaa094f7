// Transmit, dispatch and the server's network step on loopback: the server
// step runs in the test process over a real kit session, with scripted peers
// in two client records. Bad packets act on nothing and the peer's next
// valid message is served; the password gate; chat routing by mask, the
// sender's own copy, mask 0, a forged sender, a long line; relays; logoff
// and removal; the connection-speed rates.
#include "multiplayer/network.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/core.h"
#include "gamedata/gamedata.h"
#include "multiplayer/object_ids.h"
#include "multiplayer/session.h"
#include "platform/platform.h"
#include "tests/multiplayer/loopback_server.h"
#include "tests/support/net_peer.h"
#include "world/world.h"

namespace {

using qvtest::net_delivery;
using qvtest::net_peer;

// What the recording actions saw: type and the record's slot.
std::vector<std::pair<int, int>> acted;
struct shown_line {
    int sender;
    std::string text;
};
std::vector<shown_line> shown;

void record_action(const mp_decoded& m, mp_client& from) { acted.push_back({m.message().type, int(&from - mp_clients)}); }

template <typename T>
std::string wire_of(const T& m) {
    return std::string(reinterpret_cast<const char*>(m.wire_data()), size_t(m.wire_length()));
}

class Network : public testing::Test {
protected:
    void SetUp() override {
        mp_clients_reset();
        mp_ids_reset();
        mp_network_reset();
        session_channel_reset();
        acted.clear();
        shown.clear();
        multiplayer_program = true;
        dedicated_server = 1;
        network_client = 0;
        tick_clock_ms = 0;
        saved_regions = region_count;
        region_count = 4;
        object_class_list.resize(1);
        objdef_table.resize(1);
        for (int type = 0; type < mp_type_limit; ++type)
            if (type != 10) mp_actions[type] = record_action;
        mp_host_hooks.chat_add_line = [](int64_t, int sender, const char* text) { shown.push_back({sender, text}); };
        mp_host_hooks.ms_to_next_tick = [] { return 0; };
        port = qvtest::open_loopback_server();
        ASSERT_NE(port, 0);
    }
    void TearDown() override {
        session_channel_reset();
        mp_clients_reset();
        mp_ids_reset();
        mp_network_reset();
        program_mode_reset();
        region_count = saved_regions;
        object_class_list.clear();
        objdef_table.clear();
        mp_host_hooks = {};
    }
    // A scripted peer admitted in slot `slot` as player `slot`, its first
    // logon acknowledgement and the server's attempt line taken away.
    std::unique_ptr<net_peer> join(int slot) {
        auto p = std::make_unique<net_peer>(port);
        net_peer* raw = p.get();
        mp_client& c = mp_clients[slot];
        EXPECT_TRUE(step_until([&] { return c.session_id == raw->id && !game_payloads(*raw).empty(); }, {raw}));
        EXPECT_EQ(int32_t(c.player_no), slot);
        std::snprintf(c.name, sizeof c.name, "P%d", slot);
        std::snprintf(c.ship_name, sizeof c.ship_name, "S%d", slot);
        raw->received.clear();
        shown.clear();
        return p;
    }
    bool step_until(const std::function<bool()>& done, std::initializer_list<net_peer*> peers) {
        return qvtest::net_until(done, [] { mp_process_messages(100); }, peers);
    }
    // Runs the step a little longer, so that what would arrive has arrived.
    void settle(std::initializer_list<net_peer*> peers) {
        int n = 0;
        step_until([&] { return ++n > 40; }, peers);
    }
    static std::vector<std::string> game_payloads(const net_peer& p) { return p.payloads(session_channel_game); }

    uint16_t port = 0;
    int16_t saved_regions = 0;
};

TEST_F(Network, BadPacketsActOnNothingAndThePeersNextValidMessageIsServed) {
    auto a = join(1);
    auto b = join(2);
    mpm_pos_update valid;
    valid.mp_id = 8192;  // in slot 1's range
    valid.sender = 1;
    mpm_time time21;
    std::string wrong_length = wire_of(time21);
    wrong_length.push_back('\0');
    int32_t type21 = 21, type40 = 40, type0 = 0;
    const std::string bad[] = {
        std::string(reinterpret_cast<const char*>(&type21), 4),
        std::string(reinterpret_cast<const char*>(&type40), 4),
        std::string(reinterpret_cast<const char*>(&type0), 4),
        std::string("\x0d\x00\x00", 3),      // short
        std::string(2100, '\x0d'),            // long
        std::string(),                        // header only
        wrong_length,                         // not its type's length
        wire_of(mpm_time{}),                  // a server's type from a client
    };
    for (const std::string& packet : bad) a->send_session(session_channel_game, packet);
    a->send_session(session_channel_refusal, wire_of(valid));  // client traffic on 127
    a->send_session(session_channel_game, wire_of(valid));
    ASSERT_TRUE(step_until([] { return !acted.empty(); }, {a.get(), b.get()}));
    settle({a.get(), b.get()});
    ASSERT_EQ(acted.size(), 1u);
    EXPECT_EQ(acted[0], std::make_pair(13, 1));
    EXPECT_TRUE(game_payloads(*b).empty());  // nothing relayed
    EXPECT_FALSE(a->disconnected);  // 9 reports: within the budget
}

TEST_F(Network, ThePasswordGateLetsOnlyTheLogonAndTimeThrough) {
    auto a = join(1);
    mp_client& c = mp_clients[1];
    c.password_attempts = 3;
    c.challenge = 77;
    // transmit: 2, 4 and 5 go out; everything else is refused.
    mp_transmit_recording = true;
    for (const mp_type_info& t : mp_message_types()) {
        mp_decoded d;
        std::vector<uint8_t> image(size_t(t.wire_bytes), 0);
        std::memcpy(image.data(), &t.type, 4);
        ASSERT_EQ(mp_decode(image.data(), int(image.size()), d), mp_decode_result::ok) << t.name;
        const bool refused = transmit(c, d.message(), true);
        EXPECT_EQ(refused, !(t.type == 2 || t.type == 4 || t.type == 5)) << t.name;
    }
    // Dispatch: only 2, 5 and 23 act.
    for (const mp_type_info& t : mp_message_types()) {
        if (!(t.senders & mp_from_client) || t.type == 3) continue;
        std::vector<uint8_t> image(size_t(t.wire_bytes), 0);
        std::memcpy(image.data(), &t.type, 4);
        if (t.type >= 31 && t.type <= 33) image[4] = 1;
        for (const mp_field_check& f : t.fields)
            if (f.kind == mp_field::sender) image[f.offset] = 1;
        SessionChannel::Message m(c.session_id, session_channel_game, image.data(), int32_t(image.size()));
        acted.clear();
        shown.clear();
        EXPECT_TRUE(Dispatch(m, c)) << t.name;
        const bool acts = t.type == 2 || t.type == 5 || t.type == 23;
        EXPECT_EQ(acted.size() + shown.size(), acts ? 1u : 0u) << t.name;
    }
}

TEST_F(Network, ChatGoesByMaskOnceToEachAndTheServerKeepsTheSender) {
    auto a = join(1);
    auto b = join(2);
    // A line of player 1 to player 2 alone: the server shows it and forwards
    // it to 2 only, with the connection's number as its sender.
    mpm_send_chat line;
    mp_set_text(line.text, "hi two");
    line.mask = 0x2;
    line.sender = 9;  // forged
    a->send_session(session_channel_game, wire_of(line), net_delivery::certain);
    ASSERT_TRUE(step_until([&] { return !game_payloads(*b).empty(); }, {a.get(), b.get()}));
    settle({a.get(), b.get()});
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].sender, 1);
    EXPECT_EQ(shown[0].text, "hi two");
    EXPECT_TRUE(game_payloads(*a).empty());
    ASSERT_EQ(game_payloads(*b).size(), 1u);
    mp_decoded d;
    const std::string got = game_payloads(*b)[0];
    ASSERT_EQ(mp_decode(reinterpret_cast<const uint8_t*>(got.data()), int(got.size()), d), mp_decode_result::ok);
    EXPECT_EQ(int(d.as<mpm_send_chat>().sender), 1);
    // The server's own lines: mask 0 stays on the server; a long line is cut;
    // everybody (-1) reaches both, certain on ENet channel 1.
    shown.clear();
    { mpm_send_chat quiet("to myself", 0); }
    { mpm_send_chat all(std::string(200, 'z'), 0xFFFFFFFFu); }
    settle({a.get(), b.get()});
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].sender, 0);
    EXPECT_EQ(shown[1].text, std::string(128, 'z'));
    ASSERT_EQ(game_payloads(*a).size(), 1u);
    EXPECT_EQ(game_payloads(*b).size(), 2u);
    EXPECT_EQ(a->received.back().enet_channel, 1);
}

TEST_F(Network, AClientShowsOthersLinesButNotItsOwnCopy) {
    dedicated_server = 0;
    network_client = 1;
    mp_own_slot = 3;
    mp_client& server = mp_clients[0];
    for (int sender : {3, 5, 0}) {
        mpm_send_chat line;
        line.sender = uint8_t(sender);
        mp_set_text(line.text, "x");
        SessionChannel::Message m(0, session_channel_game, line.wire_data(), line.wire_length());
        EXPECT_TRUE(Dispatch(m, server));
    }
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].sender, 5);
    EXPECT_EQ(shown[1].sender, 0);
}

TEST_F(Network, RelaysGoToAllButTheSenderOrToObserversOnly) {
    auto a = join(1);
    auto b = join(2);
    auto c = join(3);
    mp_clients[2].region = 1;
    mp_clients[3].observed_region = 2;
    mpm_tractor t;
    mp_relay(t, mp_clients[1], true);
    mp_relay(t, mp_clients[1], false, 2);
    settle({a.get(), b.get(), c.get()});
    EXPECT_EQ(game_payloads(*a).size(), 0u);
    EXPECT_EQ(game_payloads(*b).size(), 1u);
    EXPECT_EQ(game_payloads(*c).size(), 2u);
    // A client never relays.
    dedicated_server = 0;
    network_client = 1;
    mp_transmit_recording = true;
    mp_relay(t, mp_clients[0], true);
    EXPECT_TRUE(mp_transmissions.empty());
}

TEST_F(Network, ALogoffAnnouncesTheLeaverAndFreesItsSlotOnce) {
    auto a = join(1);
    auto b = join(2);
    a->send_session(session_channel_game, wire_of(mpm_logoff{}), net_delivery::certain);
    ASSERT_TRUE(step_until([] { return !mp_clients[1].is_connected(); }, {a.get(), b.get()}));
    ASSERT_TRUE(step_until([&] { return a->disconnected; }, {a.get(), b.get()}));
    EXPECT_EQ(a->drop_code, 0u);
    EXPECT_EQ(mp_client_count, 1);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "P1 (S1) disconnected");
    EXPECT_EQ(shown[1].text, "Disconnecting P1 (S1)");
    // A second removal of the same record does nothing.
    remove(mp_clients[2]);
    remove(mp_clients[2]);
    EXPECT_EQ(mp_client_count, 0);
}

TEST(NetworkSpeeds, CapAndClassGiveTheKitRates) {
    struct row {
        int cap, speed_class, rate;
    } rows[] = {{3, 6, 16000}, {3, 0, 16000}, {3, 1, 6500}, {6, 2, 8000}, {0, 6, -1}, {6, 9, 187500}, {7, 0, 0}};
    for (const row& r : rows) EXPECT_EQ(mp_logon_rate(r.cap, r.speed_class), r.rate) << r.cap << "," << r.speed_class;
    EXPECT_STREQ(mp_speed_class_name(6), "1.5Mbps");
    EXPECT_EQ(mp_speed_class_rate(4), 32000);
}

}  // namespace
