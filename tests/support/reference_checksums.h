// Plain reference checksums, one bit or one byte at a time, exactly as the wire formats define
// them. Tests, fuzz targets and benchmarks hold the library's fast methods against these.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kvt_reference {

// CRC-16, polynomial 0x1021, most significant bit first, register starts at init, no final XOR.
inline std::uint16_t crc16(const std::uint8_t *data, std::size_t len, std::uint16_t init) {
    std::uint16_t crc = init;
    for (std::size_t i = 0; i < len; ++i) {
        crc = static_cast<std::uint16_t>(crc ^ (data[i] << 8));
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<std::uint16_t>((crc & 0x8000U) ? (crc << 1) ^ 0x1021U : crc << 1);
    }
    return crc;
}

// CRC-32, reflected polynomial 0xEDB88320, register starts at init, result complemented.
inline std::uint32_t crc32(const std::uint8_t *data, std::size_t len, std::uint32_t init) {
    std::uint32_t crc = init;
    for (std::size_t i = 0; i < len; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1U) ? (crc >> 1) ^ 0xEDB88320U : crc >> 1;
    }
    return ~crc;
}

// The sum of the bytes, each taken as 0..255.
inline std::uint64_t byte_sum(const std::uint8_t *data, std::size_t len) {
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < len; ++i) sum += data[i];
    return sum;
}

}  // namespace kvt_reference
