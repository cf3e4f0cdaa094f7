#pragma once
// The networking kit: sessions of peers over UDP with integer ids, over ENet
// 1.3. The protocol under the game's session channel is pinned here, so that
// server, client, tests and tools speak one:
//
// - One ENet host per session, IPv4. A server listens with room for 64
//   peers (a full server can still accept a connection to send its refusal);
//   a client has one outgoing peer. No peer can make a host hold more than
//   8,192 bytes in one packet or 256 KiB waiting.
// - The client's connect request carries `net_protocol` in ENet's connect
//   data; a server that reads another value drops the peer with code 1.
// - The server's id is 0; each accepted peer gets the next id from 1 upward,
//   never reused in one session. Right after accepting it the server sends a
//   welcome on the control channel (kind 1, int32 the peer's id, int32 the
//   server's id), and only then reports the peer as joined. A client's own id
//   is -1 and it is not connected until that welcome arrives.
// - Four ENet channels: 0 reliable, 1 certain (reliable on a channel of its
//   own, so not ordered against 0), 2 plain datagrams (unsequenced), 3
//   control. A packet on 3 that is not a well-formed control message counts
//   as malformed, and so does what the layer above reports
//   (`report_malformed`).
// - A drop is a graceful disconnect with a code (`net_drop`): what was queued
//   to the peer before it still arrives; a peer that does not answer within
//   3 s is reset.
// - Budgets of a server's peer: more than 16 malformed packets within 10 s,
//   or more than 1,000 packets or 256 KiB within one second, drop it with
//   code 4, reported once; every other peer goes on.
//
// Everything runs on the calling thread: ENet has no threads of its own, so
// `poll` moves packets and nothing needs a lock.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

inline constexpr uint32_t net_protocol = 0x51560001;  // "QV", version 1
inline constexpr int net_server_id = 0;
inline constexpr uint16_t net_default_port = 2302;
inline constexpr int net_server_peers = 64;
inline constexpr size_t net_max_packet = 8192;
inline constexpr size_t net_max_waiting = 256 * 1024;
inline constexpr int net_channel_count = 4;

enum net_channel : uint8_t {
    net_channel_reliable = 0,
    net_channel_certain = 1,
    net_channel_plain = 2,
    net_channel_control = 3,
};

// Control messages (channel 3).
inline constexpr uint8_t net_control_welcome = 1;
inline constexpr size_t net_welcome_size = 9;

// Drop codes: ENet's disconnect data, and what a dropped client's error
// state reports (100 + the code).
enum net_drop : uint32_t {
    net_drop_plain = 0,      // a plain drop or logoff
    net_drop_protocol = 1,   // wrong protocol value
    net_drop_full = 2,       // server full (after its refusal text)
    net_drop_banned = 3,
    net_drop_malformed = 4,  // malformed traffic or a flood
    net_drop_refused = 5,    // administration refused
    net_drop_shutdown = 6,   // the server shuts down
};

// The session's error state.
enum net_error : int {
    net_healthy = 0,
    net_error_host = 1,     // the host could not be created (port in use, no such address)
    net_error_timeout = 2,  // the connection timed out
    net_error_lost = 3,     // the server was lost
    net_error_dropped = 100,  // + the drop code the server gave
};

// Budgets of a server's peer.
inline constexpr int net_malformed_budget = 16;        // within net_malformed_window_ms
inline constexpr uint32_t net_malformed_window_ms = 10000;
inline constexpr int net_packet_budget = 1000;         // within one second
inline constexpr size_t net_byte_budget = 256 * 1024;  // within one second
inline constexpr uint32_t net_drop_answer_ms = 3000;

struct net_stats {
    uint32_t round_trip_ms = 0;  // ENet's mean round-trip time of the peer (0 for a host)
    uint64_t sent_bytes = 0, received_bytes = 0;
    uint64_t sent_packets = 0, received_packets = 0;
    uint32_t sent_rate = 0, received_rate = 0;  // bytes in the last whole second
};

// The kit's global start-up and clean-up (ENet's initialise and
// deinitialise). Start-up is counted and idempotent; the last clean-up ends it.
bool net_startup();
void net_cleanup();

// Reads a control message (channel 3) as the welcome: true with the peer's
// id for exactly kind 1, a positive id and the server's id 0.
bool net_read_welcome(const uint8_t* bytes, size_t size, int& peer_id);

// "UDP@a.b.c.d:port" of an IPv4 address and port in host byte order.
std::string net_address_text(uint32_t ipv4, uint16_t port);

// The parts of a join address: "SESSION://UDP@a.b.c.d:port/...",
// "SESSION://NATUDP@...", or a plain "host[:port]". False when it names no
// host or a port outside 1..65535.
struct net_join_address {
    std::string host;
    uint16_t port = net_default_port;
    bool nat = false;  // "NATUDP@": asked for NAT traversal, which is absent
};
bool net_parse_join_address(std::string_view text, uint16_t default_port, net_join_address& out);
// A dotted IPv4 address or a host name as an address in host byte order;
// false when it does not resolve.
bool net_resolve_ipv4(const std::string& host, uint32_t& out);

class net_session {
public:
    net_session();
    // Resets every peer at once (a drop not yet answered is sent now) and
    // destroys the host.
    ~net_session();
    net_session(const net_session&) = delete;
    net_session& operator=(const net_session&) = delete;

    // ---- before creation ----
    void set_listen_port(uint16_t port);            // 0 takes a free one
    void set_listen_address(std::string_view ipv4);  // dotted; empty: every address
    // The kit's session switches have no counterpart here: set and ignored.
    void set_switch(int which, bool on);

    // The process becomes the session master: a server host listening on the
    // listen port. A transport "NATUDP@" asks for NAT traversal: a line says
    // it is absent and the session runs over plain UDP. False, with error
    // state 1, when the host cannot be made.
    bool create(std::string_view name, std::string_view transport = {});
    // Joins a server (an address as `net_parse_join_address` reads it): the
    // connection runs on in `poll`; `connected` tells when it is done. False,
    // with error state 1, when the address does not resolve or no host opens.
    bool join(std::string_view address, uint16_t default_port = net_default_port);

    bool is_server() const { return server_; }
    uint16_t listen_port() const;  // the port a server host is bound to
    int own_id() const { return own_id_; }
    bool connected() const;
    int error_state() const { return error_; }
    // Seconds since the host was made (monotonic); 0 before.
    double time() const;
    // The local IPv4 address (host byte order): the listen address when one
    // was set, else the first non-loopback interface's, else 127.0.0.1.
    uint32_t local_address() const;
    // "UDP@a.b.c.d:port" of a peer; "" for an unknown id.
    std::string peer_address(int id) const;

    // Queues a packet to a peer: reliable on channel 0, certain on 1, else a
    // plain datagram on 2. False for an unknown, dropped or lost peer, a
    // packet above 8,192 bytes, or when ENet refuses it.
    bool send(int target, const void* bytes, size_t count, bool reliable, bool certain);
    // The oldest received packet of channels 0 to 2: its sender, its ENet
    // channel and up to `capacity` bytes (the rest of a longer one is cut;
    // `length` is the whole size). False when none waits.
    bool receive(int& from, uint8_t& channel, void* buffer, size_t capacity, size_t& length);
    // Peers that joined (server: welcomed) and peers that went (dropped,
    // disconnected, timed out; a client's server is 0), each reported once;
    // -1 when none.
    int next_joined_peer();
    int next_lost_peer();

    // Services the host without waiting: connections, packets, drops that
    // went unanswered for 3 s, the budgets, the rates.
    void poll();
    // Sends what is queued now (the kit's release of held packets).
    void flush();
    // Drops a peer (or every peer for -1) with a code: it is reported lost at
    // once, and what was queued to it before still arrives.
    void drop(int id, uint32_t code = net_drop_plain);
    // A malformed message from the peer, as the layer above judged it; it
    // counts toward the peer's budget.
    void report_malformed(int id);

    // The host's byte-rate limits (bytes a second, 0 none). Kept, so limits
    // set before `create` or `join` reach the host made then.
    void set_rate_limits(uint32_t incoming, uint32_t outgoing);
    // The limits the host works with (the kept ones while there is none).
    void rate_limits(uint32_t& incoming, uint32_t& outgoing) const;
    // A server's flood budget of each peer within one second (the defaults
    // net_packet_budget and net_byte_budget); the throughput benchmark
    // lifts it.
    void set_flood_budget(int packets, size_t bytes) {
        packet_budget_ = packets;
        byte_budget_ = bytes;
    }
    // Datagrams at the host's port that begin with the server lists' magic
    // ("QVMS", platform/master_wire.h) go to the handler instead of ENet,
    // with the sender's IPv4 address and port (host byte order); a LAN
    // search and a ping then need no second socket. Called inside `poll`.
    using datagram_handler = std::function<void(uint32_t ipv4, uint16_t port, const uint8_t* data, size_t size)>;
    void set_datagram_handler(datagram_handler handler) { datagram_handler_ = std::move(handler); }
    // Sends one datagram outside ENet from the host's socket; false without
    // a host, for more than 1,200 bytes, or when the socket refuses it.
    bool send_datagram(uint32_t ipv4, uint16_t port, const void* bytes, size_t count);

    // Statistics of a peer (false for an unknown id) or of the whole host.
    bool peer_stats(int id, net_stats& out) const;
    net_stats host_stats() const;

private:
    struct peer_entry;
    struct incoming_packet {
        int from;
        uint8_t channel;
        void* packet;  // ENetPacket, owned
    };
    peer_entry* find(int id);
    const peer_entry* find(int id) const;
    peer_entry* entry_of(void* enet_peer);
    void handle_connect(void* enet_peer, uint32_t data);
    void handle_receive(void* enet_peer, uint8_t channel, void* packet);
    void handle_disconnect(void* enet_peer, uint32_t data);
    void count_malformed(peer_entry& p, uint32_t now);
    void drop_entry(peer_entry& p, uint32_t code, const char* why);
    void report_lost(peer_entry& p);
    void forget_packets_of(int id);
    uint32_t now_ms() const;

    // ENet's intercept hook of the host being polled (platform/net.cpp).
    friend int net_session_intercept(void* host);

    void* host_ = nullptr;  // ENetHost
    datagram_handler datagram_handler_;
    bool server_ = false;
    bool started_ = false;  // holds one net_startup
    uint16_t listen_port_ = net_default_port;
    std::string listen_address_;
    int own_id_ = -1;
    int error_ = net_healthy;
    uint32_t incoming_limit_ = 0, outgoing_limit_ = 0;
    int packet_budget_ = net_packet_budget;
    size_t byte_budget_ = net_byte_budget;
    bool welcomed_ = false;   // a client's welcome arrived
    bool linked_ = false;     // a client's ENet connection completed
    int next_id_ = 1;
    double created_ = 0;
    std::vector<std::unique_ptr<peer_entry>> peers_;
    std::deque<incoming_packet> incoming_;
    std::deque<int> joined_, lost_;
    uint32_t rate_second_ = 0;
    // The kit's clock read at the start of each poll: the budgets judge the
    // packets that poll hands over by it, one clock read a poll instead of
    // one a packet.
    uint32_t poll_now_ = 0;
    uint64_t rate_sent_mark_ = 0, rate_received_mark_ = 0;
    net_stats totals_;
};

}  // namespace platform
