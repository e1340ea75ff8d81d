// The short USB packet: a 6-byte header with an 8-bit additive payload checksum, then the payload.
#include <cstddef>
#include <cstring>

#include "core/byte_sum.h"
#include "core/little_endian.h"
#include "kvt_comm.h"

namespace kvt {
namespace {

constexpr std::uint8_t short_sync = 0xAA;
// The public header record is the wire header, field for field; only the length is stored
// little-endian whatever the host's order.
using Header = kvt_usb_packet_header;
constexpr std::size_t header_size = sizeof(Header);
constexpr std::int32_t refused = -1;

void write_header(std::uint8_t *at, const Header &header) {
    at[offsetof(Header, sync)] = header.sync;
    at[offsetof(Header, command)] = header.command;
    store_le16(at + offsetof(Header, length), header.length);
    at[offsetof(Header, checksum)] = header.checksum;
    at[offsetof(Header, reserved)] = header.reserved;
}

Header read_header(const std::uint8_t *at) {
    return Header{at[offsetof(Header, sync)], at[offsetof(Header, command)], load_le16(at + offsetof(Header, length)),
                  at[offsetof(Header, checksum)], at[offsetof(Header, reserved)]};
}

}  // namespace
}  // namespace kvt

extern "C" {

uint8_t kvt_usb_calc_checksum(const uint8_t *data, size_t len) {
    if (data == nullptr) return 0;
    return static_cast<uint8_t>(0x100U - (kvt::byte_sum(data, len) & 0xFFU));
}

int32_t kvt_usb_pack_packet(uint8_t command, const uint8_t *payload, uint16_t payload_len, uint8_t *out,
                            size_t out_size) {
    if (out == nullptr || out_size < payload_len + kvt::header_size) return kvt::refused;
    // A length with no bytes behind it would count bytes never written, and the packet would not
    // verify.
    if (payload == nullptr && payload_len != 0) return kvt::refused;
    kvt_usb_packet_header header{kvt::short_sync, command, payload_len, 0, 0};
    if (payload_len != 0) {
        std::memcpy(out + kvt::header_size, payload, payload_len);
        header.checksum = kvt_usb_calc_checksum(payload, payload_len);
    }
    kvt::write_header(out, header);
    return static_cast<int32_t>(payload_len + kvt::header_size);
}

int32_t kvt_usb_unpack_packet(const uint8_t *data, size_t data_len, kvt_usb_packet_header *header, uint8_t *payload,
                              size_t payload_size) {
    if (data == nullptr || header == nullptr || data_len < kvt::header_size) return kvt::refused;
    // The caller gets the header even when the packet is refused below.
    *header = kvt::read_header(data);
    if (header->sync != kvt::short_sync) return kvt::refused;
    if (header->length == 0) return 0;
    if (data_len < kvt::header_size + header->length || payload == nullptr || payload_size < header->length) {
        return kvt::refused;
    }
    std::memcpy(payload, data + kvt::header_size, header->length);
    return header->length;
}

int32_t kvt_usb_verify_packet(const uint8_t *data, size_t data_len) {
    if (data == nullptr || data_len < kvt::header_size) return kvt::refused;
    const kvt_usb_packet_header header = kvt::read_header(data);
    if (header.sync != kvt::short_sync) return kvt::refused;
    // Exactly one packet: missing and trailing bytes are both refused.
    if (data_len != kvt::header_size + header.length) return kvt::refused;
    if (header.length == 0) return 0;
    return kvt_usb_calc_checksum(data + kvt::header_size, header.length) == header.checksum ? 0 : kvt::refused;
}

}  // extern "C"
