// Video formatting: the timing record as text, the name tables, EDID modes, colour ranges, the
// configuration record and version text.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kvt_comm.h"
#include "support/german_locale.h"

namespace {

// The 0xCC fill makes a text field that the formatter leaves unwritten show up as garbage, and
// lets expect_zero_after_text tell cleared bytes from bytes that merely happened to be zero. The
// status is checked with EXPECT because ASSERT cannot be used in a function that returns a value.
kvt_tp7704_timing_text format(const kvt_tp7704_timing_info &timing) {
    kvt_tp7704_timing_text text;
    std::memset(&text, 0xCC, sizeof text);
    EXPECT_EQ(kvt_tp7704_format_timing(&timing, &text), KVT_OK);
    return text;
}

// The bytes after a text's terminator are zero.
void expect_zero_after_text(const char *field, size_t size) {
    // strnlen stops at the field's end, so a missing terminator gives used == size and fails the
    // next check instead of reading on into the neighbouring field.
    const size_t used = strnlen(field, size);
    ASSERT_LT(used, size);
    // Both strings are built with explicit lengths, so the zero bytes take part in the comparison.
    EXPECT_EQ(std::string(field + used, size - used), std::string(size - used, '\0'));
}

TEST(TimingFormat, AllZeroTiming) {
    kvt_tp7704_timing_info timing{};
    const kvt_tp7704_timing_text text = format(timing);
    EXPECT_STREQ(text.resolution, "0x0");
    EXPECT_EQ(text.scan, 'p');
    EXPECT_STREQ(text.refresh, "0");
    EXPECT_STREQ(text.color_format, "RGB");
    EXPECT_STREQ(text.bit_depth, "8bit");
    EXPECT_STREQ(text.color_range, "Default");
    EXPECT_STREQ(text.hdr, "SDR");
    EXPECT_STREQ(text.port, "DVI");
    EXPECT_STREQ(text.hdcp, "None");
    EXPECT_STREQ(text.vrr, "None");
    // The summary joins resolution, scan letter and refresh without blanks, then colour format,
    // bit depth and range. HDR, port, HDCP and VRR appear only in their own fields.
    EXPECT_STREQ(text.summary, "0x0p0 RGB 8bit Default");
    expect_zero_after_text(text.resolution, sizeof text.resolution);
    expect_zero_after_text(text.hdr, sizeof text.hdr);
    expect_zero_after_text(text.summary, sizeof text.summary);
}

TEST(TimingFormat, UhdSummaryReadsTheRightFields) {
    // Every byte the formatter ignores is set, so reading a wrong offset shows.
    kvt_tp7704_timing_info timing;
    std::memset(&timing, 0x7F, sizeof timing);
    timing.interlaced = 0;
    timing.h_active = 3840;
    timing.v_active = 2160;
    // The refresh rate is in hundredths of a hertz: 5994 reads as 59.94.
    timing.refresh = 5994;
    timing.color_format = 3;
    timing.bit_depth = 1;
    timing.color_range = 1;
    timing.hdr_type = 0x20;
    timing.port_type = 2;
    timing.hdcp = 2;
    timing.vrr_type = 1;
    const kvt_tp7704_timing_text text = format(timing);
    EXPECT_STREQ(text.summary, "3840x2160p59.94 YUV420 10bit Limit");
    EXPECT_STREQ(text.hdr, "HDR10+");
    EXPECT_STREQ(text.port, "HDMI21");
    EXPECT_STREQ(text.hdcp, "HDCP2.x");
    EXPECT_STREQ(text.vrr, "HDMI Forum VRR");

    // The record's wire layout: little-endian fields at their offsets.
    uint8_t bytes[48] = {};
    // The vertical size comes before the horizontal one here, while the text puts the width first.
    // Likewise byte 29 is the bit depth (4, "6bit") and byte 30 the colour format (1, "YUV422"),
    // the other way round from the summary.
    bytes[0] = 1;
    bytes[10] = 0x38;  // v_active 1080
    bytes[11] = 0x04;
    bytes[12] = 0x80;  // h_active 1920
    bytes[13] = 0x07;
    bytes[18] = 0x88;  // refresh 5000
    bytes[19] = 0x13;
    bytes[29] = 4;
    bytes[30] = 1;
    bytes[31] = 2;
    // The copy overwrites the first 48 bytes of the record, so none of the values set above remain
    // in them.
    std::memcpy(&timing, bytes, sizeof bytes);
    EXPECT_STREQ(format(timing).summary, "1920x1080i50 YUV422 6bit Full");
}

TEST(TimingFormat, RefreshAndResolutionTexts) {
    struct Case {
        uint16_t refresh;
        const char *text;
    };
    // Whole rates lose their decimals (6000 is "60", 65500 is "655"), all others keep exactly two:
    // 2350 stays "23.50" and 1 is padded to "0.01". 65535 is the largest value the field holds.
    const Case cases[] = {{5994, "59.94"}, {2350, "23.50"}, {11988, "119.88"}, {6000, "60"}, {0, "0"},
                          {2997, "29.97"}, {3000, "30"},    {65535, "655.35"}, {1, "0.01"},  {65500, "655"}};
    for (const Case &c : cases) {
        kvt_tp7704_timing_info timing{};
        timing.refresh = c.refresh;
        EXPECT_STREQ(format(timing).refresh, c.text) << c.refresh;
    }
    kvt_tp7704_timing_info timing{};
    timing.h_active = 65535;
    timing.v_active = 65535;
    // Only the top bit is set: any non-zero byte has to count as interlaced, not just 1.
    timing.interlaced = 0x80;
    const kvt_tp7704_timing_text text = format(timing);
    EXPECT_STREQ(text.resolution, "65535x65535");
    EXPECT_EQ(text.scan, 'i');
    EXPECT_STREQ(text.summary, "65535x65535i0 RGB 8bit Default");
}

// The refresh text has a point whatever decimal separator the host's locale sets; earlier versions'
// "%.2f" followed the locale, as the C library's own formatting of the same value shows.
TEST(TimingFormat, RefreshTextIgnoresTheHostsLocale) {
    // The object has a name so that it lives to the end of the test; the comparisons below have to
    // run while it exists.
    const kvt_test::GermanLocale german;
    if (german.name().empty()) GTEST_SKIP() << "no German locale on this host";
    char host_text[16];
    std::snprintf(host_text, sizeof host_text, "%.2f", 59.94);
    // This is the control: it shows that the comma is really in force. Without it, a locale that
    // had not taken effect would let the point checks below pass and prove nothing.
    EXPECT_STREQ(host_text, "59,94") << german.name();

    kvt_tp7704_timing_info timing{};
    timing.h_active = 3840;
    timing.v_active = 2160;
    timing.color_format = 3;
    timing.bit_depth = 1;
    timing.color_range = 1;
    const struct {
        uint16_t refresh;
        const char *text;
    } cases[] = {{5994, "59.94"}, {2350, "23.50"}, {65535, "655.35"}, {6000, "60"}};
    for (const auto &c : cases) {
        timing.refresh = c.refresh;
        const kvt_tp7704_timing_text text = format(timing);
        EXPECT_STREQ(text.refresh, c.text) << german.name();
        // The summary carries the refresh text as well, so it is checked separately for a stray
        // comma.
        EXPECT_EQ(std::string(text.summary), std::string("3840x2160p") + c.text + " YUV420 10bit Limit");
    }
}

// One value goes into six fields at once, and each row lists the name every field must give it.
// The tables differ in length: 4 is still a colour format and a bit depth but already unknown
// elsewhere, and 5 is past the end of all of them. Bit depths are not in numeric order, since 4
// means 6 bit and follows 16 bit.
TEST(TimingFormat, NameTablesAndTheirFallbacks) {
    struct Case {
        uint8_t value;
        const char *format, *depth, *range, *port, *hdcp, *vrr;
    };
    const Case cases[] = {
        {0, "RGB", "8bit", "Default", "DVI", "None", "None"},
        {1, "YUV422", "10bit", "Limit", "HDMI14/20", "HDCP1.x", "HDMI Forum VRR"},
        {2, "YUV444", "12bit", "Full", "HDMI21", "HDCP2.x", "Freesync"},
        {3, "YUV420", "16bit", "Unknown", "DRPX", "HDCP_OFF", "Adaptive Sync"},
        {4, "YUV400", "6bit", "Unknown", "Unknown", "Unknown", "Unknown"},
        {5, "Unknown", "Unknown", "Unknown", "Unknown", "Unknown", "Unknown"},
        {200, "Unknown", "Unknown", "Unknown", "Unknown", "Unknown", "Unknown"},
    };
    for (const Case &c : cases) {
        // Widened to int so that a failure prints the number; a uint8_t would be printed as a
        // character.
        SCOPED_TRACE(int{c.value});
        kvt_tp7704_timing_info timing{};
        timing.color_format = c.value;
        timing.bit_depth = c.value;
        timing.color_range = c.value;
        timing.port_type = c.value;
        timing.hdcp = c.value;
        timing.vrr_type = c.value;
        const kvt_tp7704_timing_text text = format(timing);
        EXPECT_STREQ(text.color_format, c.format);
        EXPECT_STREQ(text.bit_depth, c.depth);
        EXPECT_STREQ(text.color_range, c.range);
        EXPECT_STREQ(text.port, c.port);
        EXPECT_STREQ(text.hdcp, c.hdcp);
        EXPECT_STREQ(text.vrr, c.vrr);
        // The separate lookup function must agree with the name the formatter writes for the same
        // value.
        EXPECT_STREQ(kvt_tp7704_timing_color_range_name(c.value), c.range);
    }

    struct Hdr {
        uint8_t value;
        const char *name;
    };
    // The known values have gaps, and the gaps are unknown: 0x10 has no name although 0x11 is HLG,
    // and 0x02 none although 0x01 is HDR10. The match is on the whole byte, not on its upper half.
    const Hdr hdrs[] = {{0x00, "SDR"},
                        {0x01, "HDR10"},
                        {0x11, "HLG"},
                        {0x20, "HDR10+"},
                        {0x30, "Dolby Vision"},
                        {0x31, "Dolby Vision LL"},
                        {0x32, "Dolby Vision Std"},
                        {0x02, "Unknown HDR"},
                        {0x10, "Unknown HDR"},
                        {0xFF, "Unknown HDR"}};
    for (const Hdr &h : hdrs) {
        kvt_tp7704_timing_info timing{};
        timing.hdr_type = h.value;
        EXPECT_STREQ(format(timing).hdr, h.name) << int{h.value};
    }
}

TEST(TimingFormat, RefusesMissingRecords) {
    kvt_tp7704_timing_info timing{};
    kvt_tp7704_timing_text text;
    std::memset(&text, 0xCC, sizeof text);
    EXPECT_EQ(kvt_tp7704_format_timing(nullptr, &text), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_tp7704_format_timing(&timing, nullptr), KVT_ERR_INVALID_PARAM);
    // The refused call with a missing timing left the output as it was. The cast is needed because
    // a signed char holding 0xCC compares as a negative number.
    EXPECT_EQ(static_cast<uint8_t>(text.resolution[0]), 0xCC);
}

TEST(EdidModes, MapBetweenUserAndChipModes) {
    struct Case {
        int32_t ui;
        int32_t chip;
        const char *ui_name;
    };
    // Every mode outside 0 to 2, negative ones included, becomes chip mode 4, the same as Auto,
    // though its name is still "Unknown".
    const Case cases[] = {{0, 4, "Auto"},    {1, 1, "Bypass"},   {2, 0, "Pre-saved"},
                          {3, 4, "Unknown"}, {-1, 4, "Unknown"}, {INT32_MIN, 4, "Unknown"}};
    for (const Case &c : cases) {
        EXPECT_EQ(kvt_tp7704_edid_mode_ui_to_rtice(c.ui), c.chip) << c.ui;
        EXPECT_STREQ(kvt_tp7704_edid_mode_ui_name(c.ui), c.ui_name) << c.ui;
    }
    // Only the three real user modes survive the round trip; 3, for instance, goes to chip mode 4
    // and comes back as 0.
    for (int32_t ui = 0; ui <= 2; ++ui) {
        EXPECT_EQ(kvt_tp7704_edid_mode_rtice_to_ui(kvt_tp7704_edid_mode_ui_to_rtice(ui)), ui);
    }
    struct Back {
        int32_t chip;
        int32_t ui;
        const char *name;
    };
    // The way back is many to one: apart from chip modes 0 and 1, every mode here reads as user
    // mode 0. So chip mode 2 becomes 0 and would be sent again as 4, not 2.
    const Back backs[] = {{0, 2, "Default"}, {1, 1, "Follow TX"}, {2, 0, "Follow USB"}, {3, 0, "Undefined"},
                          {4, 0, "Mixed"},   {5, 0, "Unknown"},   {-1, 0, "Unknown"}};
    for (const Back &b : backs) {
        EXPECT_EQ(kvt_tp7704_edid_mode_rtice_to_ui(b.chip), b.ui) << b.chip;
        // The name lookup compares as unsigned: -1 is a very large mode.
        EXPECT_STREQ(kvt_tp7704_edid_mode_name(static_cast<uint32_t>(b.chip)), b.name) << b.chip;
    }
}

// The same number means different things when set, when read and in the configuration. The read
// names are the set names moved down by one: LIMIT is 1 when set but 0 when read, because AUTO
// exists only for setting. A value from one direction must not be named with the other's function.
TEST(ColourRanges, NamesDependOnTheDirection) {
    struct Case {
        uint8_t value;
        const char *set, *get, *config;
    };
    const Case cases[] = {
        {0, "AUTO", "LIMIT", "Bypass"},         {1, "LIMIT", "FULL", "Limited"},
        {2, "FULL", "EXPAND", "Full"},          {3, "EXPAND", "SHRINK", "Unknown"},
        {4, "SHRINK", "Unknown", "Unknown"},    {5, "Unknown", "Unknown", "Unknown"},
        {255, "Unknown", "Unknown", "Unknown"},
    };
    for (const Case &c : cases) {
        EXPECT_STREQ(kvt_tp7704_color_range_set_name(c.value), c.set);
        EXPECT_STREQ(kvt_tp7704_color_range_get_name(c.value), c.get);
        EXPECT_STREQ(kvt_tp7704_config_cr_name(c.value), c.config);
    }
}

TEST(ConfigRecord, ParsesAndBuildsTwoBytes) {
    // Only the first two of the 27 bytes matter; the rest hold 0xEE, and a length of 2 is accepted
    // just as well.
    std::vector<uint8_t> data(27, 0xEE);
    data[0] = 0x12;
    data[1] = 0x34;
    kvt_tp7704_config_record config{};
    ASSERT_EQ(kvt_tp7704_parse_config_data(data.data(), 27, &config), KVT_OK);
    EXPECT_EQ(config.byte0, 0x12);
    EXPECT_EQ(config.byte1, 0x34);
    ASSERT_EQ(kvt_tp7704_parse_config_data(data.data(), 2, &config), KVT_OK);

    kvt_tp7704_config_record untouched{0xAB, 0xCD};
    EXPECT_EQ(kvt_tp7704_parse_config_data(data.data(), 1, &untouched), KVT_ERR_INVALID_PARAM);
    // The length is signed. Compared as unsigned, -2 would be a huge length and pass the minimum
    // of 2.
    EXPECT_EQ(kvt_tp7704_parse_config_data(data.data(), -2, &untouched), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_tp7704_parse_config_data(nullptr, 2, &untouched), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_tp7704_parse_config_data(data.data(), 2, nullptr), KVT_ERR_INVALID_PARAM);
    // None of the refused calls may have written to the record, not even the one that had a
    // readable first byte.
    EXPECT_EQ(untouched.byte0, 0xAB);
    EXPECT_EQ(untouched.byte1, 0xCD);

    // The third byte is a guard: the builder writes two bytes and reports 2, and the guard must
    // keep its 0xCC.
    uint8_t out[3] = {0xCC, 0xCC, 0xCC};
    int32_t length = 0;
    ASSERT_EQ(kvt_tp7704_build_config_data(&config, out, &length), KVT_OK);
    EXPECT_EQ(length, 2);
    EXPECT_EQ(out[0], 0x12);
    EXPECT_EQ(out[1], 0x34);
    EXPECT_EQ(out[2], 0xCC);
    EXPECT_EQ(kvt_tp7704_build_config_data(nullptr, out, &length), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_tp7704_build_config_data(&config, nullptr, &length), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_tp7704_build_config_data(&config, out, nullptr), KVT_ERR_INVALID_PARAM);
}

TEST(VersionText, FormatsThreeOrFourPartsAndCutsToTheBuffer) {
    struct Case {
        kvt_tp7704_version_record version;
        const char *text;
    };
    const Case cases[] = {
        {{{1, 2, 3, 0}}, "V1.2.3"},
        {{{1, 0, 0, 0}}, "V1.0.0"},
        {{{2, 1, 0, 7}}, "V2.1.0.7"},
        {{{255, 255, 255, 255}}, "V255.255.255.255"},
    };
    for (const Case &c : cases) {
        // 17 bytes just hold the widest text: "V", twelve digits and three points make 16
        // characters, plus the terminator.
        char buf[17];
        EXPECT_EQ(kvt_tp7704_format_version(&c.version, buf, sizeof buf), static_cast<int32_t>(std::strlen(c.text)));
        EXPECT_STREQ(buf, c.text);
    }
    const kvt_tp7704_version_record widest{{255, 255, 255, 255}};
    // The buffer is larger than the size of 10 passed below, so that a write past the stated size
    // can be seen at buf[10].
    char buf[12];
    std::memset(buf, 'x', sizeof buf);
    // The result is the full length of 16, not the 9 characters that fitted beside the terminator.
    // A caller sees that the text was cut when the result is not less than the buffer size.
    EXPECT_EQ(kvt_tp7704_format_version(&widest, buf, 10), 16);
    EXPECT_STREQ(buf, "V255.255.");
    EXPECT_EQ(buf[10], 'x');

    EXPECT_EQ(kvt_tp7704_format_version(nullptr, buf, 10), 0);
    EXPECT_EQ(kvt_tp7704_format_version(&widest, nullptr, 10), 0);
    std::memset(buf, 'x', sizeof buf);
    // With a size of 0 there is no room even for a terminator, so nothing is written and the
    // result is 0, not the full length.
    EXPECT_EQ(kvt_tp7704_format_version(&widest, buf, 0), 0);
    EXPECT_EQ(buf[0], 'x');
}

}  // namespace
