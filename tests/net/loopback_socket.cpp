/*
 * Wraps one real UDP socket behind the same calls on Windows and POSIX systems. The constructor
 * binds it and asks which port was picked; after that usable() tells whether both steps worked,
 * and send_to and receive exchange datagrams. The socket lives as long as the object, which cannot
 * be copied, so two objects never close the same one.
 */
#include "loopback_socket.h"

#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
using NativeSocket = SOCKET;
using AddressLength = int;
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
using NativeSocket = int;
using AddressLength = socklen_t;
#endif

namespace net_test {
namespace {

NativeSocket native(std::uintptr_t handle) { return static_cast<NativeSocket>(handle); }

sockaddr_in to_sockaddr(const Address &where) {
    sockaddr_in result{};
    result.sin_family = AF_INET;
    result.sin_port = htons(where.port);
    inet_pton(AF_INET, where.ip.c_str(), &result.sin_addr);
    return result;
}

}  // namespace

LoopbackSocket::LoopbackSocket(const std::string &ip) {
#if defined(_WIN32)
    // Winsock counts its starts, so the test's own start is independent of the library's.
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
#endif
    const NativeSocket s = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    handle_ = static_cast<std::uintptr_t>(s);
    // Port 0 lets the system pick a free port, which getsockname reads back below.
    sockaddr_in local = to_sockaddr({ip, 0});
    if (::bind(s, reinterpret_cast<const sockaddr *>(&local), sizeof local) != 0) return;
    AddressLength length = sizeof local;
    if (::getsockname(s, reinterpret_cast<sockaddr *>(&local), &length) != 0) return;
    port_ = ntohs(local.sin_port);
    usable_ = true;
}

LoopbackSocket::~LoopbackSocket() {
#if defined(_WIN32)
    closesocket(native(handle_));
    WSACleanup();
#else
    ::close(native(handle_));
#endif
}

bool LoopbackSocket::send_to(const Address &to, const Bytes &data) {
    const sockaddr_in peer = to_sockaddr(to);
    return ::sendto(native(handle_), reinterpret_cast<const char *>(data.data()), static_cast<int>(data.size()), 0,
                    reinterpret_cast<const sockaddr *>(&peer), sizeof peer) == static_cast<int>(data.size());
}

std::optional<Datagram> LoopbackSocket::receive(int timeout_ms) {
#if defined(_WIN32)
    const DWORD timeout = static_cast<DWORD>(timeout_ms);
#else
    // Splits into seconds and microseconds: 1500 ms becomes 1 s and 500000 µs.
    const timeval timeout{timeout_ms / 1000, (timeout_ms % 1000) * 1000};
#endif
    // timeout_ms must be above 0, because a zero SO_RCVTIMEO means waiting without limit.
    setsockopt(native(handle_), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char *>(&timeout), sizeof timeout);
    // Larger than the biggest UDP payload over IPv4, 65507 bytes, so no datagram is cut off.
    std::vector<std::uint8_t> buffer(65536);
    sockaddr_in from{};
    AddressLength from_length = sizeof from;
    const auto size = ::recvfrom(native(handle_), reinterpret_cast<char *>(buffer.data()),
                                 static_cast<int>(buffer.size()), 0, reinterpret_cast<sockaddr *>(&from), &from_length);
    // Errors and time-outs both end as no datagram; a size of 0 is a real, empty datagram and is
    // returned.
    if (size < 0) return std::nullopt;
    buffer.resize(static_cast<std::size_t>(size));
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
    return Datagram{buffer, {text, ntohs(from.sin_port)}};
}

}  // namespace net_test
