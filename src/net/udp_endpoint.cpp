// The UDP endpoint: one peer, one socket, datagrams in and out.
#include "net/udp_endpoint.h"

#include <chrono>
#include <cstdio>

#include "core/diag.h"
#include "net/ipv4_text.h"

namespace {

// Whether the socket layer has been started in this process.
bool g_socket_layer_started = false;

// The peer as the socket layer sees it; false when the host text is not a dotted-decimal address.
bool peer_of(const kvt_udp &udp, kvt::Ipv4Peer &peer) {
    peer.port = udp.port;
    return kvt::parse_ipv4_text(udp.host, peer.address);
}

// The end of a receive call, when a time-out is in force.
class ReceiveDeadline {
public:
    explicit ReceiveDeadline(std::uint32_t timeout_ms)
        : bounded_(timeout_ms > 0), end_(Clock::now() + std::chrono::milliseconds(timeout_ms)) {}

    bool bounded() const { return bounded_; }

    // Whole milliseconds left, rounded up so that a wait never ends early; 0 once it has passed.
    std::uint32_t remaining_ms() const {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end_ - Clock::now()).count();
        return left > 0 ? static_cast<std::uint32_t>(left) : 0U;
    }

private:
    using Clock = std::chrono::steady_clock;
    bool bounded_;
    Clock::time_point end_;
};

kvt_status receive_failed() {
    kvt::diag_write(stderr, "UDP receive failed\n");
    return KVT_ERR_NETWORK;
}

}  // namespace

extern "C" {

KVT_API kvt_status kvt_udp_phy_init(void) {
    if (g_socket_layer_started) return KVT_OK;
    if (const kvt::PlatformError failed = kvt::SocketSeam::in_use().start()) {
        kvt::diag_write(stderr, "WSAStartup failed: %d\n", static_cast<int>(failed.code));
        return KVT_ERR_NETWORK;
    }
    g_socket_layer_started = true;
    return KVT_OK;
}

KVT_API void kvt_udp_phy_cleanup(void) {
    if (!g_socket_layer_started) return;
    kvt::SocketSeam::in_use().stop();
    g_socket_layer_started = false;
}

KVT_API kvt_status kvt_udp_create(const char *host, uint16_t port, kvt_udp **out_udp) {
    if (host == nullptr || out_udp == nullptr) return KVT_ERR_INVALID_PARAM;
    const kvt_status started = kvt_udp_phy_init();
    if (started != KVT_OK) return started;
    auto *udp = static_cast<kvt_udp *>(kvt_calloc(1, sizeof(kvt_udp)));
    if (udp == nullptr) return KVT_ERR_NO_MEMORY;
    kvt_strncpy(udp->host, host, sizeof udp->host);
    udp->port = port;
    *out_udp = udp;
    return KVT_OK;
}

KVT_API void kvt_udp_destroy(kvt_udp *udp) {
    if (udp == nullptr) return;
    kvt_udp_disconnect(udp);
    kvt_free(udp);
}

KVT_API kvt_status kvt_udp_connect(kvt_udp *udp) {
    if (udp == nullptr) return KVT_ERR_INVALID_PARAM;
    if (udp->connected) return KVT_OK;
    const kvt::SocketId socket = kvt::SocketSeam::in_use().open_udp();
    if (socket == kvt::no_socket) {
        kvt::diag_write(stderr, "Socket creation failed\n");
        return KVT_ERR_NETWORK;
    }
    udp->socket = socket;
    udp->receive_timeout_ms = 0;  // a new socket has no receive time-out
    udp->socket_timeout_ms = 0;
    udp->connected = 1;
    return KVT_OK;
}

KVT_API void kvt_udp_disconnect(kvt_udp *udp) {
    if (udp == nullptr || !udp->connected) return;
    kvt::SocketSeam::in_use().close(udp->socket);
    udp->socket = 0;
    udp->connected = 0;
}

KVT_API kvt_status kvt_udp_send(kvt_udp *udp, const uint8_t *data, int32_t len, int32_t /*reserved*/) {
    if (udp == nullptr || data == nullptr || len <= 0) return KVT_ERR_INVALID_PARAM;
    if (!udp->connected) return KVT_ERR_NOT_READY;
    kvt::Ipv4Peer peer;
    if (!peer_of(*udp, peer)) return KVT_ERR_INVALID_PARAM;
    if (!kvt::SocketSeam::in_use().send_to(udp->socket, data, len, peer)) {
        kvt::diag_write(stderr, "UDP send failed\n");
        return KVT_ERR_NETWORK;
    }
    return KVT_OK;
}

KVT_API kvt_status kvt_udp_receive(kvt_udp *udp, uint8_t *buffer, int32_t *len, int32_t timeout_ms) {
    if (udp == nullptr || buffer == nullptr || len == nullptr || *len <= 0) return KVT_ERR_INVALID_PARAM;
    if (!udp->connected) return KVT_ERR_NOT_READY;
    if (timeout_ms > 0) udp->receive_timeout_ms = static_cast<std::uint32_t>(timeout_ms);

    const kvt::SocketLayer &sockets = kvt::SocketSeam::in_use();
    kvt::Ipv4Peer peer;
    // With a host text that names no address, every datagram counts as foreign.
    const bool peer_known = peer_of(*udp, peer);
    const ReceiveDeadline deadline(udp->receive_timeout_ms);
    for (;;) {
        // Each wait gets only what is left of the call's time-out, so that dropped datagrams do
        // not stretch the call. The socket keeps its time-out between calls: it is set only when
        // that changes, which saves a system call on every receive with the same time-out.
        if (deadline.bounded()) {
            const std::uint32_t left = deadline.remaining_ms();
            if (left == 0) return KVT_ERR_TIMEOUT;
            if (left != udp->socket_timeout_ms) {
                if (!sockets.set_receive_timeout(udp->socket, left)) return receive_failed();
                udp->socket_timeout_ms = left;
            }
        }
        kvt::Ipv4Peer source;
        std::int32_t received = 0;
        const kvt::ReceiveOutcome outcome = sockets.receive_from(udp->socket, buffer, *len, &received, &source);
        switch (outcome) {
            case kvt::ReceiveOutcome::timed_out: return KVT_ERR_TIMEOUT;
            case kvt::ReceiveOutcome::interrupted: continue;
            case kvt::ReceiveOutcome::failed: return receive_failed();
            case kvt::ReceiveOutcome::datagram:
            case kvt::ReceiveOutcome::too_long:
                if (!peer_known || source != peer) continue;  // not from the peer: as if it never came
                if (outcome == kvt::ReceiveOutcome::too_long) return receive_failed();
                *len = received;
                return KVT_OK;
        }
        return receive_failed();
    }
}

}  // extern "C"
