/*
 * Judges bytes as an EDID by structure alone, without decoding fields. The problems function
 * gathers a sentence for each failed check and leaves the decision to its caller. It shares
 * claimed_size with length_in_table, so both work from the same length.
 */
#include "edid_check.h"

#include <cstdio>

namespace edid {

namespace {

constexpr std::uint8_t header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

std::string hex_byte(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value & 0xFFu);
    return text;
}

}  // namespace

// Byte 126 is read with no size to check it against, so the caller must hold at least 127 bytes. A
// count of 1 gives (1 + 1) * 128 = 256.
std::size_t claimed_size(const std::uint8_t *base_block) {
    return (static_cast<std::size_t>(base_block[extension_count_offset]) + 1) * block_size;
}

std::size_t length_in_table(const std::uint8_t *table, std::size_t table_size) {
    const std::size_t length = claimed_size(table);
    return length > table_size ? table_size : length;
}

bool has_header(const std::uint8_t *data, std::size_t size) {
    if (size < sizeof header) return false;
    for (std::size_t i = 0; i < sizeof header; ++i) {
        if (data[i] != header[i]) return false;
    }
    return true;
}

std::vector<std::string> problems(const std::uint8_t *data, std::size_t size, std::size_t max_size) {
    std::vector<std::string> found;
    // The checks below read byte 126 and the header, so a shorter input has to return here.
    if (size < block_size) {
        found.push_back("it has " + std::to_string(size) + " bytes, less than one 128-byte block");
        return found;
    }
    if (size % block_size != 0) {
        found.push_back("its " + std::to_string(size) + " bytes are not whole 128-byte blocks");
    }
    if (!has_header(data, size)) found.push_back("its first 8 bytes are not the EDID header 00 FF FF FF FF FF FF 00");
    // The division drops a partial last block: of 300 bytes, blocks 0 and 1 are summed and the
    // other 44 are reported only by the size check above.
    for (std::size_t block = 0; block < size / block_size; ++block) {
        unsigned sum = 0;
        for (std::size_t i = 0; i < block_size; ++i) sum += data[block * block_size + i];
        if (sum % 256 != 0) {
            found.push_back("block " + std::to_string(block) + " has a wrong checksum (its bytes sum to " +
                            hex_byte(sum) + " modulo 256, not 0x00)");
        }
    }
    const std::size_t claimed = claimed_size(data);
    const std::string counted = "byte 126 counts " + std::to_string(data[extension_count_offset]) + " extension block" +
                                (data[extension_count_offset] == 1 ? "" : "s");
    // A count too big for the table is reported once, not again as a size mismatch.
    if (claimed > max_size) {
        found.push_back(counted + ", " + std::to_string(claimed) + " bytes in all, more than the " +
                        std::to_string(max_size) + " bytes a table holds");
    } else if (claimed != size) {
        found.push_back(counted + ", " + std::to_string(claimed) + " bytes in all, but there are " +
                        std::to_string(size));
    }
    return found;
}

}  // namespace edid
