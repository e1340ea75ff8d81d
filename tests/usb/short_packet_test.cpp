// The short USB packet: checksum, pack, verify and unpack, and every refusal.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kvt_comm.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(ShortPacketChecksum, IsTheTwosComplementOfThePayloadSum) {
    // Worked example: 0x61 + 0x62 + 0x63 = 0x126, whose low byte is 0x26, and 0x100 - 0x26 = 0xDA.
    const uint8_t abc[] = {0x61, 0x62, 0x63};
    EXPECT_EQ(kvt_usb_calc_checksum(abc, 3), 0xDA);
    EXPECT_EQ(kvt_usb_calc_checksum(abc, 0), 0);
    // A null pointer gives 0 even with a length of 5, the same result as an empty payload, so the
    // return value does not tell the two apart.
    EXPECT_EQ(kvt_usb_calc_checksum(nullptr, 5), 0);
    const uint8_t wraps[] = {0xFF, 0xFF, 0x02};  // sum 0x200: 0 mod 256
    EXPECT_EQ(kvt_usb_calc_checksum(wraps, 3), 0);
    const uint8_t one[] = {0x01};
    EXPECT_EQ(kvt_usb_calc_checksum(one, 1), 0xFF);
}

TEST(ShortPacketPack, WritesHeaderAndPayload) {
    const uint8_t payload[] = {1, 2, 3};
    // Nine bytes are the 6-byte header plus 3 of payload, an exact fit. The 0xCC filling would
    // show through wherever pack left a byte unwritten, such as the reserved one.
    Bytes out(9, 0xCC);
    EXPECT_EQ(kvt_usb_pack_packet(0x10, payload, 3, out.data(), out.size()), 9);
    // The order is sync, command, length low byte, length high byte, checksum, reserved, payload.
    // The checksum is 0x100 - (1 + 2 + 3) = 0xFA.
    EXPECT_EQ(out, (Bytes{0xAA, 0x10, 0x03, 0x00, 0xFA, 0x00, 1, 2, 3}));

    Bytes small(8, 0xCC);
    EXPECT_EQ(kvt_usb_pack_packet(0x10, payload, 3, small.data(), small.size()), -1);
    // The size is checked before the first write: a buffer one byte short keeps its old content,
    // header part included.
    EXPECT_EQ(small, Bytes(8, 0xCC));
    EXPECT_EQ(kvt_usb_pack_packet(0x10, payload, 3, nullptr, 64), -1);

    Bytes empty(6, 0xCC);
    // A null payload is accepted when its length is 0, and the header alone is written.
    EXPECT_EQ(kvt_usb_pack_packet(0x7E, nullptr, 0, empty.data(), empty.size()), 6);
    EXPECT_EQ(empty, (Bytes{0xAA, 0x7E, 0, 0, 0, 0}));

    // The largest payload: the length field is little-endian.
    Bytes big(65535, 0x01);
    Bytes packet(65535 + 6);
    // 65535 ones sum to 0xFFFF, so the checksum is 0x100 - 0xFF = 0x01. The returned total, 65541,
    // no longer fits 16 bits although the length field does.
    EXPECT_EQ(kvt_usb_pack_packet(0x02, big.data(), 65535, packet.data(), packet.size()), 65541);
    EXPECT_EQ(Bytes(packet.begin(), packet.begin() + 6), (Bytes{0xAA, 0x02, 0xFF, 0xFF, 0x01, 0x00}));
    EXPECT_EQ(kvt_usb_verify_packet(packet.data(), packet.size()), 0);
}

TEST(ShortPacketVerify, AcceptsExactlyOneIntactPacket) {
    const uint8_t payload[] = {0x10, 0x20, 0x30, 0x40};
    Bytes packet(10);
    ASSERT_EQ(kvt_usb_pack_packet(0x05, payload, 4, packet.data(), packet.size()), 10);
    EXPECT_EQ(kvt_usb_verify_packet(packet.data(), packet.size()), 0);
    // The loop starts behind the header. Flipping the lowest bit moves the payload sum by one, so
    // the stored checksum can no longer match.
    for (size_t i = 6; i < packet.size(); ++i) {
        Bytes changed = packet;
        changed[i] ^= 0x01;
        EXPECT_EQ(kvt_usb_verify_packet(changed.data(), changed.size()), -1) << i;
    }
    Bytes reserved = packet;
    reserved[5] = 0x77;  // not examined
    EXPECT_EQ(kvt_usb_verify_packet(reserved.data(), reserved.size()), 0);

    // The size must equal 6 + 4 exactly: 11 bytes are refused like 9, so a caller has to cut the
    // buffer to the packet first.
    Bytes trailing = packet;
    trailing.push_back(0);
    EXPECT_EQ(kvt_usb_verify_packet(trailing.data(), trailing.size()), -1);
    EXPECT_EQ(kvt_usb_verify_packet(packet.data(), packet.size() - 1), -1);
    Bytes bad_sync = packet;
    bad_sync[0] = 0xAB;
    EXPECT_EQ(kvt_usb_verify_packet(bad_sync.data(), bad_sync.size()), -1);
    EXPECT_EQ(kvt_usb_verify_packet(nullptr, 10), -1);
    EXPECT_EQ(kvt_usb_verify_packet(packet.data(), 5), -1);

    // Without payload the checksum byte is not looked at.
    const Bytes empty{0xAA, 0x01, 0x00, 0x00, 0x5A, 0xA5};
    EXPECT_EQ(kvt_usb_verify_packet(empty.data(), empty.size()), 0);
}

TEST(ShortPacketUnpack, CopiesHeaderFirstThenThePayloadIfItFits) {
    const uint8_t payload[] = {9, 8, 7};
    Bytes packet(9);
    ASSERT_EQ(kvt_usb_pack_packet(0x33, payload, 3, packet.data(), packet.size()), 9);

    kvt_usb_packet_header header;
    uint8_t out[3];
    EXPECT_EQ(kvt_usb_unpack_packet(packet.data(), packet.size(), &header, out, sizeof out), 3);
    EXPECT_EQ(Bytes(out, out + 3), (Bytes{9, 8, 7}));
    EXPECT_EQ(header.sync, 0xAA);
    EXPECT_EQ(header.command, 0x33);
    EXPECT_EQ(header.length, 3);
    // 9 + 8 + 7 = 0x18, and 0x100 - 0x18 = 0xE8.
    EXPECT_EQ(header.checksum, 0xE8);
    EXPECT_EQ(header.reserved, 0);
    // The record is the wire's first 6 bytes.
    EXPECT_EQ(std::memcmp(&header, packet.data(), sizeof header), 0);

    struct Refusal {
        const char *what;
        size_t data_len;
        bool null_payload;
        size_t payload_size;
    };
    const Refusal refusals[] = {
        {"payload one byte too small", 9, false, 2},
        {"length exceeds the bytes present", 8, false, 3},
        {"null payload buffer", 9, true, 3},
    };
    for (const Refusal &r : refusals) {
        SCOPED_TRACE(r.what);
        // Both outputs are reset for each row, so the 0x33 found afterwards was written by this
        // call and not left by an earlier one.
        std::memset(&header, 0, sizeof header);
        std::memset(out, 0xCC, sizeof out);
        EXPECT_EQ(
            kvt_usb_unpack_packet(packet.data(), r.data_len, &header, r.null_payload ? nullptr : out, r.payload_size),
            -1);
        EXPECT_EQ(header.command, 0x33);  // already filled
        EXPECT_EQ(Bytes(out, out + 3), Bytes(3, 0xCC));
    }

    Bytes bad_sync = packet;
    bad_sync[0] = 0x55;
    EXPECT_EQ(kvt_usb_unpack_packet(bad_sync.data(), bad_sync.size(), &header, out, sizeof out), -1);
    // The sync byte is judged after the header is copied out, so a refused packet still shows what
    // it began with.
    EXPECT_EQ(header.sync, 0x55);
    EXPECT_EQ(kvt_usb_unpack_packet(nullptr, 9, &header, out, sizeof out), -1);
    EXPECT_EQ(kvt_usb_unpack_packet(packet.data(), 9, nullptr, out, sizeof out), -1);
    EXPECT_EQ(kvt_usb_unpack_packet(packet.data(), 5, &header, out, sizeof out), -1);

    const Bytes empty{0xAA, 0x01, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(kvt_usb_unpack_packet(empty.data(), empty.size(), &header, nullptr, 0), 0);
}

}  // namespace
