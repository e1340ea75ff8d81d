// The UDP endpoint object, visible to the library's own code and its white-box tests only.
#pragma once

#include <cstdint>

#include "kvt_comm.h"
#include "net/socket_layer.h"

struct kvt_udp {
    char host[64];                     // the peer's dotted-decimal address as given, at most 63 characters
    std::uint16_t port;                // the peer's UDP port, host order
    kvt::SocketId socket;              // meaningful only while connected
    std::int32_t connected;            // 1 while the endpoint holds an open socket
    std::uint32_t receive_timeout_ms;  // last positive receive time-out since connecting; 0: none
    std::uint32_t socket_timeout_ms;   // the time-out the socket holds now; 0: none
};
