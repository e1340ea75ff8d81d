# Network transport: framed packets, the UDP endpoint and the control client.
kvt_library_sources(
  control_client.cpp ipv4_text.cpp packet.cpp udp_endpoint.cpp
  WINDOWS socket_win.cpp
  LINUX socket_posix.cpp)

kvt_link_dependency(WINDOWS ws2_32)
