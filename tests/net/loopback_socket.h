// A plain datagram socket on a loopback address, the test's own peer for the UDP endpoint.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace net_test {

using bytes = std::vector<std::uint8_t>;

struct address {
    std::string ip;
    std::uint16_t port = 0;
};

struct datagram {
    bytes data;
    address source;
};

class loopback_socket {
public:
    // Bound to ip (a 127.x.y.z address) and a port the system picks.
    explicit loopback_socket(const std::string &ip = "127.0.0.1");
    ~loopback_socket();
    loopback_socket(const loopback_socket &) = delete;
    loopback_socket &operator=(const loopback_socket &) = delete;

    bool usable() const { return usable_; }
    std::uint16_t port() const { return port_; }

    bool send_to(const address &to, const bytes &data);
    // The next datagram, or nothing when none arrives within timeout_ms.
    std::optional<datagram> receive(int timeout_ms);

private:
    std::uintptr_t handle_;
    std::uint16_t port_ = 0;
    bool usable_ = false;
};

}  // namespace net_test
