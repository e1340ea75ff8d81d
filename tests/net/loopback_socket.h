// A plain datagram socket on a loopback address, the test's own peer for the UDP endpoint.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace net_test {

using Bytes = std::vector<std::uint8_t>;

struct Address {
    std::string ip;
    std::uint16_t port = 0;
};

struct Datagram {
    Bytes data;
    Address source;
};

class LoopbackSocket {
public:
    // Bound to ip (a 127.x.y.z address) and a port the system picks.
    explicit LoopbackSocket(const std::string &ip = "127.0.0.1");
    ~LoopbackSocket();
    LoopbackSocket(const LoopbackSocket &) = delete;
    LoopbackSocket &operator=(const LoopbackSocket &) = delete;

    bool usable() const { return usable_; }
    std::uint16_t port() const { return port_; }

    bool send_to(const Address &to, const Bytes &data);
    // The next datagram, or nothing when none arrives within timeout_ms.
    std::optional<Datagram> receive(int timeout_ms);

private:
    std::uintptr_t handle_;
    std::uint16_t port_ = 0;
    bool usable_ = false;
};

}  // namespace net_test
