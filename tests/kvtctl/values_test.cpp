// What users type: numbers, levels, switches, names and byte lists, accepted or refused.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "failure.h"
#include "values.h"

namespace kvtctl {
namespace {

// The message of the usage error that body raises, or "" when it raises none.
std::string refusal(const std::function<void()> &body) {
    try {
        // Only Failure is caught. Any other exception type passes through to the test framework
        // and fails the calling test, so it cannot be mistaken for a refusal.
        body();
    } catch (const Failure &failure) {
        // This has to be EXPECT: the ASSERT macros return without a value, which does not compile
        // in a function that returns a string.
        EXPECT_EQ(failure.exit_status, exit_usage) << failure.message;
        return failure.message;
    }
    // Callers test for a refusal by comparing with "", so a Failure with an empty message would
    // count as accepted and fail them too.
    return "";
}

TEST(ParseInteger, AcceptsDecimalWithinTheRange) {
    EXPECT_EQ(parse_integer("0", 0, 5, "slot"), 0);
    EXPECT_EQ(parse_integer("5", 0, 5, "slot"), 5);
    EXPECT_EQ(parse_integer("-72", -72, 30, "gain"), -72);
    EXPECT_EQ(parse_integer("+30", -72, 30, "gain"), 30);
    // The range is 0 to 5, so "6" and "-1" miss it by one. The long number overflows a 64-bit
    // integer and must not wrap into the range. " 1" is listed because strtol would skip the
    // space, and "0x1" because hexadecimal is not accepted here, unlike in the flag and byte
    // parsers.
    for (const char *bad : {"", "6", "-1", "1.5", "3x", "0x", "x1", " 1", "0x1", "99999999999999999999999"}) {
        EXPECT_NE(refusal([&] { parse_integer(bad, 0, 5, "slot"); }), "") << bad;
    }
    EXPECT_EQ(refusal([] { parse_integer("9", 0, 5, "--slot"); }),
              "--slot must be a whole number from 0 to 5, not '9'");
}

TEST(ParseDecibels, AcceptsLevelsWithOrWithoutTheUnit) {
    EXPECT_DOUBLE_EQ(parse_decibels("-6", -370.5, 12.0, "v"), -6.0);
    EXPECT_DOUBLE_EQ(parse_decibels("-6.5dB", -370.5, 12.0, "v"), -6.5);
    EXPECT_DOUBLE_EQ(parse_decibels("+12DB", -370.5, 12.0, "v"), 12.0);
    // Both limits are inclusive: -370.5 and 12.0 are accepted, while -371 and 12.1 are refused
    // below. The unit may be in either case but must touch the number, so "-6 dB" is refused.
    EXPECT_DOUBLE_EQ(parse_decibels("-370.5", -370.5, 12.0, "v"), -370.5);
    EXPECT_DOUBLE_EQ(parse_decibels(".5", -370.5, 12.0, "v"), 0.5);
    EXPECT_DOUBLE_EQ(parse_decibels("-6.", -370.5, 12.0, "v"), -6.0);
    // Only decimal numbers: strtod would also read exponents and hexadecimal floats (0x1p3 is 8).
    for (const char *bad : {"", "dB", "12.1", "-371", "loud", "nan", "inf", "-6 dB", "1e999", "1e1", "0x1p3", "-0x8",
                            ".", "-", "1.2.3", " 6"}) {
        EXPECT_NE(refusal([&] { parse_decibels(bad, -370.5, 12.0, "headphone volume"); }), "") << bad;
    }
}

TEST(ParseSwitch, KnowsTheUsualWords) {
    for (const char *on : {"on", "ON", "yes", "true", "1"}) EXPECT_TRUE(parse_switch(on, "mute")) << on;
    for (const char *off : {"off", "No", "false", "0"}) EXPECT_FALSE(parse_switch(off, "mute")) << off;
    EXPECT_EQ(refusal([] { parse_switch("maybe", "line-mute"); }), "line-mute must be on or off, not 'maybe'");
}

TEST(SplitSetting, NeedsAKeyAndAnEqualsSign) {
    EXPECT_EQ(split_setting("headphone=-6"), (std::pair<std::string, std::string>{"headphone", "-6"}));
    // The split is at the first equals sign, so a value may contain more of them. An empty value
    // is allowed, but an empty key is not.
    EXPECT_EQ(split_setting("name=a=b"), (std::pair<std::string, std::string>{"name", "a=b"}));
    EXPECT_EQ(split_setting("mute="), (std::pair<std::string, std::string>{"mute", ""}));
    EXPECT_NE(refusal([] { split_setting("headphone"); }), "");
    EXPECT_NE(refusal([] { split_setting("=5"); }), "");
}

const std::vector<std::string> modes = {"Auto", "Bypass", "Pre-saved"};
// The index is not checked here, so the parser may ask only for 0 up to the count it was given,
// which must not exceed the size of the list.
std::string mode_name(int i) { return modes[static_cast<std::size_t>(i)]; }

TEST(ParseNamed, MatchesNamesLooselyOrTheIndex) {
    EXPECT_EQ(parse_named("auto", 3, mode_name, "edid-mode"), 0);
    EXPECT_EQ(parse_named("PRE-SAVED", 3, mode_name, "edid-mode"), 2);
    // Case is ignored and an underscore matches the hyphen of "Pre-saved". A number is taken as an
    // index, so with a count of 3 the last valid one is 2.
    EXPECT_EQ(parse_named("pre_saved", 3, mode_name, "edid-mode"), 2);
    EXPECT_EQ(parse_named("1", 3, mode_name, "edid-mode"), 1);
    EXPECT_NE(refusal([] { parse_named("3", 3, mode_name, "edid-mode"); }), "");
    EXPECT_EQ(refusal([] { parse_named("mixed", 3, mode_name, "edid-mode"); }),
              "edid-mode must be one of Auto, Bypass, Pre-saved (or 0 to 2), not 'mixed'");
}

const std::vector<std::string> sources = {"ADC", "I2S IN", "SPDIF", "UAC"};
std::string source_name(int i) { return sources[static_cast<std::size_t>(i)]; }

TEST(ParseFlagSet, JoinsNamedBitsOrTakesTheNumber) {
    struct Case {
        const char *text;
        unsigned flags;
    };
    // The name at position i stands for bit i: "adc,spdif" is bits 0 and 2, 0x1 | 0x4 = 0x5.
    // Repeats are joined, not added, so "UAC,ADC,ADC" gives 0x9 and not 0xA. A plain number may
    // set bits that have no name, as 0x30 does with only four names.
    for (const Case &c : {Case{"ADC", 0x1}, Case{"adc,spdif", 0x5}, Case{"i2s-in, uac", 0xA}, Case{"none", 0},
                          Case{"UAC,ADC,ADC", 0x9}, Case{"0x30", 0x30}, Case{"65535", 0xFFFF}}) {
        EXPECT_EQ(parse_flag_set(c.text, 4, source_name, 0xFFFF, "i2s-mixer"), c.flags) << c.text;
    }
    // An empty item is refused wherever it stands, and 65536 is the first number above the 0xFFFF
    // limit.
    for (const char *bad : {"", "adc,", "adc,,uac", "hdmi", "65536"}) {
        EXPECT_NE(refusal([&] { parse_flag_set(bad, 4, source_name, 0xFFFF, "i2s-mixer"); }), "") << bad;
    }
    EXPECT_EQ(refusal([] { parse_flag_set("adc,hdmi", 4, source_name, 0xFFFF, "i2s-mixer"); }),
              "i2s-mixer is a comma-separated list of ADC, I2S-IN, SPDIF, UAC (or none, or a number), not 'adc,hdmi'");
}

TEST(ParseBytes, CountsAndRangesAreChecked) {
    EXPECT_EQ(parse_bytes({"5", "0x02", "255"}, 1, 27, "config"), (std::vector<unsigned char>{5, 2, 255}));
    EXPECT_NE(refusal([] { parse_bytes({}, 1, 27, "config"); }), "");
    // The limits 1 and 27 apply to how many bytes are given, not to their values, so 28 valid
    // zeros are one too many. Each value has its own range of 0 to 255.
    EXPECT_NE(refusal([] { parse_bytes(std::vector<std::string>(28, "0"), 1, 27, "config"); }), "");
    EXPECT_NE(refusal([] { parse_bytes({"256"}, 1, 27, "config"); }), "");
    EXPECT_NE(refusal([] { parse_bytes({"-1"}, 1, 27, "config"); }), "");
}

}  // namespace
}  // namespace kvtctl
