// What the UDP endpoint needs of the platform's sockets, one implementation per platform.
//
// The layer only answers each question and maps the platform's errors; peer filtering, time-out
// bookkeeping, messages and status codes live in the endpoint logic. The endpoint reaches the
// layer through its seam so that tests can put a substitute in its place.
#pragma once

#include <array>
#include <cstdint>

#include "core/platform_seam.h"

namespace kvt {

// A platform socket handle; no_socket when opening failed.
using SocketId = std::uintptr_t;
inline constexpr SocketId no_socket = ~SocketId{0};

// An IPv4 address (in network order, as written) and a UDP port in host order.
struct Ipv4Peer {
    std::array<std::uint8_t, 4> address{};
    std::uint16_t port = 0;

    friend bool operator==(const Ipv4Peer &, const Ipv4Peer &) = default;
};

enum class ReceiveOutcome {
    datagram,     // a whole datagram is in the buffer
    too_long,     // a datagram arrived but did not fit; its source is known, its bytes are cut
    timed_out,    // the socket's receive time-out ended without a datagram
    interrupted,  // nothing was received for a reason that does not end the wait (a signal)
    failed,
};

struct SocketLayer {
    // No error when started, otherwise the platform's own result code.
    PlatformError (*start)();
    void (*stop)();
    // An IPv4 datagram socket for UDP, not bound; no_socket on failure.
    SocketId (*open_udp)();
    void (*close)(SocketId socket);
    bool (*send_to)(SocketId socket, const std::uint8_t *data, std::int32_t length, const Ipv4Peer &peer);
    // Later receives end after timeout_ms (above 0) without data.
    bool (*set_receive_timeout)(SocketId socket, std::uint32_t timeout_ms);
    // Receives one datagram into at most capacity bytes; *received is the number of bytes stored.
    ReceiveOutcome (*receive_from)(SocketId socket, std::uint8_t *buffer, std::int32_t capacity, std::int32_t *received,
                                   Ipv4Peer *source);
};

// The platform's own layer (Windows Sockets 2 or BSD sockets).
const SocketLayer &platform_socket_layer();

// The layer the endpoint goes through: the platform's, unless a substitute was put in its place.
using SocketSeam = PlatformSeam<SocketLayer, &platform_socket_layer>;

}  // namespace kvt
