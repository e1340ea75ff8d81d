/*
 * Answers the library's socket calls from memory: the functions are gathered in one table and work
 * on one global state, where a test sets results and reads counts. install_fake_sockets clears
 * that state and puts the table in place of the platform's. Nothing here waits or touches a
 * network, so a receive returns at once.
 */
#include "fake_socket_layer.h"

#include <algorithm>
#include <cstring>

namespace net_test {
namespace {

FakeSockets g_state;

kvt::PlatformError start() {
    ++g_state.starts;
    return {static_cast<unsigned long>(g_state.start_result)};
}
void stop() { ++g_state.stops; }

kvt::SocketId open_udp() {
    if (g_state.open_fails) return kvt::no_socket;
    ++g_state.opens;
    // Gives each socket its own id: the first open returns 101, the second 102.
    g_state.last_opened = static_cast<kvt::SocketId>(100 + g_state.opens);
    return g_state.last_opened;
}

void close(kvt::SocketId socket) {
    ++g_state.closes;
    g_state.last_closed = socket;
}

bool send_to(kvt::SocketId, const std::uint8_t *, std::int32_t, const kvt::Ipv4Peer &) {
    ++g_state.sends;
    return true;
}

bool set_receive_timeout(kvt::SocketId, std::uint32_t timeout_ms) {
    g_state.timeouts_set.push_back(timeout_ms);
    return !g_state.set_timeout_fails;
}

kvt::ReceiveOutcome receive_from(kvt::SocketId, std::uint8_t *buffer, std::int32_t capacity, std::int32_t *received,
                                 kvt::Ipv4Peer *source) {
    if (g_state.arrivals.empty()) return kvt::ReceiveOutcome::timed_out;
    const ScriptedReceive next = g_state.arrivals.front();
    g_state.arrivals.pop_front();
    // Data longer than the buffer is cut to fit; the outcome still comes from the script, not from
    // the length.
    const auto stored = std::min(next.data.size(), static_cast<std::size_t>(capacity));
    if (stored > 0) std::memcpy(buffer, next.data.data(), stored);
    *received = static_cast<std::int32_t>(stored);
    *source = next.source;
    return next.outcome;
}

constexpr kvt::SocketLayer fake_layer{start, stop, open_udp, close, send_to, set_receive_timeout, receive_from};

}  // namespace

FakeSockets &fake() { return g_state; }

void install_fake_sockets() {
    g_state = FakeSockets{};
    kvt::SocketSeam::substitute(&fake_layer);
}

void remove_fake_sockets() { kvt::SocketSeam::substitute(nullptr); }

}  // namespace net_test
