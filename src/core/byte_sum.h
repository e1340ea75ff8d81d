// The plain sum of a run of bytes, each taken as 0..255: the additive checksums of the command
// frame (low 16 bits) and of the short packet (low 8 bits) are parts of it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kvt {

std::uint64_t byte_sum(const std::uint8_t *data, std::size_t len);

}  // namespace kvt
