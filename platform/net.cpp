// The networking kit over ENet (see net.h).
#include "platform/net.h"

#include <arpa/inet.h>
#include <enet/enet.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "platform/ascii.h"
#include "platform/files.h"
#include "platform/master_wire.h"

namespace platform {

// Declared outside the unnamed namespace so that it is the very function net_session names as a
// friend, and so that net_intercept can call it ahead of its definition.
int net_session_intercept(void* host);

// What the session keeps for one ENet peer. The ENetPeer's data field points back at the entry, so
// each entry is held by unique_ptr and keeps its address when peers_ grows or is compacted.
struct net_session::peer_entry {
    ENetPeer* peer = nullptr;
    int id = -1;  // -1: a peer that was never accepted (wrong protocol)
    bool welcomed = false;
    bool dropping = false;
    bool lost_reported = false;
    uint32_t drop_code = 0;
    uint32_t drop_started = 0;
    // Arrival times in milliseconds, oldest first; count_malformed trims the front.
    std::deque<uint32_t> malformed_times;
    uint32_t window_start = 0;
    int window_packets = 0;
    size_t window_bytes = 0;
    net_stats stats;
    // The byte totals at the last rate update; poll subtracts them from the present totals to get
    // the rates.
    uint64_t sent_mark = 0, received_mark = 0;
};

namespace {

// Start-ups not yet matched by a clean-up, over all sessions of the process; ENet is initialised
// while this is above 0.
int net_users = 0;

ENetHost* as_host(void* h) { return static_cast<ENetHost*>(h); }

double net_steady_seconds() {
    using clock = std::chrono::steady_clock;
    return std::chrono::duration<double>(clock::now().time_since_epoch()).count();
}

bool net_parse_ipv4(std::string_view text, uint32_t& out) {
    // inet_pton needs a terminated string, which a string_view does not promise, hence the copy.
    // It takes four decimal parts only, so host names fail here and go on to the resolver.
    const std::string s(text);
    in_addr a{};
    if (inet_pton(AF_INET, s.c_str(), &a) != 1) return false;
    out = ntohl(a.s_addr);
    return true;
}

// The session whose host `poll` services: ENet's intercept hook carries no
// user data of its own.
thread_local net_session* net_polling = nullptr;

// ENet calls this for each datagram before parsing it: a result of 1 means the datagram is
// consumed, 0 lets ENet handle it.
int ENET_CALLBACK net_intercept(ENetHost* host, ENetEvent*) { return net_session_intercept(host); }

void net_configure_host(ENetHost* host) {
    host->intercept = net_intercept;
    host->maximumPacketSize = net_max_packet;
    host->maximumWaitingData = net_max_waiting;
}

// How long a connected peer may leave reliable packets unanswered before it
// counts as gone. ENet's own rule gives up after 5 s on a fast link (after
// a count of doubling resends), which a process that went a few seconds
// without the CPU (a loaded or swapping machine) reaches while both ends
// are alive. The least and the most time equal: the link goes after this
// time whatever the round trip; ENet looks only when a resend falls due, and
// resends come at doubling intervals, so a dead peer goes within twice it.
constexpr uint32_t net_peer_timeout_ms = 15000;
// The limit of 0 makes ENet keep its default resend limit; the two times that follow are the ones
// set here.
void net_apply_peer_timeout(ENetPeer* peer) { enet_peer_timeout(peer, 0, net_peer_timeout_ms, net_peer_timeout_ms); }

// Lowest byte first whatever the machine's own order: 258 is written as 2, 1, 0, 0, and net_get32
// reads it back the same way.
void net_put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
uint32_t net_get32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

bool net_read_welcome(const uint8_t* bytes, size_t size, int& peer_id) {
    // The size must match exactly: one byte of kind, four of the peer's id, four of the server's
    // id. peer_id is left untouched on failure.
    if (!bytes || size != net_welcome_size || bytes[0] != net_control_welcome) return false;
    const int32_t id = int32_t(net_get32(bytes + 1));
    // The id is compared as a signed number, so a value with the top bit set is refused as
    // negative and can never pass for -1 or another special id.
    if (id <= 0 || net_get32(bytes + 5) != uint32_t(net_server_id)) return false;
    peer_id = id;
    return true;
}

bool net_startup() {
    // Only the first user initialises ENet. A failure leaves the count at 0, so the next call
    // tries again and no clean-up is owed.
    if (net_users == 0 && enet_initialize() != 0) return false;
    ++net_users;
    return true;
}

void net_cleanup() {
    // The check for a count above 0 makes a surplus call do nothing instead of ending ENet or
    // driving the count negative.
    if (net_users > 0 && --net_users == 0) enet_deinitialize();
}

std::string net_address_text(uint32_t ipv4, uint16_t port) {
    char text[40];
    std::snprintf(text, sizeof text, "UDP@%u.%u.%u.%u:%u", ipv4 >> 24, (ipv4 >> 16) & 255, (ipv4 >> 8) & 255,
                  ipv4 & 255, unsigned(port));
    return text;
}

bool net_resolve_ipv4(const std::string& host, uint32_t& out) {
    // A dotted address is answered at once; a name goes to the system resolver, which can block
    // the calling thread until it replies.
    if (net_parse_ipv4(host, out)) return true;
    if (host.empty() || host.size() > 253) return false;  // no name is longer
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return false;
    // The first address of the list is taken. The hints ask for AF_INET only, which is what makes
    // the cast to sockaddr_in valid.
    out = ntohl(reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
    freeaddrinfo(found);
    return true;
}

bool net_parse_join_address(std::string_view text, uint16_t default_port, net_join_address& out) {
    out = net_join_address{};
    out.port = default_port;
    constexpr std::string_view session_prefix = "SESSION://";
    if (text.size() >= session_prefix.size() && equal_nocase(text.substr(0, session_prefix.size()), session_prefix)) {
        text.remove_prefix(session_prefix.size());
        const size_t at = text.find('@');
        if (at != std::string_view::npos) {
            const std::string_view transport = text.substr(0, at);
            out.nat = equal_nocase(transport, "NATUDP");
            text.remove_prefix(at + 1);
        }
        text = text.substr(0, text.find('/'));
    }
    const size_t colon = text.find(':');
    out.host = std::string(text.substr(0, colon));
    if (colon != std::string_view::npos) {
        const std::string_view digits = text.substr(colon + 1);
        unsigned port = 0;
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
        // All of the text after the colon must be digits: "2302x" stops early and an empty port is
        // an error. Parsing into an unsigned lets 70000 be seen as too large before it is narrowed
        // to 16 bits.
        if (ec != std::errc{} || end != digits.data() + digits.size() || port > 65535) return false;
        // A port of 0 means the default, as the client's own address setting does.
        out.port = port == 0 ? default_port : uint16_t(port);
    }
    return !out.host.empty() && out.port != 0;
}

net_session::net_session() = default;

net_session::~net_session() {
    if (ENetHost* host = as_host(host_)) {
        // Order matters here: peers are told while the host still has its socket, queued packets
        // are freed because incoming_ owns them, then the host goes, and ENet itself is released
        // last. A peer that was never dropped gets code 0.
        for (auto& p : peers_) {
            if (p->peer->state != ENET_PEER_STATE_DISCONNECTED) enet_peer_disconnect_now(p->peer, p->drop_code);
        }
        for (incoming_packet& in : incoming_) enet_packet_destroy(static_cast<ENetPacket*>(in.packet));
        enet_host_destroy(host);
    }
    if (started_) net_cleanup();
}

void net_session::set_listen_port(uint16_t port) { listen_port_ = port; }
void net_session::set_listen_address(std::string_view ipv4) { listen_address_ = std::string(ipv4); }
void net_session::set_switch(int, bool) {}

bool net_session::create(std::string_view, std::string_view transport) {
    if (host_) return false;
    // Only the first six characters are compared, so "NATUDP" and "NATUDP@" both match, and a
    // shorter text does not.
    if (equal_nocase(transport.substr(0, 6), "NATUDP"))
        report("Network: NAT traversal is not available; the session runs over plain UDP");
    started_ = net_startup();
    ENetAddress address{};
    address.host = ENET_HOST_ANY;
    address.port = listen_port_;
    uint32_t bind_ip = 0;
    if (!listen_address_.empty()) {
        if (!net_parse_ipv4(listen_address_, bind_ip)) {
            error_ = net_error_host;
            return false;
        }
        // ENet holds the host part of an address in network byte order but the port in the
        // machine's own order, so only the address is converted, here and elsewhere in the
        // session.
        address.host = htonl(bind_ip);
    }
    ENetHost* host = started_ ? enet_host_create(&address, net_server_peers, net_channel_count, incoming_limit_, outgoing_limit_) : nullptr;
    if (!host) {
        error_ = net_error_host;
        return false;
    }
    net_configure_host(host);
    host_ = host;
    server_ = true;
    own_id_ = net_server_id;
    created_ = net_steady_seconds();
    return true;
}

bool net_session::join(std::string_view text, uint16_t default_port) {
    if (host_) return false;
    net_join_address where;
    uint32_t ip = 0;
    // The address is settled before ENet is started or a host opened, so a bad address leaves
    // nothing to undo. A host name may make this call wait for the resolver.
    if (!net_parse_join_address(text, default_port, where) || !net_resolve_ipv4(where.host, ip)) {
        error_ = net_error_host;
        return false;
    }
    if (where.nat) report("Network: NAT traversal is not available; joining over plain UDP");
    started_ = net_startup();
    ENetHost* host = started_ ? enet_host_create(nullptr, 1, net_channel_count, incoming_limit_, outgoing_limit_) : nullptr;
    if (!host) {
        error_ = net_error_host;
        return false;
    }
    net_configure_host(host);
    ENetAddress address{};
    address.host = htonl(ip);
    address.port = where.port;
    // This only queues the connect request; it takes calls of poll to send it and to see the
    // answer. net_protocol travels as the connect data that the server's handle_connect compares.
    ENetPeer* peer = enet_host_connect(host, &address, net_channel_count, net_protocol);
    if (!peer) {
        enet_host_destroy(host);
        error_ = net_error_host;
        return false;
    }
    host_ = host;
    server_ = false;
    created_ = net_steady_seconds();
    auto entry = std::make_unique<peer_entry>();
    entry->peer = peer;
    // The entry exists before the link does, under the server's id 0, so find works from the
    // start; send still refuses until linked_ is set.
    entry->id = net_server_id;
    peer->data = entry.get();
    peers_.push_back(std::move(entry));
    return true;
}

uint16_t net_session::listen_port() const { return host_ && server_ ? as_host(host_)->address.port : 0; }

// A server counts as connected as soon as it has a host. A client also needs the welcome, and
// stops being connected once an error is set.
bool net_session::connected() const { return host_ && (server_ || (welcomed_ && error_ == net_healthy)); }

double net_session::time() const { return host_ ? net_steady_seconds() - created_ : 0.0; }

// The value wraps after about 49.7 days. Times are compared by unsigned subtraction, which still
// gives the right distance across the wrap.
uint32_t net_session::now_ms() const { return uint32_t(int64_t(time() * 1000.0)); }

uint32_t net_session::local_address() const {
    uint32_t ip = 0;
    if (!listen_address_.empty() && net_parse_ipv4(listen_address_, ip) && ip != 0) return ip;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) == 0) {
        for (ifaddrs* i = list; i; i = i->ifa_next) {
            if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
            const uint32_t a = ntohl(reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr);
            // Skips the whole 127.x.x.x block, as other machines cannot reach this one by it.
            if ((a >> 24) == 127) continue;
            ip = a;
            break;
        }
        freeifaddrs(list);
    }
    return ip ? ip : 0x7F000001u;
}

std::string net_session::peer_address(int id) const {
    const peer_entry* p = find(id);
    if (!p) return "";
    return net_address_text(ntohl(p->peer->address.host), p->peer->address.port);
}

net_session::peer_entry* net_session::find(int id) {
    // Peers that were never accepted all carry -1, so a negative id must not match an entry.
    if (id < 0) return nullptr;
    for (auto& p : peers_)
        if (p->id == id) return p.get();
    return nullptr;
}

const net_session::peer_entry* net_session::find(int id) const {
    return const_cast<net_session*>(this)->find(id);
}

net_session::peer_entry* net_session::entry_of(void* enet_peer) {
    return enet_peer ? static_cast<peer_entry*>(static_cast<ENetPeer*>(enet_peer)->data) : nullptr;
}

bool net_session::send(int target, const void* bytes, size_t count, bool reliable, bool certain) {
    peer_entry* p = find(target);
    if (!host_ || !p || p->dropping || p->lost_reported || count > net_max_packet) return false;
    // A server sends only to a peer whose welcome is queued. A client needs just the ENet link, so
    // it may send before its own welcome has arrived.
    if (server_ ? !p->welcomed : !linked_) return false;
    uint8_t channel = net_channel_plain;
    enet_uint32 flags = ENET_PACKET_FLAG_UNSEQUENCED;
    // When both flags are set, reliable wins and the packet goes on channel 0.
    if (reliable) {
        channel = net_channel_reliable;
        flags = ENET_PACKET_FLAG_RELIABLE;
    } else if (certain) {
        channel = net_channel_certain;
        flags = ENET_PACKET_FLAG_RELIABLE;
    }
    ENetPacket* packet = enet_packet_create(bytes, count, flags);
    if (!packet) return false;
    // ENet takes the packet over only when the send succeeds; after a failure it still belongs to
    // this code and has to be destroyed here.
    if (enet_peer_send(p->peer, channel, packet) < 0) {
        enet_packet_destroy(packet);
        return false;
    }
    // Counted as the packet is queued and by its payload alone, without ENet's headers or resends.
    p->stats.sent_packets++;
    p->stats.sent_bytes += count;
    totals_.sent_packets++;
    totals_.sent_bytes += count;
    return true;
}

bool net_session::receive(int& from, uint8_t& channel, void* buffer, size_t capacity, size_t& length) {
    if (incoming_.empty()) return false;
    const incoming_packet in = incoming_.front();
    incoming_.pop_front();
    ENetPacket* packet = static_cast<ENetPacket*>(in.packet);
    from = in.from;
    channel = in.channel;
    // The full size is returned even when the copy is cut: a packet of 100 bytes read with a
    // capacity of 64 copies 64 and gives 100. The packet is gone afterwards, so the rest cannot be
    // read again.
    length = packet->dataLength;
    if (capacity > 0) std::memcpy(buffer, packet->data, std::min(capacity, length));
    enet_packet_destroy(packet);
    return true;
}

int net_session::next_joined_peer() {
    if (joined_.empty()) return -1;
    const int id = joined_.front();
    joined_.pop_front();
    return id;
}

int net_session::next_lost_peer() {
    if (lost_.empty()) return -1;
    const int id = lost_.front();
    lost_.pop_front();
    return id;
}

void net_session::report_lost(peer_entry& p) {
    // A dropped peer comes through here twice, from drop_entry and again when ENet confirms the
    // disconnect; the flag keeps the second from queuing another report.
    if (p.lost_reported || p.id < 0) return;
    p.lost_reported = true;
    // On a server only welcomed peers are reported, so each lost id was also put in joined_. A
    // client reports its server even if the link was never made.
    if (server_ ? p.welcomed : true) lost_.push_back(p.id);
}

// Frees the peer's unread packets so that receive returns nothing from a peer already reported
// lost. An entry in joined_ stays, so a short-lived peer still shows up as joined and then as
// lost.
void net_session::forget_packets_of(int id) {
    std::erase_if(incoming_, [id](const incoming_packet& in) {
        if (in.from != id) return false;
        enet_packet_destroy(static_cast<ENetPacket*>(in.packet));
        return true;
    });
}

// Starts a drop but leaves the entry in peers_, since callers hold a reference to it or are
// looping over the list. It is erased by handle_disconnect when the peer answers, or by poll after
// the time limit.
void net_session::drop_entry(peer_entry& p, uint32_t code, const char* why) {
    if (p.dropping) return;
    p.dropping = true;
    p.drop_code = code;
    p.drop_started = now_ms();
    // The "later" form sends what is already queued to the peer before it disconnects.
    enet_peer_disconnect_later(p.peer, code);
    if (why) {
        char line[160];
        std::snprintf(line, sizeof line, "Network: peer %d (%s) dropped: %s", p.id,
                      net_address_text(ntohl(p.peer->address.host), p.peer->address.port).c_str(), why);
        report(line);
    }
    report_lost(p);
    forget_packets_of(p.id);
}

void net_session::drop(int id, uint32_t code) {
    for (auto& p : peers_)
        if (id == -1 || p->id == id) drop_entry(*p, code, nullptr);
}

void net_session::count_malformed(peer_entry& p, uint32_t now) {
    if (!server_ || p.dropping) return;
    p.malformed_times.push_back(now);
    // A sliding window: times more than 10,000 ms old fall out at the front, then the rest are
    // counted. With a budget of 16 the 17th packet inside the window drops the peer.
    while (!p.malformed_times.empty() && now - p.malformed_times.front() > net_malformed_window_ms)
        p.malformed_times.pop_front();
    if (int(p.malformed_times.size()) > net_malformed_budget)
        drop_entry(p, net_drop_malformed, "more than 16 malformed packets within 10 s");
}

void net_session::report_malformed(int id) {
    if (peer_entry* p = find(id)) count_malformed(*p, now_ms());
}

void net_session::handle_connect(void* enet_peer, uint32_t data) {
    ENetPeer* peer = static_cast<ENetPeer*>(enet_peer);
    // Plain datagrams are lost only where the network loses them: ENet's
    // throttle would otherwise drop them by the hundred whenever a busy
    // peer's round trip rises (a slow frame is enough), hits included. The
    // bandwidth limits still bound them.
    enet_peer_throttle_configure(peer, ENET_PEER_PACKET_THROTTLE_INTERVAL, ENET_PEER_PACKET_THROTTLE_ACCELERATION, 0);
    net_apply_peer_timeout(peer);
    // A client's entry was made in join, so only the link is noted; it is not connected until the
    // welcome comes.
    if (!server_) {
        linked_ = true;
        return;
    }
    auto entry = std::make_unique<peer_entry>();
    entry->peer = peer;
    peer->data = entry.get();
    peer_entry& p = *entry;
    peers_.push_back(std::move(entry));
    // The entry keeps id -1, so no loss is reported for it, but it stays in peers_ so that poll
    // can reset it if it never answers.
    if (data != net_protocol) {
        drop_entry(p, net_drop_protocol, nullptr);
        return;
    }
    // The id is used up even if the welcome below cannot be sent, so no two peers of a session
    // share one.
    p.id = next_id_++;
    uint8_t welcome[net_welcome_size];
    welcome[0] = net_control_welcome;
    net_put32(welcome + 1, uint32_t(p.id));
    net_put32(welcome + 5, uint32_t(net_server_id));
    ENetPacket* packet = enet_packet_create(welcome, sizeof welcome, ENET_PACKET_FLAG_RELIABLE);
    if (!packet || enet_peer_send(peer, net_channel_control, packet) < 0) {
        if (packet) enet_packet_destroy(packet);
        drop_entry(p, net_drop_plain, nullptr);
        return;
    }
    // Set only once the welcome is queued. From here on send, handle_receive and report_lost treat
    // the peer as accepted.
    p.welcomed = true;
    p.window_start = now_ms();
    joined_.push_back(p.id);
}

// Takes ownership of the packet: each path either destroys it or hands it to incoming_, which
// frees it later.
void net_session::handle_receive(void* enet_peer, uint8_t channel, void* packet_ptr) {
    ENetPacket* packet = static_cast<ENetPacket*>(packet_ptr);
    peer_entry* p = entry_of(enet_peer);
    // Packets still arriving from a peer being dropped are discarded uncounted. A client does not
    // wait for its welcome here, so earlier packets on the other channels are queued.
    if (!p || p->dropping || (server_ && !p->welcomed)) {
        enet_packet_destroy(packet);
        return;
    }
    const uint32_t now = poll_now_;
    const size_t size = packet->dataLength;
    p->stats.received_packets++;
    p->stats.received_bytes += size;
    totals_.received_packets++;
    totals_.received_bytes += size;
    if (server_) {
        // The window is fixed, not sliding: with a start of 5000, a packet at 5999 still adds to
        // the old counts and one at 6000 clears them and opens a new window.
        if (now - p->window_start >= 1000) {
            p->window_start = now;
            p->window_packets = 0;
            p->window_bytes = 0;
        }
        p->window_packets++;
        p->window_bytes += size;
        if (p->window_packets > packet_budget_ || p->window_bytes > byte_budget_) {
            enet_packet_destroy(packet);
            drop_entry(*p, net_drop_malformed, "more than 1,000 packets or 256 KiB within one second");
            return;
        }
    }
    if (channel == net_channel_control) {
        int id = -1;
        // Only a client's first welcome is accepted. Anything else here is counted against the
        // peer on a server and ignored on a client, where count_malformed returns at once. Control
        // packets never reach receive.
        if (!server_ && !welcomed_ && net_read_welcome(packet->data, size, id)) {
            own_id_ = id;
            welcomed_ = true;
        } else {
            count_malformed(*p, now);
        }
        enet_packet_destroy(packet);
        return;
    }
    incoming_.push_back({p->id, channel, packet});
}

void net_session::handle_disconnect(void* enet_peer, uint32_t data) {
    peer_entry* p = entry_of(enet_peer);
    if (!p) return;
    // A client that dropped the link itself keeps its error state. Otherwise code 4 from the
    // server gives 104, and code 0 gives 3 if the link had been up or 2 if it never was.
    if (!server_ && !p->dropping) {
        if (data != 0) error_ = net_error_dropped + int(data);
        else error_ = linked_ ? net_error_lost : net_error_timeout;
    }
    report_lost(*p);
    forget_packets_of(p->id);
    static_cast<ENetPeer*>(enet_peer)->data = nullptr;
    // Erasing frees the entry, so it comes after the last use of p and after the ENet peer's
    // pointer to it is cleared.
    std::erase_if(peers_, [p](const std::unique_ptr<peer_entry>& e) { return e.get() == p; });
}

int net_session_intercept(void* enet_host) {
    ENetHost* host = as_host(enet_host);
    const uint8_t* data = host->receivedData;
    const size_t size = host->receivedDataLength;
    if (!data || size < sizeof ms_magic || std::memcmp(data, ms_magic, sizeof ms_magic) != 0) return 0;
    net_session* self = net_polling;
    // The handler runs only for the session now in poll, and only if the host is its own. The
    // datagram is consumed either way, so ENet never tries to parse one that begins with the
    // magic.
    if (self && self->host_ == enet_host && self->datagram_handler_)
        self->datagram_handler_(ntohl(host->receivedAddress.host), host->receivedAddress.port, data, size);
    return 1;
}

bool net_session::send_datagram(uint32_t ipv4, uint16_t port, const void* bytes, size_t count) {
    ENetHost* host = as_host(host_);
    if (!host || !bytes || count == 0 || count > ms_max_datagram) return false;
    ENetAddress to{};
    to.host = htonl(ipv4);
    to.port = port;
    ENetBuffer buffer{};
    buffer.data = const_cast<void*>(bytes);
    buffer.dataLength = count;
    // Goes straight to the socket: not queued, not resent, and not counted in the statistics.
    return enet_socket_send(host->socket, &to, &buffer, 1) == int(count);
}

void net_session::poll() {
    ENetHost* host = as_host(host_);
    if (!host) return;
    net_session* const outer = net_polling;
    net_polling = this;
    // Puts the previous session back on every way out, so a handler that polls another session
    // inside this poll does not leave the outer one without its hook.
    struct restore {
        net_session* was;
        ~restore() { net_polling = was; }
    } restore_polling{outer};
    poll_now_ = now_ms();
    ENetEvent event;
    // A timeout of 0 makes ENet return at once when nothing is waiting, so the loop handles what
    // is there and never sleeps.
    while (enet_host_service(host, &event, 0) > 0) {
        switch (event.type) {
            case ENET_EVENT_TYPE_CONNECT: handle_connect(event.peer, event.data); break;
            case ENET_EVENT_TYPE_RECEIVE: handle_receive(event.peer, event.channelID, event.packet); break;
            case ENET_EVENT_TYPE_DISCONNECT: handle_disconnect(event.peer, event.data); break;
            case ENET_EVENT_TYPE_NONE: break;
        }
    }
    // Read again: a drop made during this poll is stamped later than its start.
    const uint32_t now = now_ms();
    // A drop that went unanswered for 3 s is reset.
    std::erase_if(peers_, [now](const std::unique_ptr<peer_entry>& p) {
        if (!p->dropping || now - p->drop_started < net_drop_answer_ms) return false;
        // ENet reuses its peer slots, so the pointer to the entry is cleared before the entry is
        // freed. The reset raises no disconnect event; drop_entry has already reported the loss.
        p->peer->data = nullptr;
        enet_peer_reset(p->peer);
        return true;
    });
    // The rates of the last whole second.
    if (now / 1000 != rate_second_) {
        rate_second_ = now / 1000;
        for (auto& p : peers_) {
            p->stats.sent_rate = uint32_t(p->stats.sent_bytes - p->sent_mark);
            p->stats.received_rate = uint32_t(p->stats.received_bytes - p->received_mark);
            p->sent_mark = p->stats.sent_bytes;
            p->received_mark = p->stats.received_bytes;
        }
        totals_.sent_rate = uint32_t(totals_.sent_bytes - rate_sent_mark_);
        totals_.received_rate = uint32_t(totals_.received_bytes - rate_received_mark_);
        rate_sent_mark_ = totals_.sent_bytes;
        rate_received_mark_ = totals_.received_bytes;
    }
}

void net_session::flush() {
    // Sends queued packets without reading any, so no events are handled here.
    if (host_) enet_host_flush(as_host(host_));
}

void net_session::set_rate_limits(uint32_t incoming, uint32_t outgoing) {
    incoming_limit_ = incoming;
    outgoing_limit_ = outgoing;
    // A live host takes the new limits at once; without one, create and join pass the kept values
    // on.
    if (host_) enet_host_bandwidth_limit(as_host(host_), incoming, outgoing);
}

void net_session::rate_limits(uint32_t& incoming, uint32_t& outgoing) const {
    incoming = host_ ? as_host(host_)->incomingBandwidth : incoming_limit_;
    outgoing = host_ ? as_host(host_)->outgoingBandwidth : outgoing_limit_;
}

bool net_session::peer_stats(int id, net_stats& out) const {
    const peer_entry* p = find(id);
    if (!p) return false;
    out = p->stats;
    // Read from ENet at the time of the call; the stored statistics never hold it.
    out.round_trip_ms = p->peer->roundTripTime;
    return true;
}

// The totals are counted beside each peer's own, so they still include peers that have left.
net_stats net_session::host_stats() const { return totals_; }

}  // namespace platform
