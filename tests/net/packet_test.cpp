// The framed network packet: CRC, pack, unpack, verify and sync search, and every refusal.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kvt_comm.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Checks the framed packet functions against literal bytes and one-change variants. The local pack
// helper builds a frame through kvt_packet_pack, and the unpack and verify tests start from its
// result, then alter a byte or the claimed length. A frame is a 10-byte header followed by the
// payload; length, sequence and CRC are stored low byte first. Packing computes the CRC, unpacking
// leaves it unchecked, and verification is a separate call, so a receiver needs both.
Bytes text(const std::string &s) { return Bytes(s.begin(), s.end()); }

TEST(PacketCrc, IsCrc16Ibm3740) {
    // "123456789" is the customary check input for CRC algorithms, and 0x29B1 is the result listed
    // for this variant.
    EXPECT_EQ(kvt_packet_calc_crc(text("123456789").data(), 9), 0x29B1);
    EXPECT_EQ(kvt_packet_calc_crc(text("abc").data(), 3), 0x514A);
    // With nothing to process the register keeps its starting value, 0xFFFF. A negative length and
    // a null pointer give the same result instead of being read.
    EXPECT_EQ(kvt_packet_calc_crc(text("abc").data(), 0), 0xFFFF);
    EXPECT_EQ(kvt_packet_calc_crc(text("abc").data(), -4), 0xFFFF);
    EXPECT_EQ(kvt_packet_calc_crc(nullptr, 3), 0xFFFF);
}

// The buffer has exactly the size needed, so 3 payload bytes give 13, and a capacity check that is
// off by one fails here. The 0xCC fill makes a byte left unwritten visible in later comparisons.
// length goes in as the capacity and comes back as the packet size.
Bytes pack(uint32_t command, const Bytes &payload, uint16_t sequence) {
    Bytes out(payload.size() + 10, 0xCC);
    int32_t length = static_cast<int32_t>(out.size());
    EXPECT_EQ(kvt_packet_pack(command, payload.empty() ? nullptr : payload.data(), static_cast<int32_t>(payload.size()),
                              out.data(), &length, sequence),
              KVT_OK);
    EXPECT_EQ(length, static_cast<int32_t>(out.size()));
    return out;
}

TEST(PacketPack, LaysOutHeaderAndPayload) {
    // The CRC of "abc" is 0x514A and appears as 4A 51, just before the payload.
    EXPECT_EQ(pack(0x10, text("abc"), 1),
              (Bytes{0xAA, 0x55, 0x01, 0x10, 0x03, 0x00, 0x01, 0x00, 0x4A, 0x51, 0x61, 0x62, 0x63}));
    // The command's low byte; the sequence little-endian; no payload, CRC 0 (not 0xFFFF).
    EXPECT_EQ(pack(0x1FF, {}, 0xBEEF), (Bytes{0xAA, 0x55, 0x01, 0xFF, 0, 0, 0xEF, 0xBE, 0, 0}));

    // 1024 is the largest payload accepted. Its length field, 0x0400, is stored as 00 04, so both
    // bytes are checked.
    const Bytes full(1024, 0x5A);
    const Bytes packet = pack(7, full, 0);
    EXPECT_EQ(packet.size(), 1034U);
    EXPECT_EQ(packet[4], 0x00);
    EXPECT_EQ(packet[5], 0x04);
}

TEST(PacketPack, RefusalsWriteNothing) {
    // One byte longer than the limit, so that even the oversized case points at real memory.
    const Bytes payload(1025, 1);
    struct Case {
        const char *what;
        int32_t payload_len;
        // A payload of 1024 needs 1034 bytes, so 1033 is the nearest capacity that must be
        // refused.
        int32_t capacity;
        bool null_payload;
        bool null_out;
        bool null_len;
    };
    const Case cases[] = {
        {"payload above 1024", 1025, 2000, false, false, false},
        {"capacity one short", 1024, 1033, false, false, false},
        {"negative length", -1, 2000, false, false, false},
        {"null payload with a length", 3, 2000, true, false, false},
        {"null output", 3, 2000, false, true, false},
        {"null output length", 3, 2000, false, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Bytes out(2000, 0xCC);
        // Holds the capacity on entry; a refusal must leave it as it was, not replace it with the
        // needed size.
        int32_t length = c.capacity;
        EXPECT_EQ(kvt_packet_pack(1, c.null_payload ? nullptr : payload.data(), c.payload_len,
                                  c.null_out ? nullptr : out.data(), c.null_len ? nullptr : &length, 0),
                  KVT_ERR_INVALID_PARAM);
        EXPECT_EQ(length, c.capacity);
        EXPECT_EQ(out, Bytes(2000, 0xCC));
    }
}

TEST(PacketUnpack, CopiesHeaderAndPayload) {
    const Bytes packet = pack(0x21, text("hello"), 0x0102);
    kvt_packet_header header;
    uint8_t payload[5];
    int32_t payload_len = sizeof payload;
    ASSERT_EQ(kvt_packet_unpack(packet.data(), static_cast<int32_t>(packet.size()), &header, payload, &payload_len),
              KVT_OK);
    EXPECT_EQ(payload_len, 5);
    EXPECT_EQ(Bytes(payload, payload + 5), text("hello"));
    EXPECT_EQ(header.sync[0], 0xAA);
    EXPECT_EQ(header.sync[1], 0x55);
    EXPECT_EQ(header.version, 1);
    EXPECT_EQ(header.command, 0x21);
    EXPECT_EQ(header.length, 5);
    EXPECT_EQ(header.sequence, 0x0102);
    EXPECT_EQ(header.crc, kvt_packet_calc_crc(text("hello").data(), 5));
    // Compares the whole struct with the start of the packet, so its fields must lie in memory in
    // wire order with no padding between them.
    EXPECT_EQ(std::memcmp(&header, packet.data(), sizeof header), 0);

    // Without payload the payload buffer is not needed.
    const Bytes empty = pack(0x22, {}, 0);
    // Starts at 99 to show that unpack sets the length to 0 itself, even when the payload pointer
    // is null.
    int32_t empty_len = 99;
    EXPECT_EQ(kvt_packet_unpack(empty.data(), 10, &header, nullptr, &empty_len), KVT_OK);
    EXPECT_EQ(empty_len, 0);
    EXPECT_EQ(kvt_packet_unpack(empty.data(), 10, &header, nullptr, nullptr), KVT_OK);
}

TEST(PacketUnpack, Refusals) {
    // 10 header bytes and 5 of payload make 15. Each variant below departs from this packet in one
    // respect, so the status can be tied to that one change.
    const Bytes good = pack(0x21, text("hello"), 3);
    Bytes version2 = good;
    version2[2] = 2;
    Bytes bad_sync = good;
    bad_sync[1] = 0x56;
    Bytes longer = good;
    longer.push_back(0);
    struct Case {
        const char *what;
        Bytes packet;
        // Must equal 10 plus the header's length field: with 5 in the field, both 14 and 16 are
        // refused.
        int32_t packet_len;
        int32_t capacity;
        kvt_status status;
    };
    const Case cases[] = {
        {"version 2", version2, 15, 5, KVT_ERR_VERSION},
        {"bad sync", bad_sync, 15, 5, KVT_ERR_INVALID_PARAM},
        {"one byte more", longer, 16, 5, KVT_ERR_INVALID_PARAM},
        {"one byte less", good, 14, 5, KVT_ERR_INVALID_PARAM},
        {"payload buffer one byte too small", good, 15, 4, KVT_ERR_INVALID_PARAM},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Zeroed first, so the comparison with the packet below shows that the header was copied
        // before the refusal.
        kvt_packet_header header{};
        uint8_t payload[8];
        std::memset(payload, 0xCC, sizeof payload);
        int32_t payload_len = c.capacity;
        EXPECT_EQ(kvt_packet_unpack(c.packet.data(), c.packet_len, &header, payload, &payload_len), c.status);
        // The header is kept; the payload is not written.
        EXPECT_EQ(std::memcmp(&header, c.packet.data(), sizeof header), 0);
        EXPECT_EQ(Bytes(payload, payload + 8), Bytes(8, 0xCC));
    }
    kvt_packet_header header;
    uint8_t payload[8];
    int32_t payload_len = 8;
    EXPECT_EQ(kvt_packet_unpack(nullptr, 15, &header, payload, &payload_len), KVT_ERR_INVALID_PARAM);
    // 9 bytes cannot hold the 10-byte header.
    EXPECT_EQ(kvt_packet_unpack(good.data(), 9, &header, payload, &payload_len), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_packet_unpack(good.data(), 15, nullptr, payload, &payload_len), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_packet_unpack(good.data(), 15, &header, nullptr, &payload_len), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_packet_unpack(good.data(), 15, &header, payload, nullptr), KVT_ERR_INVALID_PARAM);
}

TEST(PacketVerify, ChecksThePayloadCrcWithinTheGivenLength) {
    const Bytes good = pack(0x21, text("hello"), 3);
    EXPECT_EQ(kvt_packet_verify_crc(good.data(), 15), 1);
    Bytes changed = good;
    // Index 12 is the third payload byte: flipping 0x20 turns the first 'l' of "hello" into 'L'.
    // Unpacking still succeeds below, because it does not compare the CRC.
    changed[12] ^= 0x20;
    EXPECT_EQ(kvt_packet_verify_crc(changed.data(), 15), 0);
    kvt_packet_header header;
    uint8_t payload[5];
    int32_t payload_len = 5;
    EXPECT_EQ(kvt_packet_unpack(changed.data(), 15, &header, payload, &payload_len), KVT_OK);

    EXPECT_EQ(kvt_packet_verify_crc(good.data(), 14), 0);  // claims more than it holds
    EXPECT_EQ(kvt_packet_verify_crc(good.data(), 9), 0);
    EXPECT_EQ(kvt_packet_verify_crc(nullptr, 15), 0);

    Bytes empty = pack(1, {}, 0);
    EXPECT_EQ(kvt_packet_verify_crc(empty.data(), 10), 1);
    // Bytes 8 and 9 are the CRC field. With no payload, verification accepts whatever value stands
    // there.
    empty[8] = 0x12;
    empty[9] = 0x34;
    EXPECT_EQ(kvt_packet_verify_crc(empty.data(), 10), 1);
}

TEST(PacketFindSync, FindsTheFirstAa55Pair) {
    struct Case {
        Bytes data;
        int32_t index;
    };
    // In AA AA 55 the second AA begins the pair, so the search may not skip it after the first one
    // fails to match; the result is 1. A lone AA at the end is no match.
    const Case cases[] = {
        {{0xAA, 0x55}, 0},  {{0x00, 0xAA, 0x55}, 1},
        {{0x00, 0xAA}, -1}, {{0x55, 0xAA, 0x55}, 1},
        {{0xAA}, -1},       {{0xAA, 0xAA, 0x55, 0xAA, 0x55}, 1},
        {{0x55, 0xAA}, -1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(kvt_packet_find_sync(c.data.data(), static_cast<int32_t>(c.data.size())), c.index);
    }
    // The pair must lie within the given length.
    const Bytes split{0x00, 0xAA, 0x55};
    EXPECT_EQ(kvt_packet_find_sync(split.data(), 2), -1);
    EXPECT_EQ(kvt_packet_find_sync(nullptr, 4), -1);
}

}  // namespace
