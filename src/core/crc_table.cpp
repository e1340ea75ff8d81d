// Slicing-by-8: eight tables of 256 entries, built at compile time, turn eight bytes into one
// register value per step. Table k holds the CRC of a byte followed by k zero bytes.
#include <array>

#include "core/crc.h"
#include "core/little_endian.h"

namespace kvt {
namespace {

template <typename Register>
using SliceTables = std::array<std::array<Register, 256>, 8>;

constexpr SliceTables<std::uint16_t> make_crc16_tables() {
    SliceTables<std::uint16_t> tables{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        auto crc = static_cast<std::uint16_t>(byte << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<std::uint16_t>((crc & 0x8000U) ? (crc << 1) ^ 0x1021U : crc << 1);
        tables[0][byte] = crc;
    }
    for (std::size_t k = 1; k < 8; ++k) {
        for (unsigned byte = 0; byte < 256; ++byte) {
            const std::uint16_t previous = tables[k - 1][byte];
            tables[k][byte] = static_cast<std::uint16_t>((previous << 8) ^ tables[0][previous >> 8]);
        }
    }
    return tables;
}

constexpr SliceTables<std::uint32_t> make_crc32_tables() {
    SliceTables<std::uint32_t> tables{};
    for (std::uint32_t byte = 0; byte < 256; ++byte) {
        std::uint32_t crc = byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1U) ? (crc >> 1) ^ 0xEDB88320U : crc >> 1;
        tables[0][byte] = crc;
    }
    for (std::size_t k = 1; k < 8; ++k) {
        for (unsigned byte = 0; byte < 256; ++byte) {
            const std::uint32_t previous = tables[k - 1][byte];
            tables[k][byte] = (previous >> 8) ^ tables[0][previous & 0xFFU];
        }
    }
    return tables;
}

constexpr SliceTables<std::uint16_t> crc16_tables = make_crc16_tables();
constexpr SliceTables<std::uint32_t> crc32_tables = make_crc32_tables();

// The check values of both CRCs, proven while the tables are built.
constexpr bool tables_give_check_values() {
    constexpr std::uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    std::uint16_t crc16 = 0xFFFF;
    std::uint32_t crc32 = 0xFFFFFFFFU;
    for (std::uint8_t byte : digits) {
        crc16 = static_cast<std::uint16_t>((crc16 << 8) ^ crc16_tables[0][(crc16 >> 8) ^ byte]);
        crc32 = (crc32 >> 8) ^ crc32_tables[0][(crc32 ^ byte) & 0xFFU];
    }
    return crc16 == 0x29B1 && ~crc32 == 0xCBF43926U;
}
static_assert(tables_give_check_values());

}  // namespace

std::uint16_t crc16_by_table(std::uint16_t crc, const std::uint8_t *data, std::size_t len) {
    const auto &t = crc16_tables;
    for (; len >= 8; len -= 8, data += 8) {
        // The register meets the first two bytes; every byte then stands k bytes from the end.
        crc = static_cast<std::uint16_t>(t[7][data[0] ^ (crc >> 8)] ^ t[6][data[1] ^ (crc & 0xFFU)] ^ t[5][data[2]] ^
                                         t[4][data[3]] ^ t[3][data[4]] ^ t[2][data[5]] ^ t[1][data[6]] ^ t[0][data[7]]);
    }
    for (; len > 0; --len, ++data) crc = static_cast<std::uint16_t>((crc << 8) ^ t[0][(crc >> 8) ^ *data]);
    return crc;
}

std::uint32_t crc32_by_table(std::uint32_t crc, const std::uint8_t *data, std::size_t len) {
    const auto &t = crc32_tables;
    for (; len >= 8; len -= 8, data += 8) {
        // The register meets the first four bytes, least significant first.
        const std::uint32_t low = crc ^ load_le32(data);
        crc = t[7][low & 0xFFU] ^ t[6][(low >> 8) & 0xFFU] ^ t[5][(low >> 16) & 0xFFU] ^ t[4][low >> 24] ^
              t[3][data[4]] ^ t[2][data[5]] ^ t[1][data[6]] ^ t[0][data[7]];
    }
    for (; len > 0; --len, ++data) crc = (crc >> 8) ^ t[0][(crc ^ *data) & 0xFFU];
    return crc;
}

}  // namespace kvt
