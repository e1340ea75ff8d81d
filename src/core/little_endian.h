// Little-endian loads and stores of the wire formats, independent of the host's byte order.
#pragma once

#include <cstdint>

namespace kvt {

inline void store_le16(std::uint8_t *at, std::uint16_t value) {
    at[0] = static_cast<std::uint8_t>(value & 0xFFU);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

inline void store_le32(std::uint8_t *at, std::uint32_t value) {
    store_le16(at, static_cast<std::uint16_t>(value & 0xFFFFU));
    store_le16(at + 2, static_cast<std::uint16_t>(value >> 16));
}

inline std::uint16_t load_le16(const std::uint8_t *at) { return static_cast<std::uint16_t>(at[0] | (at[1] << 8)); }

inline std::uint32_t load_le32(const std::uint8_t *at) {
    return static_cast<std::uint32_t>(load_le16(at)) | (static_cast<std::uint32_t>(load_le16(at + 2)) << 16);
}

}  // namespace kvt
