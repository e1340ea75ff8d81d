// Response parsers (device to host). Every response starts with the magic number; its data starts
// at offset 8. Neither parser reads past response_len.
#include <algorithm>
#include <cstring>

#include "core/diag.h"
#include "core/little_endian.h"
#include "kvt_comm.h"

namespace kvt {
namespace {

constexpr std::size_t data_offset = 8;
// The device-information fields end with version 5 at bytes 24 to 27.
constexpr std::size_t dev_info_min_len = 28;
// Byte 29 is the control lock; the device's firmware sets it only in responses above 30 bytes.
constexpr std::size_t control_lock_offset = 29;
constexpr std::size_t control_lock_min_len = 31;
// The name field: 24 bytes from offset 8; bytes 8 to 10 all 0 mean "no name".
constexpr std::size_t name_field_len = 24;
constexpr std::size_t name_min_len = data_offset + 3;

bool has_magic(const std::uint8_t *response) {
    return load_le32(response) == KVT_RESPONSE_MAGIC;
}

// One version group as text: all four parts, or the first three when the fourth is 0.
void format_version_group(char (&text)[16], const std::uint8_t *parts) {
    if (parts[3] != 0) {
        format_bounded(text, sizeof text, "V%d.%d.%d.%d", parts[0], parts[1], parts[2], parts[3]);
    } else {
        format_bounded(text, sizeof text, "V%d.%d.%d", parts[0], parts[1], parts[2]);
    }
}

}  // namespace
}  // namespace kvt

extern "C" {

kvt_status kvt_usb_parse_dev_info_response(const uint8_t *response, size_t response_len,
                                           kvt_version_info *info) {
    if (response == nullptr || info == nullptr) return KVT_ERR_INVALID_PARAM;
    if (response_len < kvt::dev_info_min_len) return KVT_ERR_BAD_RESPONSE;
    if (!kvt::has_magic(response)) return KVT_ERR_INVALID_PARAM;

    std::memset(info, 0, sizeof *info);
    const uint8_t *data = response + kvt::data_offset;
    kvt::format_bounded(info->version[0], sizeof info->version[0], "V%d.%d", data[0], data[1]);
    info->extra[0] = data[2];
    info->extra[1] = data[3];
    kvt::format_version_group(info->version[1], data + 4);
    kvt::format_version_group(info->version[2], data + 8);
    kvt::format_version_group(info->version[3], data + 12);

    // Version 5 also drops its third part when that is 0.
    const uint8_t *v5 = data + 16;
    if (v5[3] != 0 || v5[2] != 0) {
        kvt::format_version_group(info->version[4], v5);
    } else {
        kvt::format_bounded(info->version[4], sizeof info->version[4], "V%d.%d", v5[0], v5[1]);
    }

    const bool locked = response_len >= kvt::control_lock_min_len &&
                        response[kvt::control_lock_offset] == 1;
    info->controllable = locked ? 0 : 1;
    return KVT_OK;
}

kvt_status kvt_usb_parse_get_device_name_response(const uint8_t *response, size_t response_len,
                                                  char *name, int32_t name_size) {
    if (response == nullptr || name == nullptr || name_size <= 0) return KVT_ERR_INVALID_PARAM;
    if (response_len < kvt::name_min_len) return KVT_ERR_BAD_RESPONSE;
    if (!kvt::has_magic(response)) return KVT_ERR_INVALID_PARAM;

    std::memset(name, 0, static_cast<size_t>(name_size));
    const uint8_t *field = response + kvt::data_offset;
    if (field[0] == 0 && field[1] == 0 && field[2] == 0) return KVT_OK;

    // Byte count is bounded by the caller's room (keeping the NUL), the field and the response.
    const size_t count = std::min({static_cast<size_t>(name_size - 1), kvt::name_field_len,
                                   response_len - kvt::data_offset});
    std::memcpy(name, field, count);
    for (size_t i = count; i > 0 && (name[i - 1] == '\0' || name[i - 1] == ' '); --i) name[i - 1] = '\0';
    return KVT_OK;
}

}  // extern "C"
