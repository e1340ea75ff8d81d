// Audio value conversions: volume steps and decibels, gain labels, mixer bytes, source masks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "kvt_comm.h"

namespace {

// Checks the TP7704 audio conversions, mostly from tables of inputs and expected results. Volume
// steps and mixer bytes are converted in both directions, so each function is also held against
// its inverse. Buffers and outputs are filled with marker values beforehand, which reveals writes
// past the end or writes made despite a null argument.
TEST(CodecVolume, EveryStepRoundTripsThroughDecibels) {
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
    for (int step = 0; step <= 255; ++step) {
        const float db = kvt_tp7704_codec_raw_to_db(static_cast<uint8_t>(step));
        // A higher step is quieter: step 8 gives 12 - 12 = 0 dB, and step 255 gives 12 - 382.5 =
        // -370.5 dB.
        EXPECT_FLOAT_EQ(db, 12.0f - 1.5f * static_cast<float>(step));
        EXPECT_EQ(kvt_tp7704_codec_db_to_raw(db), step) << db;
    }
    EXPECT_FLOAT_EQ(kvt_tp7704_codec_raw_to_db(8), 0.0f);
    EXPECT_FLOAT_EQ(kvt_tp7704_codec_raw_to_db(255), -370.5f);
}

// The step is (12 - dB) / 1.5, rounded. For 11.26 dB that is 0.49, so 0; for 11.24 dB it is 0.51,
// so 1; the exact half at -0.75 dB, 8.5, goes up to 9. Results outside 0 to 255 are clamped,
// infinities included, and NaN gives 0.
TEST(CodecVolume, DecibelsRoundToTheNearestStepAndSaturate) {
    struct Case {
        float db;
        uint8_t step;
    };
    // clang-format off
    const Case cases[] = {
        {0.0f, 8},    {12.0f, 0},     {11.26f, 0},   {11.24f, 1},   {50.0f, 0},
        {-6.0f, 12},  {-6.7f, 12},    {-0.75f, 9},   {-370.5f, 255}, {-400.0f, 255},
        {-1.0e10f, 255}, {1.0e10f, 0}, {std::numeric_limits<float>::infinity(), 0},
        {-std::numeric_limits<float>::infinity(), 255}, {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    // clang-format on
    for (const Case &c : cases) EXPECT_EQ(kvt_tp7704_codec_db_to_raw(c.db), c.step) << c.db;
}

TEST(MicGain, LabelsTheEightIndexes) {
    const char *labels[] = {"Bypass", "+20dB", "+24dB", "+30dB", "+35dB", "+40dB", "+44dB", "+50dB"};
    for (uint8_t i = 0; i < 8; ++i) EXPECT_STREQ(kvt_tp7704_mic_volume_str(i), labels[i]);
    // The first index past the table and the largest possible one both get a fixed text, not a
    // null pointer.
    EXPECT_STREQ(kvt_tp7704_mic_volume_str(8), "Unknown");
    EXPECT_STREQ(kvt_tp7704_mic_volume_str(255), "Unknown");
}

// Bit i belongs to flag i, inverted: 0x12 has bits 1 and 4 set, so flags 1 and 4 are 0 and the
// rest are 1. The upper three bits are ignored, so 0xE0 parses like 0x00.
TEST(Mixer, ParsesSetBitsAsInputsOff) {
    struct Case {
        uint8_t mixer;
        std::vector<uint8_t> flags;
    };
    const Case cases[] = {
        {0x00, {1, 1, 1, 1, 1}}, {0x1F, {0, 0, 0, 0, 0}}, {0xFF, {0, 0, 0, 0, 0}},
        {0xE0, {1, 1, 1, 1, 1}}, {0x12, {1, 0, 1, 1, 0}}, {0x01, {0, 1, 1, 1, 1}},
    };
    for (const Case &c : cases) {
        // The sixth element is a guard behind the five flags.
        std::vector<uint8_t> flags(6, 0xCC);
        kvt_tp7704_mixer_parse(c.mixer, flags.data());
        EXPECT_EQ(std::vector<uint8_t>(flags.begin(), flags.begin() + 5), c.flags) << int{c.mixer};
        EXPECT_EQ(flags[5], 0xCC);  // exactly five written
    }
    // A null output must simply be tolerated.
    kvt_tp7704_mixer_parse(0, nullptr);
}

TEST(Mixer, BuildsChangePairs) {
    struct Case {
        std::vector<uint8_t> flags;
        uint8_t value;
    };
    const Case cases[] = {
        {{1, 0, 1, 1, 0}, 0x12},
        {{0, 0, 0, 0, 0}, 0x1F},
        {{2, 2, 2, 2, 2}, 0x00},
        {{0, 1, 1, 1, 1}, 0x01},
    };
    for (const Case &c : cases) {
        uint8_t mask = 0, value = 0xCC;
        kvt_tp7704_mixer_build(c.flags.data(), &mask, &value);
        // The mask names all five inputs whatever their flags, so the pair sets the full on/off
        // state.
        EXPECT_EQ(mask, 0x1F);
        EXPECT_EQ(value, c.value);
        // Parsing the value gives back the on/off view.
        uint8_t flags[5];
        kvt_tp7704_mixer_parse(value, flags);
        // Any nonzero flag counts as on, so a 2 comes back as 1.
        for (int i = 0; i < 5; ++i) EXPECT_EQ(flags[i], c.flags[i] != 0 ? 1 : 0);
    }

    uint8_t mask = 0xAB, value = 0xCD;
    const uint8_t flags[5] = {1, 1, 1, 1, 1};
    // If any one pointer is null, the outputs that were given must stay untouched too.
    kvt_tp7704_mixer_build(nullptr, &mask, &value);
    kvt_tp7704_mixer_build(flags, nullptr, &value);
    kvt_tp7704_mixer_build(flags, &mask, nullptr);
    EXPECT_EQ(mask, 0xAB);
    EXPECT_EQ(value, 0xCD);

    // State 0 switches the input off, which sets its bit in the value; state 1 leaves the value 0.
    // The mask is the given bit in both cases.
    kvt_tp7704_mixer_build_single(0x04, 0, &mask, &value);
    EXPECT_EQ(mask, 0x04);
    EXPECT_EQ(value, 0x04);
    kvt_tp7704_mixer_build_single(0x04, 1, &mask, &value);
    EXPECT_EQ(mask, 0x04);
    EXPECT_EQ(value, 0x00);
    kvt_tp7704_mixer_build_single(0x06, 0, &mask, &value);  // several bits pass through alike
    EXPECT_EQ(mask, 0x06);
    EXPECT_EQ(value, 0x06);
    kvt_tp7704_mixer_build_single(0x01, 0, nullptr, &value);
    kvt_tp7704_mixer_build_single(0x01, 0, &mask, nullptr);
    // Still 0x06 from the last complete call, so the two calls with a null output wrote nothing.
    EXPECT_EQ(mask, 0x06);
    EXPECT_EQ(value, 0x06);
}

// Names follow bit order from bit 0: ADC, I2S IN, SPDIF, UAC. Bits above these four add no text,
// so 0xFFF8 gives just "UAC".
TEST(MixerSources, JoinsNamesInTableOrder) {
    struct Case {
        uint16_t mask;
        const char *text;
    };
    // clang-format off
    const Case cases[] = {
        {0x0005, "ADC, SPDIF"},  {0x000F, "ADC, I2S IN, SPDIF, UAC"}, {0x0002, "I2S IN"},
        {0x0000, ""},            {0x0030, ""},                        {0xFFF8, "UAC"},
        {0x000C, "SPDIF, UAC"},
    };
    // clang-format on
    for (const Case &c : cases) {
        char buf[64];
        // The fill removes any zero bytes left in the buffer, so a missing terminator would show.
        std::memset(buf, 'x', sizeof buf);
        EXPECT_EQ(kvt_tp7704_mixer_src_to_str(c.mask, buf, sizeof buf), static_cast<int32_t>(std::strlen(c.text)));
        EXPECT_STREQ(buf, c.text);
    }
}

TEST(MixerSources, CutTextKeepsTheWholeLength) {
    const std::string whole = "ADC, I2S IN, SPDIF, UAC";  // 23 characters
    // Size 1 has room for the terminator alone, and 24 is the first size that holds all 23
    // characters and the terminator.
    for (int32_t size = 1; size <= 25; ++size) {
        SCOPED_TRACE(size);
        std::vector<char> buf(static_cast<size_t>(size) + 4, 'x');
        // The result is the uncut length at each size, so a caller can detect a cut by comparing
        // it with the buffer size.
        EXPECT_EQ(kvt_tp7704_mixer_src_to_str(0x000F, buf.data(), size), 23);
        const size_t kept = std::min(whole.size(), static_cast<size_t>(size - 1));
        EXPECT_EQ(std::string(buf.data()), whole.substr(0, kept));
        // Nothing past the buffer.
        EXPECT_EQ(std::string(buf.data() + size, 4), "xxxx");
    }
    char buf[5];
    // "ADC, I2S IN" has 11 characters; a buffer of 5 keeps four of them and the terminator.
    EXPECT_EQ(kvt_tp7704_mixer_src_to_str(0x0003, buf, sizeof buf), 11);
    EXPECT_STREQ(buf, "ADC,");

    char untouched = 'x';
    // With no usable buffer the result is 0, not the 23 that a cut text would report.
    EXPECT_EQ(kvt_tp7704_mixer_src_to_str(0x000F, nullptr, 10), 0);
    EXPECT_EQ(kvt_tp7704_mixer_src_to_str(0x000F, &untouched, 0), 0);
    EXPECT_EQ(kvt_tp7704_mixer_src_to_str(0x000F, &untouched, -1), 0);
    EXPECT_EQ(untouched, 'x');
}

// One shared bit is enough: 0x0005 and 0x0006 share 0x0004. An empty mask shares none, and the
// result is 1 rather than the shared bits, even for 0x8000, which has no name in the text table.
TEST(MixerSources, HasTestsForACommonBit) {
    EXPECT_EQ(kvt_tp7704_mixer_src_has(0x0005, 0x0004), 1);
    EXPECT_EQ(kvt_tp7704_mixer_src_has(0x0005, 0x000A), 0);
    EXPECT_EQ(kvt_tp7704_mixer_src_has(0x0005, 0x0006), 1);
    EXPECT_EQ(kvt_tp7704_mixer_src_has(0xFFFF, 0x0000), 0);
    EXPECT_EQ(kvt_tp7704_mixer_src_has(0x8000, 0x8000), 1);
}

}  // namespace
