// The parts of kvtctl that need no device: the command line, the report writers, status names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli.h"
#include "failure.h"
#include "report.h"

namespace kvtctl {
namespace {

// Checks the helpers that turn values into text and typed words into a command, comparing exact
// strings so that a change in escaping, spacing or wording fails a test. The escaping and width
// tests loop over tables of byte strings, while the report tests build a Node tree and render it
// through the JSON and text writers. The command-line and status tests also follow the failure
// path, where a thrown Failure carries the exit status and the message. No state is shared, since
// sample_report builds a new tree on each call.
TEST(JsonString, EscapesWhatJsonRequiresAndKeepsValidUtf8) {
    struct Case {
        std::string bytes;
        std::string json;
    };
    const std::vector<Case> cases = {
        {"plain", "\"plain\""},
        {"say \"hi\"\\", "\"say \\\"hi\\\"\\\\\""},
        {"a\nb\tc\rd\be\f", "\"a\\nb\\tc\\rd\\be\\f\""},
        {std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\\u007f\""},
        {std::string("nul\0end", 7), "\"nul\\u0000end\""},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xa5", "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xa5\""},
        {"latin1 \xe9!", "\"latin1 \\ufffd!\""},        // a lone lead byte
        {"\xc0\xaf", "\"\\ufffd\\ufffd\""},             // overlong '/'
        {"\xed\xa0\x80", "\"\\ufffd\\ufffd\\ufffd\""},  // a surrogate
        {"cut \xe2\x82", "\"cut \\ufffd\\ufffd\""},     // truncated at the end
    };
    for (const Case &c : cases) EXPECT_EQ(json_string(c.bytes), c.json) << c.json;
}

TEST(DisplayText, EscapesWhatCouldDriveATerminalAndKeepsTheRest) {
    struct Case {
        std::string bytes;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"Stage left", "Stage left"},
        {"caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac", "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac"},
        {"a\x1b[2Jb", "a\\x1B[2Jb"},
        {"tab\tnl\n\x7f", "tab\\x09nl\\x0A\\x7F"},
        {"csi \xc2\x9b", "csi \\u009B"},    // C1 control in UTF-8
        {"latin1 \xe9!", "latin1 \\xE9!"},  // not UTF-8
        {"cut \xe6\x97", "cut \\xE6\\x97"},
    };
    for (const Case &c : cases) EXPECT_EQ(display_text(c.bytes), c.shown) << c.shown;
}

TEST(DisplayWidth, CountsTerminalColumns) {
    struct Case {
        std::string text;
        std::size_t width;
    };
    // The width is neither the byte count nor the code point count. "cafe" with the combining
    // accent is 6 bytes and 5 code points but 4 columns, and the three ideographs are 9 bytes but
    // 6 columns.
    const std::vector<Case> cases = {
        {"", 0},
        {"Studio", 6},
        {"caf\xc3\xa9", 4},                           // precomposed e acute
        {"cafe\xcc\x81", 4},                          // e and a combining acute accent
        {"\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", 6},  // three CJK ideographs
        {"\xef\xbc\xa1", 2},                          // fullwidth A
        {"\xea\xb0\x80", 2},                          // a Hangul syllable
        {"\xe9x", 2},                                 // an invalid byte counts one
    };
    for (const Case &c : cases) EXPECT_EQ(display_width(c.text), c.width) << c.text;
}

Node sample_report() {
    Node report = Node::object();
    report.add("serial_number", Node::text("KVT-1"));
    report.add("controllable", Node::boolean(true));
    // The second argument is the number of decimals, which is why both writers print -6.0 and not
    // -6.
    report.add("volume_db", Node::real(-6.0, 1));
    report.add("gain", Node::integer(-12));
    report.add("missing", Node::null_value());
    // add returns a reference to the child now inside the report, so the array is filled in place.
    // It is filled completely before the next add on the report, so nothing here depends on the
    // reference surviving later additions.
    Node &mixer = report.add("mixer_on", Node::array());
    mixer.push(Node::boolean(true));
    mixer.push(Node::boolean(false));
    Node &timing = report.add("timing", Node::object());
    timing.add("summary", Node::text("3840x2160p59.94"));
    return report;
}

TEST(Report, JsonAndTextCarryTheSameValues) {
    std::string json;
    sample_report().write_json(json);
    EXPECT_EQ(json,
              "{\"serial_number\":\"KVT-1\",\"controllable\":true,\"volume_db\":-6.0,\"gain\":-12,"
              "\"missing\":null,\"mixer_on\":[true,false],\"timing\":{\"summary\":\"3840x2160p59.94\"}}");
    std::string text;
    sample_report().write_text(text);
    // Values line up behind the longest key of their own level: "serial number:" is 14 characters,
    // so values start in column 16. The nested "summary" is indented and aligned by itself.
    // Underscores in keys turn into spaces here, while the JSON keeps them.
    EXPECT_EQ(text,
              "serial number: KVT-1\n"
              "controllable:  yes\n"
              "volume db:     -6.0\n"
              "gain:          -12\n"
              "missing:       -\n"
              "mixer on:      yes, no\n"
              "timing:\n"
              "  summary: 3840x2160p59.94\n");
}

TEST(Report, ArraysOfObjectsPrintAsATable) {
    Node report = Node::object();
    Node &rows = report.add("products", Node::array());
    Node &first = rows.push(Node::object());
    first.add("model", Node::text("TP7704-4K"));
    first.add("serial_number", Node::text("A1"));
    Node &second = rows.push(Node::object());
    second.add("model", Node::text("RIM05"));
    second.add("serial_number", Node::text("LONGSERIAL"));
    std::string text;
    report.write_text(text);
    // A column is as wide as its widest cell or heading, plus two spaces: "TP7704-4K" has 9
    // characters, so "MODEL" is padded to 9. The last column gets no padding, so the row with "A1"
    // ends right after it.
    EXPECT_EQ(text,
              "products:\n"
              "  MODEL      SERIAL NUMBER\n"
              "  TP7704-4K  A1\n"
              "  RIM05      LONGSERIAL\n");
    Node empty = Node::object();
    empty.add("products", Node::array());
    text.clear();
    empty.write_text(text);
    EXPECT_EQ(text, "products: none\n");
}

TEST(CommandLine, SplitsSwitchesOptionsAndArguments) {
    // "--slot" consumes the following word, so "3" must not turn up among the words, while
    // "--name" takes what follows its equals sign. Options may stand between the words without
    // changing their order.
    const CommandLine line =
        parse_command_line({"edid", "--json", "SN1", "import", "--slot", "3", "--name=Studio A", "file.bin", "-v"});
    EXPECT_EQ(line.command, "edid");
    EXPECT_EQ(line.words, (std::vector<std::string>{"SN1", "import", "file.bin"}));
    EXPECT_EQ(line.options.at("slot"), "3");
    EXPECT_EQ(line.options.at("name"), "Studio A");
    EXPECT_TRUE(line.json);
    EXPECT_TRUE(line.verbose);
    EXPECT_FALSE(line.yes);

    // Negative numbers are values, and "--" ends the options.
    const CommandLine values = parse_command_line({"codec", "SN", "set", "headphone", "-6.5", "--", "--json"});
    // The "--" itself is dropped, and the "--json" after it is an ordinary word that leaves the
    // switch off.
    EXPECT_EQ(values.words, (std::vector<std::string>{"SN", "set", "headphone", "-6.5", "--json"}));
    EXPECT_FALSE(values.json);
}

TEST(CommandLine, RefusesUnknownOrIncompleteOptions) {
    // In order: an unknown long option, an unknown short one, an option whose value is missing at
    // the end, and an option given twice, which is refused instead of letting the last value win.
    const std::vector<std::vector<std::string>> bad = {
        {"list", "--colour"},
        {"list", "-x"},
        {"edid", "SN", "import", "f", "--slot"},
        {"edid", "--slot", "1", "--slot", "2"},
    };
    for (const auto &args : bad) {
        try {
            parse_command_line(args);
            // Reached only if the parser returned normally. The failure is recorded without
            // leaving the loop, so the remaining lines are still tried.
            ADD_FAILURE() << "accepted " << args.back();
        } catch (const Failure &failure) {
            EXPECT_EQ(failure.exit_status, exit_usage);
            EXPECT_FALSE(failure.message.empty());
        }
    }
}

TEST(StatusName, NamesEveryCodeAndNumbersTheRest) {
    EXPECT_EQ(status_name(KVT_ERR_NOT_FOUND), "KVT_ERR_NOT_FOUND");
    EXPECT_EQ(status_name(KVT_ERR_CHIP_SDK), "KVT_ERR_CHIP_SDK");
    EXPECT_EQ(status_name(KVT_ERR_USB_CLAIM), "KVT_ERR_USB_CLAIM");
    EXPECT_EQ(status_name(-42), "status -42");
    try {
        check(KVT_ERR_TIMEOUT, "cannot read the codec state of A1");
        ADD_FAILURE() << "check passed a failure";
    } catch (const Failure &failure) {
        EXPECT_EQ(failure.exit_status, exit_failed);
        // rfind with position 0 can match only at the start, so this is a prefix check. Text after
        // the status name, such as a hint, may change freely.
        EXPECT_EQ(failure.message.rfind("cannot read the codec state of A1: KVT_ERR_TIMEOUT", 0), 0u)
            << failure.message;
    }
    EXPECT_NO_THROW(check(KVT_OK, "fine"));
}

}  // namespace
}  // namespace kvtctl
