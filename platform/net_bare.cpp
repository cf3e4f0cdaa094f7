// Bare ENet on loopback (see net_bare.h).
#include "platform/net_bare.h"

#include <enet/enet.h>

#include <chrono>
#include <vector>

#include "platform/net.h"

namespace platform {

struct net_bare_loopback::hosts {
    // May stay null when open fails early, so the destructor tests it.
    ENetHost* server = nullptr;
    std::vector<ENetHost*> clients;
    // The entry at an index belongs to the client at the same index; ENet keeps the peer inside
    // that client's host, so it is not freed here.
    std::vector<ENetPeer*> peers;  // each client's peer of the server
    std::vector<unsigned char> payload;
    bool started = false;
};

namespace {

// Services one host; counts received packets and connections.
void bare_service(ENetHost* host, int& received, int& connected) {
    // The zero timeout makes each call return at once, so the loop drains what is ready and never
    // blocks. The counters are added to, not reset, so callers can sum over many rounds.
    ENetEvent e;
    while (enet_host_service(host, &e, 0) > 0) {
        if (e.type == ENET_EVENT_TYPE_RECEIVE) {
            ++received;
            // A received packet belongs to the receiver and would leak without this.
            enet_packet_destroy(e.packet);
        } else if (e.type == ENET_EVENT_TYPE_CONNECT) {
            ++connected;
        }
    }
}

double bare_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

net_bare_loopback::net_bare_loopback() = default;

// Defined here because deleting hosts through the unique_ptr needs the complete type. It also
// clears up after an open that stopped halfway: the hosts go first, then the library, and the
// latter only if its startup succeeded.
net_bare_loopback::~net_bare_loopback() {
    if (!hosts_) return;
    for (ENetHost* c : hosts_->clients) enet_host_destroy(c);
    if (hosts_->server) enet_host_destroy(hosts_->server);
    if (hosts_->started) net_cleanup();
}

bool net_bare_loopback::open(int clients) {
    hosts_ = std::make_unique<hosts>();
    hosts_->started = net_startup();
    ENetAddress address{};
    enet_address_set_host_ip(&address, "127.0.0.1");
    // Port 0 lets the system pick a free port; the chosen one is read back from the server below
    // and given to the clients.
    address.port = 0;
    hosts_->server = enet_host_create(&address, size_t(clients), net_channel_count, 0, 0);
    if (!hosts_->server) return false;
    address.port = hosts_->server->address.port;
    for (int i = 0; i < clients; ++i) {
        ENetHost* c = enet_host_create(nullptr, 1, net_channel_count, 0, 0);
        if (!c) return false;
        hosts_->clients.push_back(c);
        hosts_->peers.push_back(enet_host_connect(c, &address, net_channel_count, 0));
    }
    // Both ends run on this thread, so a handshake advances only while the server and the clients
    // are serviced in turn. With 3 clients the loop waits for 3 connect events at the server and 3
    // over all clients together.
    int server_connected = 0, client_connected = 0, ignored = 0;
    const double end = bare_seconds() + 5;
    while (server_connected < clients || client_connected < clients) {
        bare_service(hosts_->server, ignored, server_connected);
        for (ENetHost* c : hosts_->clients) bare_service(c, ignored, client_connected);
        if (bare_seconds() > end) return false;
    }
    return true;
}

bool net_bare_loopback::send_and_receive(int packets, size_t size) {
    if (!hosts_ || hosts_->clients.empty()) return false;
    hosts_->payload.assign(size, 0x5A);
    const size_t n = hosts_->clients.size();
    for (int i = 0; i < packets; ++i) {
        // ENet copies the data with these flags, so one payload buffer serves every packet.
        ENetPacket* p = enet_packet_create(hosts_->payload.data(), size, ENET_PACKET_FLAG_RELIABLE);
        // Goes round the clients: 5 packets over 2 clients make 3 for the first and 2 for the
        // second. Sending only queues; the servicing below puts the packets on the wire.
        enet_peer_send(hosts_->peers[size_t(i) % n], 0, p);
    }
    int received = 0, ignored = 0;
    const double end = bare_seconds() + 10;
    while (received < packets) {
        for (ENetHost* c : hosts_->clients) bare_service(c, ignored, ignored);
        bare_service(hosts_->server, received, ignored);
        if (bare_seconds() > end) return false;
    }
    return true;
}

}  // namespace platform
