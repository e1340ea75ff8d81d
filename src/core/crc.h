// The methods behind kvt_crc16 and kvt_crc32. Each continues a raw register over more bytes:
// CRC-16 (polynomial 0x1021, most significant bit first) and reflected CRC-32 (0xEDB88320),
// without the CRC-32's complement, which the exported function applies.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kvt {

// Lookup tables, eight bytes per step. Any length.
std::uint16_t crc16_by_table(std::uint16_t crc, const std::uint8_t *data, std::size_t len);
std::uint32_t crc32_by_table(std::uint32_t crc, const std::uint8_t *data, std::size_t len);

// Carry-less multiplication folding 64 bytes per step. Only when clmul_supported(), and only for
// len >= clmul_min_len.
inline constexpr std::size_t clmul_min_len = 64;
bool clmul_supported();
std::uint16_t crc16_by_clmul(std::uint16_t crc, const std::uint8_t *data, std::size_t len);
std::uint32_t crc32_by_clmul(std::uint32_t crc, const std::uint8_t *data, std::size_t len);

}  // namespace kvt
