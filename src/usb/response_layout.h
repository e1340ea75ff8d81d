// Where the fields of a device's response sit: the magic number at offset 0, the command's data
// from offset 8. Shared by the response parsers and the capture model's own commands.
#pragma once

#include <cstddef>

#include "kvt_comm.h"

namespace kvt {

inline constexpr std::size_t response_data_offset = 8;

// The device-information fields end with version 5 at bytes 24 to 27.
inline constexpr std::size_t dev_info_min_len = 28;

// The device's name travels in a field of the longest name it accepts, both ways.
inline constexpr std::size_t device_name_field_len = KVT_DEVICE_NAME_MAX;

}  // namespace kvt
