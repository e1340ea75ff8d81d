// Strict dotted-decimal IPv4 text, the only host form the UDP endpoint accepts.
#pragma once

#include <array>
#include <cstdint>

namespace kvt {

// Four decimal parts of 0 to 255 separated by dots, nothing before, between or after; a part has
// no leading zero (so "010" cannot be mistaken for octal). False for anything else, null included.
bool parse_ipv4_text(const char *text, std::array<std::uint8_t, 4> &address);

}  // namespace kvt
