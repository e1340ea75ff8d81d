#include "fake_socket_layer.h"

#include <algorithm>
#include <cstring>

namespace net_test {
namespace {

fake_sockets state;

kvt::platform_error start() {
    ++state.starts;
    return {static_cast<unsigned long>(state.start_result)};
}
void stop() { ++state.stops; }

kvt::socket_id open_udp() {
    if (state.open_fails) return kvt::no_socket;
    ++state.opens;
    state.last_opened = static_cast<kvt::socket_id>(100 + state.opens);
    return state.last_opened;
}

void close(kvt::socket_id socket) {
    ++state.closes;
    state.last_closed = socket;
}

bool send_to(kvt::socket_id, const std::uint8_t *, std::int32_t, const kvt::ipv4_peer &) {
    ++state.sends;
    return true;
}

bool set_receive_timeout(kvt::socket_id, std::uint32_t timeout_ms) {
    state.timeouts_set.push_back(timeout_ms);
    return !state.set_timeout_fails;
}

kvt::receive_outcome receive_from(kvt::socket_id, std::uint8_t *buffer, std::int32_t capacity, std::int32_t *received,
                                  kvt::ipv4_peer *source) {
    if (state.arrivals.empty()) return kvt::receive_outcome::timed_out;
    const scripted_receive next = state.arrivals.front();
    state.arrivals.pop_front();
    const auto stored = std::min(next.data.size(), static_cast<std::size_t>(capacity));
    if (stored > 0) std::memcpy(buffer, next.data.data(), stored);
    *received = static_cast<std::int32_t>(stored);
    *source = next.source;
    return next.outcome;
}

constexpr kvt::socket_layer fake_layer{start, stop, open_udp, close, send_to, set_receive_timeout, receive_from};

}  // namespace

fake_sockets &fake() { return state; }

void install_fake_sockets() {
    state = fake_sockets{};
    kvt::socket_seam::substitute(&fake_layer);
}

void remove_fake_sockets() { kvt::socket_seam::substitute(nullptr); }

}  // namespace net_test
