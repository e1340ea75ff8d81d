// Windows Sockets 2 behind the socket layer.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "net/socket_address.h"
#include "net/socket_layer.h"

namespace kvt {
namespace {

// Winsock's control code that stops a UDP socket from reporting an ICMP "port unreachable" (the
// answer to an earlier send) as a failure of a later receive.
constexpr DWORD udp_connection_reset_control = IOC_IN | IOC_VENDOR | 12;

PlatformError start_sockets() {
    WSADATA data;
    return {static_cast<unsigned long>(WSAStartup(MAKEWORD(2, 2), &data))};
}

void stop_sockets() { WSACleanup(); }

SocketId open_udp_socket() {
    // As socket() makes it (overlapped, which SO_RCVTIMEO needs to take effect), but not
    // inheritable: a child process the host starts must not inherit the endpoint's socket.
    const SOCKET handle =
        ::WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    if (handle == INVALID_SOCKET) return no_socket;
    // Without this a peer that is not listening yet would make the next receive fail at once,
    // where BSD sockets simply go on waiting for its datagram. Failure leaves Winsock's default.
    BOOL report_resets = FALSE;
    DWORD returned = 0;
    WSAIoctl(handle, udp_connection_reset_control, &report_resets, sizeof report_resets, nullptr, 0, &returned, nullptr,
             nullptr);
    return static_cast<SocketId>(handle);
}

void close_socket(SocketId socket) { ::closesocket(static_cast<SOCKET>(socket)); }

bool send_datagram(SocketId socket, const std::uint8_t *data, std::int32_t length, const Ipv4Peer &peer) {
    const sockaddr_in to = to_socket_address(peer);
    return ::sendto(static_cast<SOCKET>(socket), reinterpret_cast<const char *>(data), length, 0,
                    reinterpret_cast<const sockaddr *>(&to), sizeof to) != SOCKET_ERROR;
}

bool set_timeout(SocketId socket, std::uint32_t timeout_ms) {
    const DWORD timeout = timeout_ms;
    return ::setsockopt(static_cast<SOCKET>(socket), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char *>(&timeout),
                        sizeof timeout) == 0;
}

ReceiveOutcome receive_datagram(SocketId socket, std::uint8_t *buffer, std::int32_t capacity, std::int32_t *received,
                                Ipv4Peer *source) {
    sockaddr_in from{};
    int from_length = sizeof from;
    const int size = ::recvfrom(static_cast<SOCKET>(socket), reinterpret_cast<char *>(buffer), capacity, 0,
                                reinterpret_cast<sockaddr *>(&from), &from_length);
    const int error = size == SOCKET_ERROR ? WSAGetLastError() : 0;
    if (size == SOCKET_ERROR && error != WSAEMSGSIZE) {
        return error == WSAETIMEDOUT ? ReceiveOutcome::timed_out : ReceiveOutcome::failed;
    }
    // A datagram too long for the buffer still names its source.
    *source = from_socket_address(from);
    if (error == WSAEMSGSIZE) {
        *received = capacity;
        return ReceiveOutcome::too_long;
    }
    *received = size;
    return ReceiveOutcome::datagram;
}

constexpr SocketLayer winsock_layer{
    start_sockets, stop_sockets, open_udp_socket, close_socket, send_datagram, set_timeout, receive_datagram,
};

}  // namespace

const SocketLayer &platform_socket_layer() { return winsock_layer; }

}  // namespace kvt
