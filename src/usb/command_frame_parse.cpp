// Response parsers (device to host). Every response starts with the magic number; its data starts
// at offset 8. Neither parser reads past response_len.
#include <algorithm>
#include <cstring>

#include "core/little_endian.h"
#include "kvt_comm.h"
#include "usb/response_layout.h"
#include "usb/version_text.h"

namespace kvt {
namespace {

// Byte 29 is the control lock; the device's firmware sets it only in responses above 30 bytes.
constexpr std::size_t control_lock_offset = 29;
constexpr std::size_t control_lock_min_len = 31;
// Bytes 8 to 10 of the name field all 0 mean "no name".
constexpr std::size_t name_min_len = response_data_offset + 3;

bool has_magic(const std::uint8_t *response) { return load_le32(response) == KVT_RESPONSE_MAGIC; }

using VersionText = char[16];

// The version's text, cut to 15 characters like every bounded text.
void write_version(VersionText &text, const std::uint8_t *parts, std::size_t count) {
    write_version_text(text, sizeof text, parts, count);
}

// Versions 2 to 4 drop their fourth number when it is 0; version 5 then also drops its third.
std::size_t last_version_parts(const std::uint8_t *parts) { return parts[3] != 0 ? 4 : parts[2] != 0 ? 3 : 2; }

}  // namespace
}  // namespace kvt

extern "C" {

kvt_status kvt_usb_parse_dev_info_response(const uint8_t *response, size_t response_len, kvt_version_info *info) {
    if (response == nullptr || info == nullptr) return KVT_ERR_INVALID_PARAM;
    if (response_len < kvt::dev_info_min_len) return KVT_ERR_BAD_RESPONSE;
    if (!kvt::has_magic(response)) return KVT_ERR_INVALID_PARAM;

    std::memset(info, 0, sizeof *info);
    const uint8_t *data = response + kvt::response_data_offset;
    kvt::write_version(info->version[0], data, 2);
    info->extra[0] = data[2];
    info->extra[1] = data[3];
    for (int group = 1; group <= 3; ++group) {
        const uint8_t *parts = data + 4 * group;
        kvt::write_version(info->version[group], parts, kvt::version_parts_shown(parts));
    }
    kvt::write_version(info->version[4], data + 16, kvt::last_version_parts(data + 16));

    const bool locked = response_len >= kvt::control_lock_min_len && response[kvt::control_lock_offset] == 1;
    info->controllable = locked ? 0 : 1;
    return KVT_OK;
}

kvt_status kvt_usb_parse_get_device_name_response(const uint8_t *response, size_t response_len, char *name,
                                                  int32_t name_size) {
    if (response == nullptr || name == nullptr || name_size <= 0) return KVT_ERR_INVALID_PARAM;
    if (response_len < kvt::name_min_len) return KVT_ERR_BAD_RESPONSE;
    if (!kvt::has_magic(response)) return KVT_ERR_INVALID_PARAM;

    std::memset(name, 0, static_cast<size_t>(name_size));
    const uint8_t *field = response + kvt::response_data_offset;
    if (field[0] == 0 && field[1] == 0 && field[2] == 0) return KVT_OK;

    // Byte count is bounded by the caller's room (keeping the NUL), the field and the response.
    const size_t count = std::min(
        {static_cast<size_t>(name_size - 1), kvt::device_name_field_len, response_len - kvt::response_data_offset});
    std::memcpy(name, field, count);
    for (size_t i = count; i > 0 && (name[i - 1] == '\0' || name[i - 1] == ' '); --i) name[i - 1] = '\0';
    return KVT_OK;
}

}  // extern "C"
