// Any datagram through the server lists' reader: nothing is read out of
// bounds, and what it accepts writes out again as datagrams of at most 1,200
// bytes that read back to the same keys.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::ms_kind kind{};
    std::vector<platform::ms_pair> pairs;
    if (!platform::ms_decode(data, size, kind, pairs)) return 0;
    size_t count = 0;
    for (const std::string& d : platform::ms_encode(kind, pairs)) {
        std::vector<platform::ms_pair> part;
        platform::ms_kind again{};
        if (d.size() > platform::ms_max_datagram) std::abort();
        if (!platform::ms_decode(reinterpret_cast<const uint8_t*>(d.data()), d.size(), again, part)) std::abort();
        for (const platform::ms_pair& p : part)
            if (count >= pairs.size() || p.key != pairs[count++].key) std::abort();
    }
    if (count != pairs.size()) std::abort();
    return 0;
}
