// Version numbers as text, "V" and the parts in decimal joined by dots: the firmware versions of
// the device-information response and the capture model's four-part version records.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kvt {

// The parts a four-part version shows: all four, or three when the fourth is 0.
inline std::size_t version_parts_shown(const std::uint8_t *parts) { return parts[3] != 0 ? 4 : 3; }

// Writes the text of count parts (at most 4) into out with at most size - 1 characters and a NUL
// (size > 0), and returns the length of the whole text, as bounded formatting does.
std::size_t write_version_text(char *out, std::size_t size, const std::uint8_t *parts, std::size_t count);

}  // namespace kvt
