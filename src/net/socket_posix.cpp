// BSD sockets behind the socket layer.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>

#include "net/socket_address.h"
#include "net/socket_layer.h"

namespace kvt {
namespace {

// BSD sockets need no start or stop.
PlatformError start_sockets() { return {}; }
void stop_sockets() {}

SocketId open_udp_socket() {
    // Close-on-exec: a child process the host starts must not inherit the endpoint's socket.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    // Descriptor 0 is valid, so only negative values count as failure.
    return fd < 0 ? no_socket : static_cast<SocketId>(fd);
}

void close_socket(SocketId socket) { ::close(static_cast<int>(socket)); }

bool send_datagram(SocketId socket, const std::uint8_t *data, std::int32_t length, const Ipv4Peer &peer) {
    const sockaddr_in to = to_socket_address(peer);
    const ssize_t sent = ::sendto(static_cast<int>(socket), data, static_cast<std::size_t>(length), 0,
                                  reinterpret_cast<const sockaddr *>(&to), sizeof to);
    // An empty datagram sends 0 bytes and is still a success.
    return sent >= 0;
}

bool set_timeout(SocketId socket, std::uint32_t timeout_ms) {
    timeval timeout{};
    // Split into whole seconds and microseconds: 2500 ms becomes 2 s and 500000 us. Zero in both
    // would mean waiting without limit, hence the rule that timeout_ms is above 0.
    timeout.tv_sec = static_cast<time_t>(timeout_ms / 1000U);
    timeout.tv_usec = static_cast<suseconds_t>(timeout_ms % 1000U) * 1000;
    return ::setsockopt(static_cast<int>(socket), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout) == 0;
}

ReceiveOutcome receive_datagram(SocketId socket, std::uint8_t *buffer, std::int32_t capacity, std::int32_t *received,
                                Ipv4Peer *source) {
    sockaddr_in from{};
    socklen_t from_length = sizeof from;
    // A datagram longer than the buffer is cut silently unless MSG_TRUNC asks for its real size.
    const ssize_t size = ::recvfrom(static_cast<int>(socket), buffer, static_cast<std::size_t>(capacity), MSG_TRUNC,
                                    reinterpret_cast<sockaddr *>(&from), &from_length);
    // An expired SO_RCVTIMEO shows up as EAGAIN or EWOULDBLOCK. *source and *received are left
    // untouched on these returns. A size of 0 is not an error but an empty datagram.
    if (size < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK) return ReceiveOutcome::timed_out;
        if (errno == EINTR) return ReceiveOutcome::interrupted;
        return ReceiveOutcome::failed;
    }
    *source = from_socket_address(from);
    // size is the real length, not the stored one: a datagram of 1500 bytes with capacity 1034
    // gives too_long and *received 1034. One that fills the buffer exactly is whole.
    if (size > capacity) {
        *received = capacity;
        return ReceiveOutcome::too_long;
    }
    *received = static_cast<std::int32_t>(size);
    return ReceiveOutcome::datagram;
}

// The functions are listed in the member order of SocketLayer.
constexpr SocketLayer bsd_sockets{
    start_sockets, stop_sockets, open_udp_socket, close_socket, send_datagram, set_timeout, receive_datagram,
};

}  // namespace

// The table has static storage, so the reference stays valid for the whole run.
const SocketLayer &platform_socket_layer() { return bsd_sockets; }

}  // namespace kvt
