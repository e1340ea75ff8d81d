// The form of the blocks the library keeps in the chip's flash (the EDID name list and the
// configuration block): start byte 0xA5, version 0x01 0x00, contents, and at the end the 16-bit
// sum of every byte before it, most significant byte first.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kvt::rtice {

inline constexpr uint8_t block_start = 0xA5;
// The start byte and the two version bytes; the contents follow them.
inline constexpr std::size_t block_header_size = 3;
inline constexpr std::size_t block_checksum_size = 2;

// Zeroes the block, writes the start byte and the version.
void block_begin(uint8_t *block, std::size_t size);

// Writes the checksum of everything before the last two bytes into them.
void block_seal(uint8_t *block, std::size_t size);

// True when the last two bytes hold the checksum of everything before them.
bool block_checksum_matches(const uint8_t *block, std::size_t size);

}  // namespace kvt::rtice
