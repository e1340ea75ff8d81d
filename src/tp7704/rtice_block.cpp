/*
 * Builds and verifies checksummed flash blocks. A block is begun, filled by the caller and sealed
 * last, because any later change to its contents breaks the match.
 */
#include "tp7704/rtice_block.h"

#include <cstring>

namespace kvt::rtice {

namespace {

uint16_t sum_of(const uint8_t *bytes, std::size_t count) {
    uint32_t sum = 0;
    for (std::size_t i = 0; i < count; ++i) sum += bytes[i];
    return static_cast<uint16_t>(sum & 0xFFFFU);
}

}  // namespace

void block_begin(uint8_t *block, std::size_t size) {
    std::memset(block, 0, size);
    const uint8_t header[block_header_size] = {block_start, 0x01, 0x00};
    std::memcpy(block, header, sizeof header);
}

void block_seal(uint8_t *block, std::size_t size) {
    // The sum leaves out the checksum bytes themselves, so a block read back and edited can be
    // sealed again. A block with empty contents sums to 0xA6, stored as 0x00 0xA6.
    const uint16_t sum = sum_of(block, size - block_checksum_size);
    block[size - block_checksum_size] = static_cast<uint8_t>(sum >> 8);
    block[size - 1] = static_cast<uint8_t>(sum & 0xFFU);
}

bool block_checksum_matches(const uint8_t *block, std::size_t size) {
    const uint16_t sum = sum_of(block, size - block_checksum_size);
    return block[size - block_checksum_size] == static_cast<uint8_t>(sum >> 8) &&
           block[size - 1] == static_cast<uint8_t>(sum & 0xFFU);
}

}  // namespace kvt::rtice
