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

}  // namespace platform
