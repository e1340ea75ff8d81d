// The command frame builder behind the exported packers.
#pragma once

#include <cstdint>

namespace kvt {

// Bytes of a frame around its payload: the header, the checksum and the end byte.
inline constexpr std::uint32_t command_frame_header_size = 21;
inline constexpr std::uint32_t command_frame_checksum_size = 2;
inline constexpr std::uint32_t command_frame_overhead = command_frame_header_size + command_frame_checksum_size + 1;

// Writes the frame of command with payload_len payload bytes into frame (at least 576 bytes, or
// payload_len + 24 when that is more) and returns the number of bytes to send: 576, or
// payload_len + 24 for payloads above 552 bytes. payload may be null only when payload_len is 0;
// payload_len + 24 must fit 16 bits.
std::int32_t build_command_frame(std::uint8_t command, const std::uint8_t *payload, std::uint16_t payload_len,
                                 std::uint8_t *frame);

}  // namespace kvt
