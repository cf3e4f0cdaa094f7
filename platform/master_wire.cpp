// The server lists' datagrams (see master_wire.h).
#include "platform/master_wire.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/net.h"

namespace platform {

namespace {

// Lays out the 6 header bytes that ms_decode checks: magic at 0 to 3, version at 4, kind at 5.
std::string ms_header(ms_kind kind) {
    std::string out(ms_magic, sizeof ms_magic);
    out.push_back(char(ms_version));
    out.push_back(char(kind));
    return out;
}

std::string ms_line(const ms_pair& pair) {
    std::string line = pair.key;
    line.push_back('=');
    // The unsigned comparison lets bytes from 0x80 up through, so UTF-8 text survives.
    for (char c : pair.value) line.push_back(static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? ' ' : c);
    const size_t room = ms_max_datagram - ms_header_size;
    // A datagram has 1200 - 6 = 1194 bytes for lines, so an overlong line is cut to 1193 and its
    // line end makes 1194. The '=' cannot be lost, because ms_encode admits only keys of up to 64
    // bytes.
    if (line.size() + 1 > room) line.resize(room - 1);
    line.push_back('\n');
    return line;
}

}  // namespace

bool ms_valid_key(std::string_view key) {
    if (key.empty() || key.size() > 64) return false;
    // Bytes from 0x80 up are refused whether char is signed (negative, so below the blank) or
    // unsigned (above 0x7F).
    for (char c : key)
        if (c <= ' ' || c >= 0x7F || c == '=') return false;
    return true;
}

std::vector<std::string> ms_encode(ms_kind kind, const std::vector<ms_pair>& pairs) {
    std::vector<std::string> out{ms_header(kind)};
    for (const ms_pair& pair : pairs) {
        if (!ms_valid_key(pair.key)) continue;
        const std::string line = ms_line(pair);
        // At 1190 bytes a line of 10 still fits exactly, and one of 11 opens a new datagram. A
        // fresh datagram has room for whatever ms_line returns, so one new header is enough.
        if (out.back().size() + line.size() > ms_max_datagram) out.push_back(ms_header(kind));
        out.back() += line;
    }
    return out;
}

// A bad line found late returns false with the earlier pairs already stored, so the pairs count
// only when the result is true. A bare header is valid and gives no pairs.
bool ms_decode(const uint8_t* data, size_t size, ms_kind& kind, std::vector<ms_pair>& pairs) {
    pairs.clear();
    if (!data || size < ms_header_size || size > ms_max_datagram) return false;
    if (std::memcmp(data, ms_magic, sizeof ms_magic) != 0 || data[4] != ms_version) return false;
    // Relies on the kinds being consecutive; a kind added after ms_pong needs this bound moved.
    if (data[5] < ms_heartbeat || data[5] > ms_pong) return false;
    kind = ms_kind(data[5]);
    const std::string_view text(reinterpret_cast<const char*>(data) + ms_header_size, size - ms_header_size);
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        if (end == std::string_view::npos) return false;
        const std::string_view line = text.substr(at, end - at);
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos || !ms_valid_key(line.substr(0, equals))) return false;
        // The value is the rest of the line after the first '=': "a=b=c" gives key "a" and value
        // "b=c".
        pairs.push_back({std::string(line.substr(0, equals)), std::string(line.substr(equals + 1))});
        at = end + 1;
    }
    return true;
}

bool ms_resolve(std::string_view text, uint16_t default_port, uint32_t& ipv4, uint16_t& port) {
    net_join_address where;
    if (!net_parse_join_address(text, default_port, where) || !net_resolve_ipv4(where.host, ipv4)) return false;
    port = where.port;
    return true;
}

bool ms_parse_server(std::string_view text, uint32_t& ipv4, uint16_t& port) {
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon > 15) return false;
    in_addr dotted{};
    if (inet_pton(AF_INET, std::string(text.substr(0, colon)).c_str(), &dotted) != 1) return false;
    unsigned value = 0;
    const char* end = text.data() + text.size();
    auto [stop, ec] = std::from_chars(text.data() + colon + 1, end, value);
    // Requires the number to reach the end of the text, so "80x" fails. Parsing into an unsigned
    // lets 70000 be refused instead of wrapping to a 16-bit port. The outputs are written only
    // after this check.
    if (ec != std::errc{} || stop != end || value == 0 || value > 65535) return false;
    ipv4 = ntohl(dotted.s_addr);
    port = uint16_t(value);
    return true;
}

std::string ms_dotted(uint32_t ipv4) {
    // Fifteen characters at most, plus the terminating null.
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", ipv4 >> 24, (ipv4 >> 16) & 255, (ipv4 >> 8) & 255, ipv4 & 255);
    return text;
}

namespace {

std::string_view ms_trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// The first pair wins when a key is repeated. The result points into `pairs` and lasts only while
// that vector is unchanged.
const std::string* ms_find(const std::vector<ms_pair>& pairs, std::string_view key) {
    for (const ms_pair& p : pairs)
        if (p.key == key) return &p.value;
    return nullptr;
}

}  // namespace

bool ms_filter_passes(std::string_view filter, const std::vector<ms_pair>& description) {
    while (!filter.empty()) {
        const size_t end = filter.find('\n');
        const std::string_view line = ms_trim(filter.substr(0, end));
        // Moves on before the line is judged, so the `continue` for a blank line cannot loop
        // forever. A last line without a line end is still read.
        filter = end == std::string_view::npos ? std::string_view{} : filter.substr(end + 1);
        if (line.empty()) continue;
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) return false;
        const std::string_view key = ms_trim(line.substr(0, equals));
        const std::string_view wanted = ms_trim(line.substr(equals + 1));
        const std::string* value = ms_find(description, key);
        // 5 is the length of "rule."; the bare name is tried only when the full key is absent.
        if (!value && key.starts_with("rule.")) value = ms_find(description, key.substr(5));
        if (!value || ms_trim(*value) != wanted) return false;
    }
    return true;
}

ms_socket::~ms_socket() {
    if (fd_ >= 0) ::close(fd_);
}

bool ms_socket::open(uint16_t port, std::string_view address) {
    if (fd_ >= 0) return false;
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    at.sin_addr.s_addr = htonl(INADDR_ANY);
    // Parsed before the socket exists, so a bad address has nothing to close.
    if (!address.empty() && inet_pton(AF_INET, std::string(address).c_str(), &at.sin_addr) != 1) return false;
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const int on = 1;
    // Without this option, sending to a broadcast address is refused by the system.
    setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

// After opening with port 0 this gives the port the system picked; 0 means not open or not known.
uint16_t ms_socket::port() const {
    sockaddr_in at{};
    socklen_t size = sizeof at;
    if (fd_ < 0 || getsockname(fd_, reinterpret_cast<sockaddr*>(&at), &size) != 0) return 0;
    return ntohs(at.sin_port);
}

bool ms_socket::send(uint32_t ipv4, uint16_t port, const std::string& bytes) {
    if (fd_ < 0 || bytes.empty() || bytes.size() > ms_max_datagram) return false;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(ipv4);
    // The socket does not block, so a send the system cannot take at once also returns false.
    return ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) ==
           ssize_t(bytes.size());
}

bool ms_socket::receive(uint32_t& ipv4, uint16_t& port, std::string& bytes) {
    if (fd_ < 0) return false;
    char buffer[ms_max_datagram + 1];
    sockaddr_in from{};
    socklen_t size = sizeof from;
    const ssize_t n = ::recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &size);
    // Covers both an empty queue and a socket error. A datagram of zero bytes is a success and
    // leaves `bytes` empty.
    if (n < 0) return false;
    ipv4 = ntohl(from.sin_addr.s_addr);
    port = ntohs(from.sin_port);
    bytes.assign(buffer, size_t(n));
    return true;
}

bool ms_socket::wait(int ms) {
    if (fd_ < 0) return false;
    pollfd p{fd_, POLLIN, 0};
    // A timeout gives 0 and an interrupted wait -1, and both count as false. A negative `ms` waits
    // without limit.
    return ::poll(&p, 1, ms) > 0;
}

bool ms_rate_cap::allow(uint32_t ipv4, double now) {
    // `now` is in seconds. With a cap of 50, the 50th datagram between 12.0 and 13.0 passes and
    // the 51st does not; at 13.0 the counts start again.
    const double second = std::floor(now);
    if (second != second_) {
        counts_.clear();
        second_ = second;
    }
    return ++counts_[ipv4] <= per_second_;
}

void ms_master::handle(uint32_t ipv4, uint16_t port, const uint8_t* data, size_t size, double now,
                       std::vector<std::string>& replies, std::vector<std::string>& log) {
    if (!rates_.allow(ipv4, now)) return;  // a flood from one address is ignored

    ms_kind kind{};
    std::vector<ms_pair> pairs;
    if (!ms_decode(data, size, kind, pairs)) return;
    // The port fills the low 16 bits and the address the bits above; the list reply and expire
    // split it the same way. The map therefore runs in order of address, then port.
    const uint64_t key = uint64_t(ipv4) << 16 | port;
    const std::string where = ms_dotted(ipv4) + ":" + std::to_string(port);
    switch (kind) {
        case ms_heartbeat: {
            auto found = servers_.find(key);
            if (found == servers_.end()) {
                // Counts this address's entries in servers_. Registration, removal and expiry must
                // each change both tables together, or the limit per address drifts.
                size_t& count = per_address_[ipv4];
                if (count >= limits_.servers_per_address || servers_.size() >= limits_.servers) return;
                ++count;
                found = servers_.emplace(key, server{}).first;
                const std::string* name = ms_find(pairs, "hostname");
                log.push_back("registered " + where + " \"" + (name ? *name : std::string()) + "\"");
            }
            // A known server skips the limits above, so it can renew when the registry is full.
            // The log line has to be built before this move takes the pairs away.
            found->second.description = std::move(pairs);
            found->second.last = now;
            break;
        }
        case ms_removal: {
            // The key comes from the datagram's sender, so a removal reaches only the entry of
            // that same address and port.
            auto found = servers_.find(key);
            if (found == servers_.end()) return;
            servers_.erase(found);
            if (--per_address_[ipv4] == 0) per_address_.erase(ipv4);
            log.push_back("removed " + where);
            break;
        }
        case ms_list_request: {
            std::string filter;
            size_t count = limits_.reply_servers;
            for (const ms_pair& p : pairs) {
                if (p.key == "filter") {
                    // A value holds no line end, so a filter of several lines arrives as several
                    // pairs and is joined again here. Once the text reaches 4096 bytes, further
                    // pairs are dropped.
                    if (filter.size() < 4096) filter += p.value + "\n";
                } else if (p.key == "count") {
                    size_t wanted = 0;
                    auto [end, ec] = std::from_chars(p.value.data(), p.value.data() + p.value.size(), wanted);
                    // The request can only lower the limit: with 100 configured, "500" gives 100
                    // and "20" gives 20. Text that is not wholly a number is ignored.
                    if (ec == std::errc{} && end == p.value.data() + p.value.size()) count = std::min(count, wanted);
                }
            }
            std::vector<ms_pair> list;
            for (const auto& [at, s] : servers_) {
                if (list.size() >= count) break;
                if (!ms_filter_passes(filter, s.description)) continue;
                list.push_back({"server", ms_dotted(uint32_t(at >> 16)) + ":" + std::to_string(at & 0xFFFF)});
            }
            // Added last, so it travels in the final datagram, and it is sent even when no server
            // matched.
            list.push_back({"end", "1"});
            for (std::string& d : ms_encode(ms_list_reply, list)) replies.push_back(std::move(d));
            break;
        }
        default: break;  // the servers' own queries and the replies are not the master's
    }
}

void ms_master::expire(double now, std::vector<std::string>& log) {
    for (auto it = servers_.begin(); it != servers_.end();) {
        // With the default period of 5, a server silent for exactly 15 seconds stays and a longer
        // silence drops it.
        if (now - it->second.last <= 3 * limits_.period) {
            ++it;
            continue;
        }
        const uint32_t ipv4 = uint32_t(it->first >> 16);
        log.push_back("expired " + ms_dotted(ipv4) + ":" + std::to_string(it->first & 0xFFFF));
        if (--per_address_[ipv4] == 0) per_address_.erase(ipv4);
        // Erasing invalidates the iterator, so the loop goes on from the one erase returns; the
        // key had to be read before.
        it = servers_.erase(it);
    }
}

}  // namespace platform
