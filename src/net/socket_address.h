// Conversions between the socket layer's peer and the sockets' own IPv4 address record, shared by
// the two platform layers (and included by them only).
#pragma once

#if defined(_WIN32)
#include <winsock2.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#endif

#include <cstring>

#include "net/socket_layer.h"

namespace kvt {

inline sockaddr_in to_socket_address(const Ipv4Peer &peer) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(peer.port);
    std::memcpy(&address.sin_addr, peer.address.data(), peer.address.size());
    return address;
}

inline Ipv4Peer from_socket_address(const sockaddr_in &address) {
    Ipv4Peer peer;
    std::memcpy(peer.address.data(), &address.sin_addr, peer.address.size());
    peer.port = ntohs(address.sin_port);
    return peer;
}

}  // namespace kvt
