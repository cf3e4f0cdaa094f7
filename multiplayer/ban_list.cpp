// The server's ban list (see ban_list.h).
#include "multiplayer/ban_list.h"

#include <algorithm>

// Keeps one program-wide list of banned addresses, searched from the front. The add method refuses
// duplicates, so remove has to erase just one match.
mp_ban_list ban_list;

bool mp_ban_list::add(uint32_t ipv4) {
    if (contains(ipv4)) return false;
    addresses_.push_back(ipv4);
    return true;
}

bool mp_ban_list::remove(uint32_t ipv4) {
    const auto at = std::find(addresses_.begin(), addresses_.end(), ipv4);
    if (at == addresses_.end()) return false;
    addresses_.erase(at);
    return true;
}

bool mp_ban_list::contains(uint32_t ipv4) const {
    return std::find(addresses_.begin(), addresses_.end(), ipv4) != addresses_.end();
}

// Bytes 4 to 7 hold the address, highest first: 10, 0, 0, 5 gives 0x0A000005.
uint32_t mp_address_ipv4(const uint8_t (&address)[16]) {
    return uint32_t(address[4]) << 24 | uint32_t(address[5]) << 16 | uint32_t(address[6]) << 8 | address[7];
}
