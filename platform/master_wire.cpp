// The server lists' datagrams (see master_wire.h).
#include "platform/master_wire.h"

#include <cstring>

namespace platform {

namespace {

std::string ms_header(ms_kind kind) {
    std::string out(ms_magic, sizeof ms_magic);
    out.push_back(char(ms_version));
    out.push_back(char(kind));
    return out;
}

std::string ms_line(const ms_pair& pair) {
    std::string line = pair.key;
    line.push_back('=');
    for (char c : pair.value) line.push_back(static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? ' ' : c);
    const size_t room = ms_max_datagram - ms_header_size;
    if (line.size() + 1 > room) line.resize(room - 1);
    line.push_back('\n');
    return line;
}

}  // namespace

bool ms_valid_key(std::string_view key) {
    if (key.empty() || key.size() > 64) return false;
    for (char c : key)
        if (c <= ' ' || c >= 0x7F || c == '=') return false;
    return true;
}

std::vector<std::string> ms_encode(ms_kind kind, const std::vector<ms_pair>& pairs) {
    std::vector<std::string> out{ms_header(kind)};
    for (const ms_pair& pair : pairs) {
        if (!ms_valid_key(pair.key)) continue;
        const std::string line = ms_line(pair);
        if (out.back().size() + line.size() > ms_max_datagram) out.push_back(ms_header(kind));
        out.back() += line;
    }
    return out;
}

bool ms_decode(const uint8_t* data, size_t size, ms_kind& kind, std::vector<ms_pair>& pairs) {
    pairs.clear();
    if (!data || size < ms_header_size || size > ms_max_datagram) return false;
    if (std::memcmp(data, ms_magic, sizeof ms_magic) != 0 || data[4] != ms_version) return false;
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
        pairs.push_back({std::string(line.substr(0, equals)), std::string(line.substr(equals + 1))});
        at = end + 1;
    }
    return true;
}

}  // namespace platform
