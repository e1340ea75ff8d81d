// The packed timing buffer unpacked into the timing record, byte by byte.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "tp7704/rtice_timing.h"

namespace {

using kvt::rtice::raw_timing_size;
using kvt::rtice::timing_record_size;

// 0xB5 is binary 10 11 010 1. Read from the lowest bit up, the groups give 1, 2, 3 and 2, each
// shifted down to start at bit 0 of its own record byte. Bit 3 is zero here, so the 2 in record[1]
// does not show whether that bit belongs to the group.
TEST(ChipTimingUnpack, FlagBitsSpreadOverFourBytes) {
    uint8_t raw[raw_timing_size] = {0xB5};
    uint8_t record[timing_record_size] = {};
    kvt::rtice::unpack_timing(raw, record);
    EXPECT_EQ(record[0], 1);
    EXPECT_EQ(record[1], 2);
    EXPECT_EQ(record[2], 3);
    EXPECT_EQ(record[3], 2);
}

TEST(ChipTimingUnpack, EveryRawByteLandsInItsPlace) {
    // Raw byte i holds 100 + i; each record offset names the raw byte it must hold.
    uint8_t raw[raw_timing_size];
    // Distinct values make a swapped or shifted byte visible. The highest index in the table, 39,
    // gives 139, well below the 0xEE fill, so no raw byte can pass for an unwritten one.
    for (std::size_t i = 0; i < raw_timing_size; ++i) raw[i] = static_cast<uint8_t>(100 + i);
    // Byte 0 is split into flags instead of being copied, so it is cleared to give the first four
    // record bytes a simple expected value.
    raw[0] = 0;
    uint8_t record[timing_record_size];
    std::memset(record, 0xEE, sizeof record);
    kvt::rtice::unpack_timing(raw, record);

    const int untouched = -1;
    // Padding makes the distance between raw index and record offset grow: raw 2 lands at 6 (+4),
    // raw 19 at 24 (+5), raw 30 at 36 (+6) and raw 32 at 40 (+8). A change to the record's layout
    // must be carried into this table.
    const int source[timing_record_size] = {
        // 0-3 come from the flag bits (all zero here), 4 vrr, 5 padding
        -2, -2,        -2,        -2,        1,  untouched, 2,  3,         4,  5,  6,
        7,  8,         9,         10,        11, 12,        13, 14,        15, 16, 17,  // 6-21
        18, untouched,                                                                  // 22 hdr, 23 padding
        19, 20,        21,        22,                                                   // 24-27
        23, 24,        25,        26,        27, 28,        29, untouched,              // 28-34, 35 padding
        30, 31,        untouched, untouched,                                            // 36-37, 38-39 padding
        32, 33,        34,        35,        36, 37,        38, 39,                     // 40-47
    };
    for (std::size_t offset = 0; offset < timing_record_size; ++offset) {
        const int from = source[offset];
        // Padding must keep the fill value, which also means that the unpacker may not clear the
        // record first. Flag bytes are 0; offset 6, for example, expects 100 + 2 = 102.
        const int expected = from == untouched ? 0xEE : from == -2 ? 0 : 100 + from;
        EXPECT_EQ(record[offset], expected) << "record offset " << offset;
    }
}

// The values are put together byte by byte, 0x0870 = 2160 and 0x02FAF080 = 50000000, so the check
// does not depend on the host's byte order. The casts keep the shift by 24 in unsigned arithmetic.
TEST(ChipTimingUnpack, LittleEndianValuesKeepTheirValue) {
    uint8_t raw[raw_timing_size] = {};
    raw[2] = 0x70;  // 2160 at record offset 6
    raw[3] = 0x08;
    raw[32] = 0x80;  // 50000000 at record offset 40
    raw[33] = 0xF0;
    raw[34] = 0xFA;
    raw[35] = 0x02;
    uint8_t record[timing_record_size] = {};
    kvt::rtice::unpack_timing(raw, record);
    EXPECT_EQ(record[6] | record[7] << 8, 2160);
    EXPECT_EQ(static_cast<uint32_t>(record[40]) | static_cast<uint32_t>(record[41]) << 8 |
                  static_cast<uint32_t>(record[42]) << 16 | static_cast<uint32_t>(record[43]) << 24,
              50000000U);
}

}  // namespace
