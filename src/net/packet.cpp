// The framed network packet: a 10-byte header with a CRC-16 of the payload, then the payload.
#include <cstddef>
#include <cstring>

#include "core/little_endian.h"
#include "kvt_comm.h"

namespace kvt {
namespace {

constexpr std::uint8_t sync0 = 0xAA;
constexpr std::uint8_t sync1 = 0x55;
constexpr std::uint8_t packet_version = 0x01;
// The public header record is the wire header, field for field; its numbers are stored
// little-endian whatever the host's order.
using Header = kvt_packet_header;
// Also the offset of the payload, so the record must have no padding between or after its fields.
constexpr std::int32_t header_size = sizeof(Header);
constexpr std::int32_t max_payload = 1024;
constexpr std::uint16_t crc_init = 0xFFFF;

void write_header(std::uint8_t *at, const Header &header) {
    std::memcpy(at + offsetof(Header, sync), header.sync, sizeof header.sync);
    at[offsetof(Header, version)] = header.version;
    at[offsetof(Header, command)] = header.command;
    store_le16(at + offsetof(Header, length), header.length);
    store_le16(at + offsetof(Header, sequence), header.sequence);
    store_le16(at + offsetof(Header, crc), header.crc);
}

// The values are given by position, so their order must follow the field order of the record.
Header read_header(const std::uint8_t *at) {
    return Header{{at[offsetof(Header, sync)], at[offsetof(Header, sync) + 1]},
                  at[offsetof(Header, version)],
                  at[offsetof(Header, command)],
                  load_le16(at + offsetof(Header, length)),
                  load_le16(at + offsetof(Header, sequence)),
                  load_le16(at + offsetof(Header, crc))};
}

}  // namespace
}  // namespace kvt

extern "C" {

void kvt_packet_init(void) {}

kvt_status kvt_packet_pack(uint32_t command, const uint8_t *payload, int32_t payload_len, uint8_t *out,
                           int32_t *out_len, uint16_t sequence) {
    // *out_len is the capacity of out on entry: a payload of 5 bytes needs at least 15. The
    // payload limit is tested before the sum, which therefore cannot overflow.
    if (out == nullptr || out_len == nullptr || payload_len < 0 || payload_len > kvt::max_payload ||
        *out_len < payload_len + kvt::header_size) {
        return KVT_ERR_INVALID_PARAM;
    }
    // A length with no bytes behind it would send whatever the buffer held as payload.
    if (payload == nullptr && payload_len > 0) return KVT_ERR_INVALID_PARAM;

    // Only the low 8 bits of the command travel: 0x1234 is sent as 0x34.
    kvt_packet_header header{{kvt::sync0, kvt::sync1},
                             kvt::packet_version,
                             static_cast<uint8_t>(command & 0xFFU),
                             static_cast<uint16_t>(payload_len),
                             sequence,
                             0};
    // An empty payload keeps CRC 0 in the header, not the 0xFFFF that kvt_packet_calc_crc gives
    // for no data; kvt_packet_verify_crc compares no CRC in that case.
    if (payload_len > 0) {
        header.crc = kvt_packet_calc_crc(payload, payload_len);
        std::memcpy(out + kvt::header_size, payload, static_cast<size_t>(payload_len));
    }
    kvt::write_header(out, header);
    *out_len = payload_len + kvt::header_size;
    return KVT_OK;
}

// The CRC is not compared here; that is the work of kvt_packet_verify_crc.
kvt_status kvt_packet_unpack(const uint8_t *packet, int32_t packet_len, kvt_packet_header *header, uint8_t *payload,
                             int32_t *payload_len) {
    if (packet == nullptr || packet_len < kvt::header_size || header == nullptr) return KVT_ERR_INVALID_PARAM;
    // The caller keeps the header even when the packet is refused below.
    *header = kvt::read_header(packet);
    // The sync bytes come first, so KVT_ERR_VERSION is reported only for data that does start like
    // a packet.
    if (header->sync[0] != kvt::sync0 || header->sync[1] != kvt::sync1) return KVT_ERR_INVALID_PARAM;
    if (header->version != kvt::packet_version) return KVT_ERR_VERSION;
    // Exactly one packet: missing and extra bytes are both refused.
    if (header->length != packet_len - kvt::header_size) return KVT_ERR_INVALID_PARAM;
    // A packet without payload needs no payload buffer, so both payload pointers may be null here.
    if (header->length == 0) {
        if (payload_len != nullptr) *payload_len = 0;
        return KVT_OK;
    }
    // *payload_len is the capacity of payload on entry; when it is too small, nothing is copied
    // and it stays unchanged.
    if (payload == nullptr || payload_len == nullptr || *payload_len < header->length) {
        return KVT_ERR_INVALID_PARAM;
    }
    std::memcpy(payload, packet + kvt::header_size, header->length);
    *payload_len = header->length;
    return KVT_OK;
}

// Returns 1 or 0, not a status, and tests neither the sync bytes nor the version.
int32_t kvt_packet_verify_crc(const uint8_t *packet, int32_t packet_len) {
    if (packet == nullptr || packet_len < kvt::header_size) return 0;
    const kvt_packet_header header = kvt::read_header(packet);
    if (header.length == 0) return 1;
    // Bytes after the payload are allowed, unlike in kvt_packet_unpack: a length of 4 in a buffer
    // of 20 bytes passes, and the CRC covers just those 4.
    if (header.length > packet_len - kvt::header_size) return 0;
    return kvt_packet_calc_crc(packet + kvt::header_size, header.length) == header.crc ? 1 : 0;
}

uint16_t kvt_packet_calc_crc(const uint8_t *data, int32_t len) {
    if (data == nullptr || len <= 0) return kvt::crc_init;
    return kvt_crc16(data, len, kvt::crc_init);
}

int32_t kvt_packet_find_sync(const uint8_t *data, int32_t len) {
    if (data == nullptr || len < 2) return -1;
    // Both bytes must lie within len, so a lone 0xAA at the end gives -1. For AA AA 55 the result
    // is 1. A hit says nothing about whether the rest of the packet has arrived.
    for (int32_t i = 0; i + 1 < len; ++i) {
        if (data[i] == kvt::sync0 && data[i + 1] == kvt::sync1) return i;
    }
    return -1;
}

}  // extern "C"
