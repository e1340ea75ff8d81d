// Unpacking the chip's packed 40-byte input timing buffer into the 48-byte timing record.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kvt::rtice {

inline constexpr std::size_t raw_timing_size = 40;
inline constexpr std::size_t timing_record_size = 48;

// Writes the record's fields from raw (multi-byte values little-endian on both sides); the
// record's padding bytes (5, 23, 35, 38, 39) are left as they are.
void unpack_timing(const uint8_t *raw, uint8_t *record);

}  // namespace kvt::rtice
