// The EDID checker and decoder on tables built here: a base block alone, a base block with a
// CTA-861 extension, and corrupt ones.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "edid_check.h"
#include "edid_decode.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Sets byte 127 of the numbered block so that its 128 bytes sum to 0 modulo 256: a sum of 1000
// leaves 232, so the byte is 24. The outer remainder turns 256 into 0 when the sum is already a
// multiple. Call it after the last change to a block, or the checker reports the checksum.
void seal(Bytes &edid, std::size_t block) {
    unsigned sum = 0;
    for (std::size_t i = 0; i < 127; ++i) sum += edid[block * 128 + i];
    edid[block * 128 + 127] = static_cast<std::uint8_t>((256 - sum % 256) % 256);
}

// A detailed timing descriptor: pixel clock, active and blanking sizes, image size in mm.
void put_timing(std::uint8_t *d, unsigned clock_khz, int h_active, int h_blank, int v_active, int v_blank,
                bool interlaced = false) {
    // The clock is stored in 10 kHz units, low byte first: 148500 gives 14850, or 0x3A02, so 0x02
    // and then 0x3A.
    d[0] = static_cast<std::uint8_t>((clock_khz / 10) & 0xFF);
    d[1] = static_cast<std::uint8_t>((clock_khz / 10) >> 8);
    d[2] = static_cast<std::uint8_t>(h_active & 0xFF);
    d[3] = static_cast<std::uint8_t>(h_blank & 0xFF);
    // Sizes have 12 bits: the low eight have their own bytes and the upper four share this one,
    // active in the high half. 1920 (0x780) and 280 (0x118) give 0x80, 0x18 and 0x71.
    d[4] = static_cast<std::uint8_t>(((h_active >> 8) << 4) | (h_blank >> 8));
    d[5] = static_cast<std::uint8_t>(v_active & 0xFF);
    d[6] = static_cast<std::uint8_t>(v_blank & 0xFF);
    d[7] = static_cast<std::uint8_t>(((v_active >> 8) << 4) | (v_blank >> 8));
    d[12] = 0xC4;  // 708 x 398 mm
    d[13] = 0x8E;
    d[14] = 0x21;
    d[17] = interlaced ? 0x9E : 0x1E;
}

// Writes a text descriptor. Bytes 0 and 1 must already be zero, as they would otherwise read as a
// pixel clock. Text shorter than 13 characters is ended by a line feed and padded with spaces:
// Studio 4K takes nine, then come the line feed and three spaces. Longer text is cut.
void put_text(std::uint8_t *d, std::uint8_t tag, const std::string &text) {
    d[3] = tag;
    for (std::size_t i = 0; i < 13; ++i) d[5 + i] = i < text.size() ? text[i] : (i == text.size() ? 0x0A : ' ');
}

// A base block: "KVT" 0x7704, serial 1, week 5 of 2025, EDID 1.4, 1920x1080@60 preferred, the
// monitor name, range limits 24-75 Hz / 30-160 kHz / 600 MHz, two established and two standard
// timings.
Bytes base_block(std::uint8_t extensions = 0) {
    Bytes edid(128, 0);
    const std::uint8_t header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    std::copy(std::begin(header), std::end(header), edid.begin());
    // K, V and T are 11, 22 and 20, counted from A = 1; packed as 01011 10110 10100 below a zero
    // top bit they give 0x2E 0xD4. The product code after them is stored low byte first instead.
    edid[8] = 0x2E;  // K V T as three 5-bit letters
    edid[9] = 0xD4;
    edid[10] = 0x04;
    edid[11] = 0x77;
    edid[12] = 1;
    edid[16] = 5;
    // Years count from 1990, so 35 is 2025.
    edid[17] = 35;
    edid[18] = 1;
    edid[19] = 4;
    edid[35] = 0x20;  // 640x480@60
    edid[36] = 0x08;  // 1024x768@60
    // The first byte of a pair is width / 8 - 31 and the top two bits of the second choose the
    // aspect: 0xD1 is (209 + 31) * 8 = 1920 with 16:9, and 0x81 is 1280 with 5:4. The low six bits
    // are added to 60 Hz, and pairs of 1 are unused slots.
    const std::uint8_t standard[16] = {0xD1, 0xC0, 0x81, 0x80, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    std::copy(std::begin(standard), std::end(standard), edid.begin() + 38);  // 1920x1080@60, 1280x1024@60
    put_timing(&edid[54], 148500, 1920, 280, 1080, 45);
    put_text(&edid[72], 0xFC, "Studio 4K");
    // The zero after the tag 0xFD means that no offset is added to the rates; the last byte counts
    // in steps of 10 MHz, so 60 is 600 MHz.
    const std::uint8_t limits[] = {0, 0, 0, 0xFD, 0, 24, 75, 30, 160, 60};
    std::copy(std::begin(limits), std::end(limits), edid.begin() + 90);
    edid[108 + 3] = 0x10;  // dummy descriptor
    edid[126] = extensions;
    seal(edid, 0);
    return edid;
}

// Base block plus a CTA-861 extension: VICs 16 (native), 97 and 5, LPCM 2 channels at 32 to 48
// kHz and AC-3 6 channels at 48 kHz, the HDMI vendor block, one detailed timing 1280x720@60.
Bytes with_cta() {
    Bytes edid = base_block(1);
    Bytes cta(128, 0);
    cta[0] = 0x02;
    cta[1] = 3;
    // A block starts with its type in the top three bits and its length in the low five: 0x43 is
    // video with 3 bytes, 0x26 audio with 6, 0x65 vendor with 5. The video byte 0x90 is code 16
    // with the native bit 0x80. An audio format takes three bytes, the first holding format and
    // channels minus one, so 0x09 is format 1 with 2 channels.
    const std::uint8_t blocks[] = {0x43, 0x90, 97,   5,                       // video
                                   0x26, 0x09, 0x07, 0x07, 0x15, 0x04, 0x50,  // audio
                                   0x65, 0x03, 0x0C, 0x00, 0x10, 0x00};       // HDMI vendor block
    std::copy(std::begin(blocks), std::end(blocks), cta.begin() + 4);
    // Byte 2 tells where the detailed timings begin, just after the data blocks: 4 + 17 = 21. The
    // next line writes the timing at that offset, so this must be set first.
    cta[2] = static_cast<std::uint8_t>(4 + sizeof blocks);
    put_timing(&cta[cta[2]], 74250, 1280, 370, 720, 30);
    edid.insert(edid.end(), cta.begin(), cta.end());
    // Block 1 exists only after the append; the base block was already sealed with its count of 1
    // in place.
    seal(edid, 1);
    return edid;
}

std::vector<std::string> mode_texts(const std::vector<edid::Mode> &modes) {
    std::vector<std::string> texts;
    for (const edid::Mode &mode : modes) texts.push_back(edid::mode_text(mode));
    return texts;
}

TEST(EdidDecode, BaseBlockAlone) {
    const Bytes edid = base_block();
    EXPECT_TRUE(edid::problems(edid.data(), edid.size(), 512).empty());
    const edid::Decoded d = edid::decode(edid.data(), edid.size());
    EXPECT_EQ(d.manufacturer, "KVT");
    EXPECT_EQ(d.product_code, 0x7704);
    EXPECT_EQ(d.serial_number, 1u);
    EXPECT_EQ(d.week, 5);
    EXPECT_EQ(d.year, 2025);
    EXPECT_FALSE(d.model_year);
    EXPECT_EQ(d.version * 10 + d.revision, 14);
    EXPECT_EQ(d.monitor_name, "Studio 4K");
    EXPECT_FALSE(d.monitor_serial.has_value());
    ASSERT_TRUE(d.range_limits.has_value());
    EXPECT_EQ(d.range_limits->min_vertical_hz, 24);
    EXPECT_EQ(d.range_limits->max_vertical_hz, 75);
    EXPECT_EQ(d.range_limits->min_horizontal_khz, 30);
    EXPECT_EQ(d.range_limits->max_horizontal_khz, 160);
    EXPECT_EQ(d.range_limits->max_pixel_clock_mhz, 600);
    ASSERT_EQ(d.detailed_timings.size(), 1u);
    const edid::DetailedTiming &preferred = d.detailed_timings.front();
    EXPECT_EQ(edid::mode_text(preferred.mode), "1920x1080@60Hz");
    EXPECT_EQ(preferred.pixel_clock_khz, 148500u);
    EXPECT_EQ(preferred.width_mm, 708);
    EXPECT_EQ(preferred.height_mm, 398);
    EXPECT_EQ(mode_texts(d.established_timings), (std::vector<std::string>{"640x480@60Hz", "1024x768@60Hz"}));
    EXPECT_EQ(mode_texts(d.standard_timings), (std::vector<std::string>{"1920x1080@60Hz", "1280x1024@60Hz"}));
    EXPECT_EQ(d.extension_count, 0);
    EXPECT_TRUE(d.cta_extensions.empty());
}

TEST(EdidDecode, BasePlusCta861) {
    const Bytes edid = with_cta();
    EXPECT_TRUE(edid::problems(edid.data(), edid.size(), 512).empty());
    const edid::Decoded d = edid::decode(edid.data(), edid.size());
    ASSERT_EQ(d.cta_extensions.size(), 1u);
    const edid::CtaExtension &cta = d.cta_extensions.front();
    EXPECT_EQ(cta.block, 1u);
    EXPECT_EQ(cta.revision, 3);
    ASSERT_EQ(cta.video_formats.size(), 3u);
    EXPECT_EQ(cta.video_formats[0].vic, 16);
    EXPECT_TRUE(cta.video_formats[0].native);
    EXPECT_EQ(edid::mode_text(*cta.video_formats[0].mode), "1920x1080@60Hz");
    EXPECT_EQ(edid::mode_text(*cta.video_formats[1].mode), "3840x2160@60Hz");
    EXPECT_FALSE(cta.video_formats[1].native);
    EXPECT_EQ(edid::mode_text(*cta.video_formats[2].mode), "1920x1080i@60Hz");
    ASSERT_EQ(cta.audio_formats.size(), 2u);
    EXPECT_EQ(cta.audio_formats[0].name, "LPCM");
    EXPECT_EQ(cta.audio_formats[0].max_channels, 2);
    EXPECT_EQ(cta.audio_formats[0].sample_rates_khz, (std::vector<double>{32, 44.1, 48}));
    EXPECT_EQ(cta.audio_formats[1].name, "AC-3");
    EXPECT_EQ(cta.audio_formats[1].max_channels, 6);
    EXPECT_EQ(cta.audio_formats[1].sample_rates_khz, (std::vector<double>{48}));
    EXPECT_TRUE(cta.hdmi_vendor_block);
    EXPECT_FALSE(cta.hdmi_forum_vendor_block);
    ASSERT_EQ(cta.detailed_timings.size(), 1u);
    EXPECT_EQ(edid::mode_text(cta.detailed_timings[0].mode), "1280x720@60Hz");
}

TEST(EdidDecode, ModeTextShowsFractionalRatesAndInterlacing) {
    EXPECT_EQ(edid::mode_text({1920, 1080, 59.94, false}), "1920x1080@59.94Hz");
    EXPECT_EQ(edid::mode_text({1920, 1080, 50.0, true}), "1920x1080i@50Hz");
    // An interlaced detailed timing counts fields, each with half a line more blanking.
    Bytes edid = base_block();
    // 2200 pixels times 540 + 22 + 0.5 lines is 1237500 per field, which divides 74250 kHz into 60
    // fields a second; without the half line it would be about 60.05. The height shown is 2 * 540.
    // The block is not sealed again, and the decoder gives its result regardless of the checksum.
    put_timing(&edid[54], 74250, 1920, 280, 540, 22, true);
    const edid::Decoded d = edid::decode(edid.data(), edid.size());
    EXPECT_EQ(edid::mode_text(d.detailed_timings.at(0).mode), "1920x1080i@60Hz");
}

TEST(EdidDecode, OffsetsAndOlderEncodings) {
    Bytes edid = base_block();
    edid[90 + 4] = 0x0F;  // both rate pairs 255 higher: 279-330 Hz, 285-415 kHz
    edid[16] = 0xFF;      // year 2025 is a model year
    // From revision 3 on, the same aspect code means 16:10 and would give a height of 1200.
    edid[19] = 2;         // EDID 1.2: aspect code 0 is 1:1, so 1920 wide is 1920 high
    edid[38] = 0xD1;
    edid[39] = 0x00;
    put_text(&edid[108], 0xFF, std::string("A\x1b[2J") + "Z");  // control characters from outside
    seal(edid, 0);
    const edid::Decoded d = edid::decode(edid.data(), edid.size());
    ASSERT_TRUE(d.range_limits.has_value());
    EXPECT_EQ(d.range_limits->min_vertical_hz, 24 + 255);
    EXPECT_EQ(d.range_limits->max_vertical_hz, 75 + 255);
    EXPECT_EQ(d.range_limits->min_horizontal_khz, 30 + 255);
    EXPECT_EQ(d.range_limits->max_horizontal_khz, 160 + 255);
    EXPECT_TRUE(d.model_year);
    // 0xFF in the week byte is a flag and not a week, so the week reads 0.
    EXPECT_EQ(d.week, 0);
    EXPECT_EQ(d.year, 2025);
    EXPECT_EQ(edid::mode_text(d.standard_timings.at(0)), "1920x1920@60Hz");
    // Only the escape byte becomes a question mark; the printable characters of the terminal
    // sequence stay as text.
    EXPECT_EQ(d.monitor_serial, "A?[2JZ");
}

TEST(EdidCheck, NamesEachCheckThatFails) {
    struct Case {
        const char *what;
        Bytes edid;
        std::vector<std::string> fragments;  // one per problem, in order
    };
    Bytes bad_header = base_block();
    bad_header[0] = 0x01;
    // Sealing again after the change leaves the header as the one thing wrong, so a single problem
    // is expected.
    seal(bad_header, 0);
    Bytes bad_base_sum = base_block();
    bad_base_sum[127] = static_cast<std::uint8_t>(bad_base_sum[127] + 1);
    Bytes bad_cta_sum = with_cta();
    bad_cta_sum[200] = static_cast<std::uint8_t>(bad_cta_sum[200] + 0x40);
    Bytes counts_one_has_none = base_block(1);
    Bytes counts_none_has_one = with_cta();
    counts_none_has_one[126] = 0;
    seal(counts_none_has_one, 0);
    // Four extensions would need 5 * 128 = 640 bytes, above the limit of 512 passed to the
    // checker. The three blocks present are tagged and sealed so that they add no problem of their
    // own.
    Bytes counts_too_many = base_block(4);
    counts_too_many.resize(512, 0);
    for (std::size_t block = 1; block < 4; ++block) {
        counts_too_many[block * 128] = 0x02;
        seal(counts_too_many, block);
    }
    Bytes part_block = base_block();
    part_block.resize(200, 0);
    const std::vector<Case> cases = {
        {"header", bad_header, {"not the EDID header"}},
        {"base checksum", bad_base_sum, {"block 0 has a wrong checksum (its bytes sum to 0x01"}},
        {"extension checksum", bad_cta_sum, {"block 1 has a wrong checksum (its bytes sum to 0x40"}},
        {"count 1, one block",
         counts_one_has_none,
         {"byte 126 counts 1 extension block, 256 bytes in all, but there are 128"}},
        {"count 0, two blocks",
         counts_none_has_one,
         {"byte 126 counts 0 extension blocks, 128 bytes in all, but there are 256"}},
        {"count beyond the table",
         counts_too_many,
         {"counts 4 extension blocks, 640 bytes in all, more than the 512 bytes"}},
        {"part of a block", part_block, {"its 200 bytes are not whole 128-byte blocks", "byte 126 counts 0"}},
        {"less than a block", Bytes(127, 0), {"it has 127 bytes, less than one 128-byte block"}},
    };
    for (const Case &c : cases) {
        const std::vector<std::string> found = edid::problems(c.edid.data(), c.edid.size(), 512);
        ASSERT_EQ(found.size(), c.fragments.size()) << c.what << ": " << (found.empty() ? "" : found.front());
        for (std::size_t i = 0; i < found.size(); ++i) {
            EXPECT_NE(found[i].find(c.fragments[i]), std::string::npos) << c.what << ": " << found[i];
        }
    }
}

TEST(EdidDecode, ReadsNothingPastTheBytesGiven) {
    // Every prefix of a whole EDID, each in a buffer of exactly its size, so a read past it is an
    // error under the sanitizers; the blocks it holds whole are decoded, no more.
    const Bytes whole = with_cta();
    for (std::size_t size = 0; size <= whole.size(); ++size) {
        const Bytes prefix(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
        const edid::Decoded d = edid::decode(prefix.data(), prefix.size());
        EXPECT_EQ(d.manufacturer.empty(), size < 128) << size;
        EXPECT_EQ(d.cta_extensions.size(), size == whole.size() ? 1u : 0u) << size;
        // The result is dropped: what matters here is that the checker also stays within the
        // prefix.
        edid::problems(prefix.data(), prefix.size(), 512);
    }
    // Data blocks that claim more than the collection holds stop the walk there.
    Bytes odd = with_cta();
    odd[128 + 4] = 0x5F;  // a video block of 31 bytes inside a 17-byte collection
    odd[128 + 2] = 127;   // detailed timings would start at the checksum
    seal(odd, 1);
    const edid::Decoded d = edid::decode(odd.data(), odd.size());
    ASSERT_EQ(d.cta_extensions.size(), 1u);
    EXPECT_TRUE(d.cta_extensions[0].detailed_timings.empty());
    Bytes all_ones(512, 0xFF);
    const edid::Decoded ones = edid::decode(all_ones.data(), all_ones.size());
    // All bits set gives three letter codes of 31, beyond Z at 26, so each becomes a question
    // mark. Byte 126 claims 255 extensions, but the list ends with the three blocks that are
    // there.
    EXPECT_EQ(ones.manufacturer, "???");
    EXPECT_EQ(ones.other_extensions, (std::vector<std::size_t>{1, 2, 3}));
}

TEST(EdidDecode, UnknownVideoCodesHaveNoMode) {
    // The result is empty for a code without a known mode, so a caller must test it before
    // dereferencing. The known codes are not one unbroken run: 128 has no mode, while 219 has one.
    EXPECT_FALSE(edid::cta_video_mode(0).has_value());
    EXPECT_FALSE(edid::cta_video_mode(128).has_value());
    EXPECT_FALSE(edid::cta_video_mode(220).has_value());
    EXPECT_EQ(edid::mode_text(*edid::cta_video_mode(219)), "4096x2160@120Hz");
}

}  // namespace
