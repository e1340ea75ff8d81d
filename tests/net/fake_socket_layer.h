// A scripted socket layer put in place of the platform's, for what real sockets cannot stage on
// demand: failures of the platform, counts of its calls, exact sources of arriving datagrams.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "net/socket_layer.h"

namespace net_test {

struct ScriptedReceive {
    kvt::ReceiveOutcome outcome;
    kvt::Ipv4Peer source;
    std::vector<std::uint8_t> data;
};

struct FakeSockets {
    int start_result = 0;
    bool open_fails = false;
    bool set_timeout_fails = false;
    int starts = 0, stops = 0, opens = 0, closes = 0, sends = 0;
    kvt::SocketId last_opened = kvt::no_socket, last_closed = kvt::no_socket;
    std::vector<std::uint32_t> timeouts_set;
    std::deque<ScriptedReceive> arrivals;  // an empty script times out
};

// The fake's state; reset by install.
FakeSockets &fake();

// Puts the fake in place of the platform's layer with a fresh state; remove restores the platform's.
void install_fake_sockets();
void remove_fake_sockets();

}  // namespace net_test
