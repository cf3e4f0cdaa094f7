#pragma once
// A scripted server for tests of the client: it speaks the session protocol
// of ARCHITECTURE.md ("The network") from the bytes up over ENet, without
// the code under test. It listens on 127.0.0.1 with a free port, accepts a
// client with the protocol value (the welcome on the control channel gives
// it id 1), records the session packets that arrive and sends session
// packets with any delivery.
#include <enet/enet.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/net_peer.h"

namespace qvtest {

class net_server_peer {
public:
    net_server_peer() {
        enet_initialize();
        ENetAddress address{};
        enet_address_set_host_ip(&address, "127.0.0.1");
        address.port = 0;
        host_ = enet_host_create(&address, 4, 4, 0, 0);
        EXPECT_NE(host_, nullptr);
        if (host_) port = host_->address.port;
    }
    ~net_server_peer() {
        if (host_) enet_host_destroy(host_);
        enet_deinitialize();
    }
    net_server_peer(const net_server_peer&) = delete;
    net_server_peer& operator=(const net_server_peer&) = delete;

    // Services the host without waiting: a connecting client is welcomed, its
    // packets recorded, a disconnect noted.
    void pump() {
        if (!host_) return;
        ENetEvent e;
        while (enet_host_service(host_, &e, 0) > 0) {
            if (e.type == ENET_EVENT_TYPE_CONNECT) {
                client_ = e.peer;
                enet_peer_timeout(client_, 0, net_peer::link_timeout_ms, net_peer::link_timeout_ms);
                uint8_t welcome[9] = {1, 1, 0, 0, 0, 0, 0, 0, 0};
                enet_peer_send(client_, 3, enet_packet_create(welcome, sizeof welcome, ENET_PACKET_FLAG_RELIABLE));
                enet_host_flush(host_);
            } else if (e.type == ENET_EVENT_TYPE_DISCONNECT) {
                client_gone = true;
                client_ = nullptr;
            } else if (e.type == ENET_EVENT_TYPE_RECEIVE) {
                received.push_back(
                    {e.channelID, std::vector<uint8_t>(e.packet->data, e.packet->data + e.packet->dataLength)});
                enet_packet_destroy(e.packet);
            }
        }
    }
    bool has_client() const { return client_ != nullptr; }
    // A session packet to the client (channel 126 unless told).
    bool send(std::string_view payload, net_delivery how = net_delivery::reliable, int channel = 126) {
        if (!client_) return false;
        std::string packet(5, '\0');
        const uint32_t n = uint32_t(next_number_++);
        for (int i = 0; i < 4; ++i) packet[size_t(i)] = char(n >> (8 * i));
        packet[4] = char(channel);
        packet.append(payload);
        const uint8_t enet_channel = how == net_delivery::reliable ? 0 : how == net_delivery::certain ? 1 : 2;
        const uint32_t flags = how == net_delivery::plain ? ENET_PACKET_FLAG_UNSEQUENCED : ENET_PACKET_FLAG_RELIABLE;
        const bool sent =
            enet_peer_send(client_, enet_channel, enet_packet_create(packet.data(), packet.size(), flags)) == 0;
        enet_host_flush(host_);
        return sent;
    }
    // Ends the session from the server's side with a drop code.
    void drop(uint32_t code) {
        if (client_) enet_peer_disconnect(client_, code);
        enet_host_flush(host_);
    }
    // Session payloads of the game channel (126), in order.
    std::vector<std::string> payloads() const {
        std::vector<std::string> out;
        for (const net_received& r : received)
            if (r.enet_channel < 3 && r.channel() == 126) out.push_back(r.payload());
        return out;
    }

    uint16_t port = 0;
    bool client_gone = false;
    std::vector<net_received> received;

private:
    ENetHost* host_ = nullptr;
    ENetPeer* client_ = nullptr;
    int32_t next_number_ = 0;
};

}  // namespace qvtest
