#pragma once
// A scripted network peer for tests: it speaks the session protocol of
// ARCHITECTURE.md ("The network") from the bytes up over ENet, without the
// code under test. It joins a server on loopback with the client's handshake
// (the protocol value in the connect data, the welcome on the control
// channel), sends raw packets and session packets on any channel and
// delivery, records what arrives, and misbehaves on demand: a wrong protocol
// value, short or oversize packets, floods.
#include <enet/enet.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace qvtest {

struct net_received {
    uint8_t enet_channel = 0;
    std::vector<uint8_t> bytes;
    // The session header's fields and payload (packets on ENet channels 0-2).
    int32_t number() const {
        return bytes.size() < 4 ? -1 : int32_t(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | uint32_t(bytes[3]) << 24);
    }
    int channel() const { return bytes.size() < 5 ? -1 : bytes[4]; }
    std::string payload() const {
        return bytes.size() < 5 ? std::string() : std::string(bytes.begin() + 5, bytes.end());
    }
};

enum class net_delivery { reliable, certain, plain };

class net_peer {
public:
    static constexpr uint32_t protocol = 0x51560001;
    // How long either end waits on unanswered reliable packets before the
    // link counts as gone, as the game's peers do.
    static constexpr uint32_t link_timeout_ms = 15000;

    // Connects to 127.0.0.1:port with `connect_data` as the protocol value,
    // from `from` (another loopback address such as "127.0.0.2" makes the
    // peer look like another machine).
    explicit net_peer(uint16_t port, uint32_t connect_data = protocol, const char* from = nullptr) {
        enet_initialize();
        ENetAddress local{};
        if (from) enet_address_set_host_ip(&local, from);
        host_ = enet_host_create(from ? &local : nullptr, 1, 4, 0, 0);
        EXPECT_NE(host_, nullptr);
        if (!host_) return;
        ENetAddress address{};
        enet_address_set_host_ip(&address, "127.0.0.1");
        address.port = port;
        peer_ = enet_host_connect(host_, &address, 4, connect_data);
        // The game's own link rule, not ENet's: a server that leaves the
        // reliable packets unanswered for a few seconds (a loaded machine)
        // is still there; ENet's default would give up after about 5 s.
        if (peer_) enet_peer_timeout(peer_, 0, link_timeout_ms, link_timeout_ms);
    }
    ~net_peer() {
        if (host_) {
            if (peer_ && !disconnected) enet_peer_disconnect_now(peer_, 0);
            enet_host_destroy(host_);
        }
        enet_deinitialize();
    }
    net_peer(const net_peer&) = delete;
    net_peer& operator=(const net_peer&) = delete;

    // Services the host without waiting and records what happened.
    void pump() {
        if (!host_) return;
        ENetEvent e;
        while (enet_host_service(host_, &e, 0) > 0) {
            if (e.type == ENET_EVENT_TYPE_CONNECT) {
                linked = true;
            } else if (e.type == ENET_EVENT_TYPE_DISCONNECT) {
                disconnected = true;
                drop_code = e.data;
            } else if (e.type == ENET_EVENT_TYPE_RECEIVE) {
                net_received r{e.channelID, std::vector<uint8_t>(e.packet->data, e.packet->data + e.packet->dataLength)};
                enet_packet_destroy(e.packet);
                if (r.enet_channel == 3 && r.bytes.size() == 9 && r.bytes[0] == 1) {
                    std::memcpy(&id, &r.bytes[1], 4);
                    std::memcpy(&server_id, &r.bytes[5], 4);
                    welcomed = true;
                } else {
                    received.push_back(std::move(r));
                }
            }
        }
    }

    // A raw packet on an ENet channel with ENet flags.
    bool send_raw(uint8_t enet_channel, std::string_view bytes, uint32_t flags) {
        if (!peer_) return false;
        ENetPacket* p = enet_packet_create(bytes.data(), bytes.size(), flags);
        if (enet_peer_send(peer_, enet_channel, p) < 0) {
            enet_packet_destroy(p);
            return false;
        }
        return true;
    }
    // A session packet (running number, channel byte, payload) with a
    // delivery: reliable on ENet channel 0, certain on 1, plain on 2.
    bool send_session(int channel, std::string_view payload, net_delivery how = net_delivery::reliable) {
        std::string packet(5, '\0');
        const uint32_t n = uint32_t(next_number_++);
        for (int i = 0; i < 4; ++i) packet[size_t(i)] = char(n >> (8 * i));
        packet[4] = char(channel);
        packet.append(payload);
        switch (how) {
            case net_delivery::reliable: return send_raw(0, packet, ENET_PACKET_FLAG_RELIABLE);
            case net_delivery::certain: return send_raw(1, packet, ENET_PACKET_FLAG_RELIABLE);
            case net_delivery::plain: return send_raw(2, packet, ENET_PACKET_FLAG_UNSEQUENCED);
        }
        return false;
    }
    // Many small session packets at once (plain delivery, so none waits for
    // an acknowledgement).
    void flood(int count) {
        for (int i = 0; i < count; ++i) send_session(126, "flood", net_delivery::plain);
        flush();
    }
    void flush() {
        if (host_) enet_host_flush(host_);
    }
    void disconnect() {
        if (peer_) enet_peer_disconnect(peer_, 0);
    }
    // Session payloads received on a session channel, in order.
    std::vector<std::string> payloads(int channel) const {
        std::vector<std::string> out;
        for (const net_received& r : received)
            if (r.enet_channel < 3 && r.channel() == channel) out.push_back(r.payload());
        return out;
    }

    bool linked = false;
    bool welcomed = false;
    bool disconnected = false;
    uint32_t drop_code = 0;
    int32_t id = -1;
    int32_t server_id = -1;
    std::vector<net_received> received;

private:
    ENetHost* host_ = nullptr;
    ENetPeer* peer_ = nullptr;
    int32_t next_number_ = 0;
};

// Runs `step` (what the code under test polls) and pumps the peers until
// `done` holds or `ms` milliseconds have passed; true when it held.
inline bool net_until(const std::function<bool()>& done, const std::function<void()>& step,
                      std::initializer_list<net_peer*> peers = {}, int ms = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        if (step) step();
        for (net_peer* p : peers) p->pump();
        if (done()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace qvtest
