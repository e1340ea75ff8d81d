// Every checksum method against the plain bit-by-bit reference: the table and carry-less
// multiplication methods directly, and the exported functions that choose between them, over
// random lengths 0..4096, random offsets into the buffer and random start values.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "core/byte_sum.h"
#include "core/crc.h"
#include "kvt_comm.h"
#include "support/reference_checksums.h"

namespace {

constexpr std::size_t max_len = 4096;
constexpr std::size_t max_offset = 64;
constexpr int random_cases = 3000;

// One checksum call: the bytes start at offset in the fixture's buffer and init is the start
// value, of which the 16-bit test uses just the low half.
struct Input {
    std::size_t offset;
    std::size_t len;
    std::uint32_t init;
};

class ChecksumEquivalence : public ::testing::Test {
protected:
    // Offset and length are drawn independently, so the buffer holds their largest sum, 64 + 4096
    // = 4160 bytes; with less, an input with both at their largest would read past it.
    ChecksumEquivalence() : bytes_(max_offset + max_len) {
        for (std::uint8_t &byte : bytes_) byte = static_cast<std::uint8_t>(random_());
    }

    // Random inputs, then every length around the methods' step sizes from each small offset.
    std::vector<Input> inputs() {
        std::vector<Input> all;
        std::uniform_int_distribution<std::size_t> len(0, max_len), offset(0, max_offset);
        for (int i = 0; i < random_cases; ++i) all.push_back({offset(random_), len(random_), next_init()});
        // Sixteen offsets try each start position within a 16-byte step, and with 201 lengths they
        // add 3216 inputs to the random ones.
        for (std::size_t o = 0; o < 16; ++o)
            for (std::size_t n = 0; n <= 200; ++n) all.push_back({o, n, next_init()});
        all.push_back({0, max_len, 0});
        all.push_back({0, max_len, 0xFFFFFFFFU});
        return all;
    }

    std::uint32_t next_init() { return static_cast<std::uint32_t>(random_()); }

    const std::uint8_t *at(const Input &input) const { return bytes_.data() + input.offset; }

    // The fixed seed repeats the same bytes and inputs on each run, and each test gets a fresh
    // fixture, so a failure can be reproduced by running its test alone.
    std::mt19937 random_{20261223};
    std::vector<std::uint8_t> bytes_;
};

TEST_F(ChecksumEquivalence, Crc16EveryMethodMatchesTheReference) {
    for (const Input &input : inputs()) {
        const auto init = static_cast<std::uint16_t>(input.init);
        const std::uint16_t expected = kvt_reference::crc16(at(input), input.len, init);
        ASSERT_EQ(kvt::crc16_by_table(init, at(input), input.len), expected) << input.offset << "+" << input.len;
        // The carry-less method needs CPU support and at least clmul_min_len bytes; shorter inputs
        // are left to the table method checked above.
        if (kvt::clmul_supported() && input.len >= kvt::clmul_min_len) {
            ASSERT_EQ(kvt::crc16_by_clmul(init, at(input), input.len), expected) << input.offset << "+" << input.len;
        }
        ASSERT_EQ(kvt_crc16(at(input), static_cast<int32_t>(input.len), init), expected);
        // This function takes no start value, so its reference starts from 0xFFFF whatever init
        // holds.
        ASSERT_EQ(kvt_packet_calc_crc(at(input), static_cast<int32_t>(input.len)),
                  kvt_reference::crc16(at(input), input.len, 0xFFFF));
    }
}

TEST_F(ChecksumEquivalence, Crc32EveryMethodMatchesTheReference) {
    for (const Input &input : inputs()) {
        const std::uint32_t expected = kvt_reference::crc32(at(input), input.len, input.init);
        // Both internal methods return the running register; the final complement, which kvt_crc32
        // applies itself, is added here before comparing.
        ASSERT_EQ(~kvt::crc32_by_table(input.init, at(input), input.len), expected) << input.offset << "+" << input.len;
        if (kvt::clmul_supported() && input.len >= kvt::clmul_min_len) {
            ASSERT_EQ(~kvt::crc32_by_clmul(input.init, at(input), input.len), expected)
                << input.offset << "+" << input.len;
        }
        ASSERT_EQ(kvt_crc32(at(input), static_cast<int32_t>(input.len), input.init), expected);
    }
}

TEST_F(ChecksumEquivalence, Crc32ChainsAcrossAnySplit) {
    for (const Input &input : inputs()) {
        // The remainder by len + 1 lets the split fall anywhere from 0 to len, so either part may
        // be empty: init 25 with 10 bytes gives 25 % 11 = 3.
        const std::size_t split = input.len == 0 ? 0 : input.init % (input.len + 1);
        const std::uint32_t first = kvt_crc32(at(input), static_cast<int32_t>(split), 0xFFFFFFFFU);
        const std::uint32_t chained = kvt_crc32(at(input) + split, static_cast<int32_t>(input.len - split), ~first);
        ASSERT_EQ(chained, kvt_reference::crc32(at(input), input.len, 0xFFFFFFFFU)) << split << "/" << input.len;
    }
}

TEST_F(ChecksumEquivalence, ByteSumMatchesTheReference) {
    for (const Input &input : inputs()) {
        ASSERT_EQ(kvt::byte_sum(at(input), input.len), kvt_reference::byte_sum(at(input), input.len))
            << input.offset << "+" << input.len;
    }
    // All 0xFF: the widest lane sums the method can meet.
    const std::vector<std::uint8_t> ones(70000, 0xFF);
    // The sum is 70000 * 255 = 17850000, far beyond 16 bits, so a lane that narrow, if not widened
    // in time, would give a smaller total.
    EXPECT_EQ(kvt::byte_sum(ones.data(), ones.size()), 0xFFULL * ones.size());
}

}  // namespace
