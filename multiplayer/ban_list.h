#pragma once
// The server's ban list: IPv4 addresses in the order they were banned, each
// once (the administrator lists them in that order). A peer whose address is
// on it is turned away when it joins, before it takes a slot.
#include <cstdint>
#include <vector>

// Addresses are host-order 32-bit values (a.b.c.d is a<<24 | b<<16 | c<<8 | d).
class mp_ban_list {
public:
    // False when the address was on the list already.
    bool add(uint32_t ipv4);
    // False when it was not on the list.
    bool remove(uint32_t ipv4);
    bool contains(uint32_t ipv4) const;
    const std::vector<uint32_t>& addresses() const { return addresses_; }
    void clear() { addresses_.clear(); }

private:
    std::vector<uint32_t> addresses_;
};

extern mp_ban_list ban_list;

// The IPv4 address of a record's 16-byte address field (family, port,
// address, zeros), host order.
uint32_t mp_address_ipv4(const uint8_t (&address)[16]);
