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

// The header: sync bytes, the frame length, fixed bytes, zeros to the command, then the tag.
constexpr std::uint8_t sync_bytes[] = {0xA5, 0x6C};
constexpr std::size_t length_offset = 2;
// The same three bytes in every frame; the device expects them as they are.
constexpr std::uint8_t fixed_bytes[] = {0x81, 0x01, 0x03};
constexpr std::size_t fixed_offset = 4;
constexpr std::size_t command_offset = 16;
constexpr std::size_t tag_offset = 17;
constexpr std::size_t payload_offset = command_frame_header_size;
static_assert(tag_offset + sizeof(std::uint32_t) == payload_offset);
constexpr std::uint8_t end_byte = 0xAE;
// The model layer's largest payload is what fits one frame.
static_assert(KVT_MODEL_PAYLOAD_MAX == KVT_FRAME_SIZE - command_frame_overhead);
// The zero-filled payload of the two query commands.
constexpr std::uint16_t query_payload_len = 512;
constexpr std::uint16_t max_payload_len = 0xFFFF - command_frame_overhead;

kvt_status pack(std::uint8_t command, const std::uint8_t *payload, std::uint16_t payload_len, std::uint8_t *frame,
                std::uint32_t *frame_len) {
    if (frame == nullptr || frame_len == nullptr) return KVT_ERR_INVALID_PARAM;
    // The length field could not hold the frame's length: the device would read a wrong frame.
    if (payload_len > max_payload_len) return KVT_ERR_INVALID_PARAM;
    // A length with no bytes behind it would send and count whatever the buffer held.
    if (payload == nullptr && payload_len != 0) return KVT_ERR_INVALID_PARAM;
    *frame_len = static_cast<std::uint32_t>(build_command_frame(command, payload, payload_len, frame));
    return KVT_OK;
}

}  // namespace

std::int32_t build_command_frame(std::uint8_t command, const std::uint8_t *payload, std::uint16_t payload_len,
                                 std::uint8_t *frame) {
    const std::uint32_t tag = next_frame_tag();
    const std::uint32_t length = payload_len + command_frame_overhead;

    std::memcpy(frame, sync_bytes, sizeof sync_bytes);
    store_le16(frame + length_offset, static_cast<std::uint16_t>(length));
    std::memcpy(frame + fixed_offset, fixed_bytes, sizeof fixed_bytes);
    const std::size_t zeros_offset = fixed_offset + sizeof fixed_bytes;
    std::memset(frame + zeros_offset, 0, command_offset - zeros_offset);
    frame[command_offset] = command;
    store_le32(frame + tag_offset, tag);
    if (payload_len != 0) std::memcpy(frame + payload_offset, payload, payload_len);

    const std::size_t checksum_offset = payload_offset + payload_len;
    // The payload is summed where it came from: reading back bytes just stored would wait for them.
    const std::uint64_t sum = byte_sum(frame, payload_offset) + byte_sum(payload, payload_len);
    store_le16(frame + checksum_offset, static_cast<std::uint16_t>(sum & 0xFFFFU));
    frame[checksum_offset + command_frame_checksum_size] = end_byte;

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

kvt_status kvt_usb_pack_cmd_packet(uint8_t command, const uint8_t *payload, uint16_t payload_len, uint8_t *frame,
                                   uint32_t *frame_len) {
    return kvt::pack(command, payload, payload_len, frame, frame_len);
}

}  // extern "C"
