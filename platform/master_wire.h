#pragma once
// The datagrams of our server lists, outside ENet: a server's description
// to the master server and to a LAN search, list requests and replies,
// information queries and pings. Each begins with the 4 bytes "QVMS", the
// version byte and the kind byte; the rest is text, "key=value" lines each
// ended by "\n". A datagram holds at most 1,200 bytes.
//
// A key is printable ASCII without '=' or blanks; a value is any byte but a
// line end (the first '=' of a line ends its key). The writer turns control
// bytes of a value into blanks, so a player's name cannot add lines; the
// reader refuses anything else.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

inline constexpr char ms_magic[4] = {'Q', 'V', 'M', 'S'};
inline constexpr uint8_t ms_version = 1;
inline constexpr size_t ms_header_size = 6;
inline constexpr size_t ms_max_datagram = 1200;
inline constexpr uint16_t ms_default_port = 3007;

enum ms_kind : uint8_t {
    ms_heartbeat = 1,     // a server's description
    ms_removal = 2,       // a server stops advertising
    ms_list_request = 3,  // the filter text
    ms_list_reply = 4,
    ms_info_query = 5,
    ms_info_reply = 6,
    ms_ping = 7,
    ms_pong = 8,
};

struct ms_pair {
    std::string key;
    std::string value;
    bool operator==(const ms_pair&) const = default;
};

// A key the wire can carry.
bool ms_valid_key(std::string_view key);

// Datagrams of `kind` holding the pairs in order, as many lines to a
// datagram as fit (at least one datagram, even for no pairs). A pair whose
// key cannot travel is left out; a value too long for a datagram of its own
// is cut.
std::vector<std::string> ms_encode(ms_kind kind, const std::vector<ms_pair>& pairs);

// Reads one datagram: false for a short or oversize one, another magic or
// version, a kind outside 1..8, a line without its end or its '=', or a key
// that cannot travel. `pairs` gets the lines in order.
bool ms_decode(const uint8_t* data, size_t size, ms_kind& kind, std::vector<ms_pair>& pairs);

// "host[:port]" (a dotted address or a name) as an IPv4 address and port in
// host byte order; the port is `default_port` without one. False when the
// host does not resolve or the port is outside 1..65535.
bool ms_resolve(std::string_view text, uint16_t default_port, uint32_t& ipv4, uint16_t& port);
// "a.b.c.d:port" with a dotted address only (a reply names no host to look
// up) and a port in 1..65535.
bool ms_parse_server(std::string_view text, uint32_t& ipv4, uint16_t& port);
// "a.b.c.d" of an IPv4 address in host byte order.
std::string ms_dotted(uint32_t ipv4);

// Whether a server's description passes a list filter: lines
// "KEY = VALUE" (blanks around both trimmed), each of which must hold. A key
// "rule.NAME" names the rule NAME, or the server key NAME when the server has
// no such rule ("rule.password = 0" keeps the open servers). A line without
// '=' holds for no server.
bool ms_filter_passes(std::string_view filter, const std::vector<ms_pair>& description);

// A plain UDP socket of the list client and the master server, without
// waiting: nothing here blocks but `wait`.
class ms_socket {
public:
    ms_socket() = default;
    ~ms_socket();
    ms_socket(const ms_socket&) = delete;
    ms_socket& operator=(const ms_socket&) = delete;

    // Binds to the dotted address (empty: every address) and the port (0: a
    // free one); it may send to a broadcast address. False when it cannot.
    bool open(uint16_t port = 0, std::string_view address = {});
    bool is_open() const { return fd_ >= 0; }
    uint16_t port() const;
    bool send(uint32_t ipv4, uint16_t port, const std::string& bytes);
    // The oldest waiting datagram (a longer one than a datagram may be is cut
    // to 1,201 bytes, which the reader refuses); false when none waits.
    bool receive(uint32_t& ipv4, uint16_t& port, std::string& bytes);
    // Waits up to `ms` milliseconds for a datagram; true when one waits.
    bool wait(int ms);

private:
    int fd_ = -1;
};

// Datagrams from each address within the current second: `allow` says no
// once an address has sent more than `per_second` of them. A new second
// starts the counts afresh, so the table never holds more than one second's
// senders and no datagram sweeps it.
class ms_rate_cap {
public:
    explicit ms_rate_cap(int per_second) : per_second_(per_second) {}
    bool allow(uint32_t ipv4, double now);

private:
    int per_second_;
    std::map<uint32_t, int> counts_;
    double second_ = -1;
};

// The master server's registry: each advertised server by address and port
// with the description of its last heartbeat, kept until three heartbeat
// periods pass without one. `handle` reads one datagram and gives what to
// send back to its sender; `expire` forgets the servers gone quiet. Lines for
// the log (a registration, a removal, an expiry) go to `log`.
class ms_master {
public:
    struct limits {
        double period = 5;              // seconds between a server's heartbeats
        size_t servers_per_address = 16;
        size_t servers = 10000;
        int datagrams_per_second = 50;  // of one address; more are ignored
        size_t reply_servers = 100;     // most entries one list reply names
    };
    ms_master() = default;
    explicit ms_master(const limits& l) : limits_(l) {}

    void handle(uint32_t ipv4, uint16_t port, const uint8_t* data, size_t size, double now,
                std::vector<std::string>& replies, std::vector<std::string>& log);
    void expire(double now, std::vector<std::string>& log);
    size_t size() const { return servers_.size(); }

private:
    struct server {
        std::vector<ms_pair> description;
        double last = 0;
    };
    limits limits_;
    std::map<uint64_t, server> servers_;  // address << 16 | port
    std::map<uint32_t, size_t> per_address_;
    ms_rate_cap rates_{limits_.datagrams_per_second};
};

}  // namespace platform
