// Whether bytes form a whole E-EDID: the header, each block's checksum and the extension count
// against the size. Checked before an EDID is written anywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace edid {

constexpr std::size_t block_size = 128;
constexpr std::size_t extension_count_offset = 126;

// The size a table claims: one base block plus the extension blocks byte 126 counts.
std::size_t claimed_size(const std::uint8_t *base_block);

// The length of the EDID at the start of a table of table_size bytes read from a chip: the size
// it claims, at most the table. The library gives an exported slot the same length.
std::size_t length_in_table(const std::uint8_t *table, std::size_t table_size);

// Whether the bytes begin with the 8-byte EDID header.
bool has_header(const std::uint8_t *data, std::size_t size);

// Every check the bytes fail, one sentence each, in the order they were checked; empty when the
// bytes are a whole EDID of at most max_size bytes. Reads nothing past size.
std::vector<std::string> problems(const std::uint8_t *data, std::size_t size, std::size_t max_size);

}  // namespace edid
