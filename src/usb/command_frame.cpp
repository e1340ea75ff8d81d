// Command frames (host to device): header, tag, payload, additive checksum, end byte, zero fill.
#include "usb/command_frame.h"

#include <algorithm>
#include <cstring>

#include "core/byte_sum.h"
#include "core/little_endian.h"
#include "kvt_comm.h"
#include "usb/frame_tag.h"
#include "usb/response_layout.h"

namespace kvt {
namespace {

constexpr std::size_t payload_offset = 21;
constexpr std::uint8_t end_byte = 0xAE;
// The zero-filled payload of the two query commands.
constexpr std::uint16_t query_payload_len = 512;
constexpr std::uint16_t max_payload_len = 0xFFFF - command_frame_overhead;

kvt_status pack(std::uint8_t command, const std::uint8_t *payload, std::uint16_t payload_len,
                std::uint8_t *frame, std::uint32_t *frame_len) {
    if (frame == nullptr || frame_len == nullptr) return KVT_ERR_INVALID_PARAM;
    // The length field could not hold the frame's length: the device would read a wrong frame.
    if (payload_len > max_payload_len) return KVT_ERR_INVALID_PARAM;
    // A length with no bytes behind it would send and count whatever the buffer held.
    if (payload == nullptr && payload_len != 0) return KVT_ERR_INVALID_PARAM;
    *frame_len = static_cast<std::uint32_t>(build_command_frame(command, payload, payload_len, frame));
    return KVT_OK;
}

}  // namespace

std::int32_t build_command_frame(std::uint8_t command, const std::uint8_t *payload,
                                 std::uint16_t payload_len, std::uint8_t *frame) {
    const std::uint32_t tag = next_frame_tag();
    const std::uint32_t length = payload_len + command_frame_overhead;

    frame[0] = 0xA5;
    frame[1] = 0x6C;
    store_le16(frame + 2, static_cast<std::uint16_t>(length));
    frame[4] = 0x81;
    frame[5] = 0x01;
    frame[6] = 0x03;
    std::memset(frame + 7, 0, 9);
    frame[16] = command;
    store_le32(frame + 17, tag);
    if (payload_len != 0) std::memcpy(frame + payload_offset, payload, payload_len);

    const std::size_t checksum_offset = payload_offset + payload_len;
    // The payload is summed where it came from: reading back bytes just stored would wait for them.
    const std::uint64_t sum = byte_sum(frame, payload_offset) + byte_sum(payload, payload_len);
    store_le16(frame + checksum_offset, static_cast<std::uint16_t>(sum & 0xFFFFU));
    frame[checksum_offset + 2] = end_byte;

    if (length < KVT_FRAME_SIZE) {
        std::memset(frame + length, 0, KVT_FRAME_SIZE - length);
        return KVT_FRAME_SIZE;
    }
    return static_cast<std::int32_t>(length);
}

}  // namespace kvt

extern "C" {

kvt_status kvt_usb_pack_query_dev_info(uint8_t *frame, uint32_t *frame_len) {
    static const uint8_t zeros[kvt::query_payload_len] = {};
    return kvt::pack(KVT_CMD_QUERY_DEV_INFO, zeros, sizeof zeros, frame, frame_len);
}

kvt_status kvt_usb_pack_set_device_name(const char *name, uint8_t *frame, uint32_t *frame_len) {
    if (name == nullptr) return KVT_ERR_INVALID_PARAM;
    uint8_t name_data[kvt::device_name_field_len] = {};
    // A name as long as the field fills it and carries no NUL.
    std::memcpy(name_data, name, std::min(std::strlen(name), sizeof name_data));
    return kvt::pack(KVT_CMD_SET_DEVICE_NAME, name_data, sizeof name_data, frame, frame_len);
}

kvt_status kvt_usb_pack_get_device_name(uint8_t *frame, uint32_t *frame_len) {
    static const uint8_t zeros[kvt::query_payload_len] = {};
    return kvt::pack(KVT_CMD_GET_DEVICE_NAME, zeros, sizeof zeros, frame, frame_len);
}

kvt_status kvt_usb_pack_cmd_packet(uint8_t command, const uint8_t *payload, uint16_t payload_len,
                                   uint8_t *frame, uint32_t *frame_len) {
    return kvt::pack(command, payload, payload_len, frame, frame_len);
}

}  // extern "C"
