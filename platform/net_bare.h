#pragma once
// Bare ENet on loopback, without the session layer: the reference the
// network benchmarks print beside their own figures. A server host and
// `clients` client hosts, connected; `send_and_receive` has the clients send
// `packets` packets of `size` bytes in turn (reliable, channel 0) and
// services both sides until the server received them all.
#include <cstddef>
#include <memory>

namespace platform {

class net_bare_loopback {
public:
    net_bare_loopback();
    ~net_bare_loopback();
    net_bare_loopback(const net_bare_loopback&) = delete;
    net_bare_loopback& operator=(const net_bare_loopback&) = delete;

    // False when the hosts cannot be made or do not connect within 5 s.
    bool open(int clients);
    // False when not every packet arrived within 10 s.
    bool send_and_receive(int packets, size_t size);

private:
    struct hosts;
    std::unique_ptr<hosts> hosts_;
};

}  // namespace platform
