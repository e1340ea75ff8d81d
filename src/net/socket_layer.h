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
using socket_id = std::uintptr_t;
inline constexpr socket_id no_socket = ~socket_id{0};

// An IPv4 address (in network order, as written) and a UDP port in host order.
struct ipv4_peer {
    std::array<std::uint8_t, 4> address{};
    std::uint16_t port = 0;

    friend bool operator==(const ipv4_peer &, const ipv4_peer &) = default;
};

enum class receive_outcome {
    datagram,     // a whole datagram is in the buffer
    too_long,     // a datagram arrived but did not fit; its source is known, its bytes are cut
    timed_out,    // the socket's receive time-out ended without a datagram
    interrupted,  // nothing was received for a reason that does not end the wait (a signal)
    failed,
};

struct socket_layer {
    // No error when started, otherwise the platform's own result code.
    platform_error (*start)();
    void (*stop)();
    // An IPv4 datagram socket for UDP, not bound; no_socket on failure.
    socket_id (*open_udp)();
    void (*close)(socket_id socket);
    bool (*send_to)(socket_id socket, const std::uint8_t *data, std::int32_t length, const ipv4_peer &peer);
    // Later receives end after timeout_ms (above 0) without data.
    bool (*set_receive_timeout)(socket_id socket, std::uint32_t timeout_ms);
    // Receives one datagram into at most capacity bytes; *received is the number of bytes stored.
    receive_outcome (*receive_from)(socket_id socket, std::uint8_t *buffer, std::int32_t capacity,
                                    std::int32_t *received, ipv4_peer *source);
};

// The platform's own layer (Windows Sockets 2 or BSD sockets).
const socket_layer &platform_socket_layer();

// The layer the endpoint goes through: the platform's, unless a substitute was put in its place.
using socket_seam = platform_seam<socket_layer, &platform_socket_layer>;

}  // namespace kvt
