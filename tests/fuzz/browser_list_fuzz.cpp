// What the server list reads from the network, of any shape, from the
// master and from servers, over an Internet list and a LAN search: nothing
// is read out of bounds, the list stays within its 100 and 10 servers, and
// every value it gives is a text. Servers named by a reply lie on loopback
// (the list asks each of them): a reply naming another address is skipped.
// Input: a mode byte (bit 0: a LAN search), then datagrams, each a sender
// byte (0: the master 127.0.0.1:3007, else 127.0.0.1 at port 2300 + the
// byte), a 16-bit little-endian length and that many bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "multiplayer/multiplayer.h"
#include "platform/platform.h"

namespace {

bool browser_fuzz_on_loopback(const uint8_t* data, size_t size) {
    platform::ms_kind kind{};
    std::vector<platform::ms_pair> pairs;
    if (!platform::ms_decode(data, size, kind, pairs)) return true;
    for (const platform::ms_pair& p : pairs)
        if (p.key == "server" && p.value.rfind("127.", 0) != 0) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    mp_settings_path = "/nonexistent/qvsetupmp.ini";  // the defaults: the master and the LAN at 127.0.0.1
    const bool lan = data[0] & 1;
    if (lan) browser_list_lan(2399);
    else browser_list_internet("rule.password = 0\n");
    size_t at = 1;
    while (at + 3 <= size) {
        const uint8_t sender = data[at];
        size_t length = size_t(data[at + 1]) | size_t(data[at + 2]) << 8;
        at += 3;
        if (length > size - at) length = size - at;
        if (browser_fuzz_on_loopback(data + at, length))
            browser_read_datagram(0x7F000001u, sender == 0 ? uint16_t(3007) : uint16_t(2300 + sender), data + at,
                                  length);
        at += length;
    }
    if (browser_count > (lan ? 10 : 100)) std::abort();
    browser_sort("hostname");
    for (int i = 0; i < browser_count; ++i) {
        if (!browser_server_value(i, "hostport")[0]) std::abort();
        for (bool on = browser_first_player(i); on; on = browser_next_player()) (void)std::strlen(browser_player_value("name"));
        for (bool on = browser_first_rule(i); on; on = browser_next_rule())
            if (!browser_rule_key() || !browser_rule_value()) std::abort();
    }
    browser_close();
    return 0;
}
