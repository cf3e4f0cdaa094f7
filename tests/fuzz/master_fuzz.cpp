// Datagrams of any shape from a few addresses to the master server's
// registry, time moving on: every answer is a well-formed list reply of at
// most 1,200 bytes, and the registry never holds more than its caps allow.
// Input: datagrams, each a sender byte (its low 2 bits pick the address and
// port), a 16-bit little-endian length and that many bytes.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::ms_master::limits limits;
    limits.servers_per_address = 3;
    limits.servers = 8;
    limits.datagrams_per_second = 40;
    platform::ms_master master(limits);
    std::vector<std::string> replies, log;
    double now = 0;
    size_t at = 0;
    while (at + 3 <= size) {
        const uint8_t sender = data[at];
        size_t length = size_t(data[at + 1]) | size_t(data[at + 2]) << 8;
        at += 3;
        if (length > size - at) length = size - at;
        replies.clear();
        master.handle(0x7F000001u + (sender & 1), uint16_t(2302 + (sender >> 1 & 1)), data + at, length, now, replies,
                      log);
        for (const std::string& r : replies) {
            platform::ms_kind kind{};
            std::vector<platform::ms_pair> pairs;
            if (r.size() > platform::ms_max_datagram ||
                !platform::ms_decode(reinterpret_cast<const uint8_t*>(r.data()), r.size(), kind, pairs) ||
                kind != platform::ms_list_reply)
                std::abort();
        }
        if (master.size() > limits.servers) std::abort();
        at += length;
        now += (sender >> 2) * 0.5;
        master.expire(now, log);
    }
    return 0;
}
