// The host's output handler: every line the library writes reaches it whole with its stream, and
// nothing reaches the standard streams while it is set; without it the streams get the same text.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/diag.h"
#include "kvt_comm.h"
#include "support/capture.h"

namespace {

using Lines = std::vector<std::pair<int32_t, std::string>>;

void keep_line(int32_t stream, const char *text, void *user_data) {
    static_cast<Lines *>(user_data)->emplace_back(stream, text);
}

// One of each kind of line the library writes, and the long line that leaves the stack buffer.
void write_every_kind(const std::string &long_text) {
    kvt_log(KVT_LOG_WARN, "APP", "x=%d", 5);
    kvt_log(KVT_LOG_VERBOSE, "APP", "filtered out at the initial level");
    kvt::diag_out("[RTICE] trace %s\n", "line");
    kvt::diag_write(stderr, "Send failed: %s\n", "LIBUSB_ERROR_PIPE");
    kvt::diag_write(stdout, "%s\n", long_text.c_str());
}

class OutputHandler : public testing::Test {
protected:
    void TearDown() override { kvt_set_output_handler(nullptr, nullptr); }
    const std::string long_text_ = std::string(3000, 'L') + "end";
};

TEST_F(OutputHandler, TakesEveryLineWholeAndLeavesTheStreamsEmpty) {
    Lines lines;
    kvt_set_output_handler(keep_line, &lines);
    std::string err;
    const std::string out =
        kvt_test::capture_stdout([&] { err = kvt_test::capture_stderr([&] { write_every_kind(long_text_); }); });
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "");
    const Lines expected = {
        {KVT_OUTPUT_STDOUT, "[W/APP] x=5\n"},
        {KVT_OUTPUT_STDOUT, "[RTICE] trace line\n"},
        {KVT_OUTPUT_STDERR, "Send failed: LIBUSB_ERROR_PIPE\n"},
        {KVT_OUTPUT_STDOUT, long_text_ + "\n"},
    };
    EXPECT_EQ(lines, expected);
}

TEST_F(OutputHandler, WithoutItTheStreamsGetTheSameText) {
    Lines lines;
    kvt_set_output_handler(keep_line, &lines);
    kvt_set_output_handler(nullptr, &lines);  // null restores the default, whatever user_data is
    std::string err;
    const std::string out =
        kvt_test::capture_stdout([&] { err = kvt_test::capture_stderr([&] { write_every_kind(long_text_); }); });
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(out, "[W/APP] x=5\n[RTICE] trace line\n" + long_text_ + "\n");
    EXPECT_EQ(err, "Send failed: LIBUSB_ERROR_PIPE\n");
}

TEST_F(OutputHandler, ALongTagAndMessageStayWhole) {
    Lines lines;
    kvt_set_output_handler(keep_line, &lines);
    const std::string tag(600, 't');
    kvt_log(KVT_LOG_ERROR, tag.c_str(), "%s|%s", long_text_.c_str(), long_text_.c_str());
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_EQ(lines[0].second, "[E/" + tag + "] " + long_text_ + "|" + long_text_ + "\n");
}

TEST(StatusTexts, NamesAndSentencesFromTheOneList) {
    struct Case {
        kvt_status status;
        const char *name;
    };
    const Case cases[] = {
        {0, "KVT_OK"},
        {-3, "KVT_ERR_NOT_FOUND"},
        {-8, "KVT_ERR_NOT_READY"},
        {-102, "KVT_ERR_USB_CLAIM"},
        {-300, "KVT_ERR_CHIP_SDK"},
        {-9, "Unknown"},
        {1, "Unknown"},
        {-301, "Unknown"},
    };
    for (const Case &c : cases) EXPECT_STREQ(kvt_status_name(c.status), c.name) << c.status;
    EXPECT_STREQ(kvt_status_text(-3), "No attached product has that serial number.");
    EXPECT_STREQ(kvt_status_text(-9), "Unknown");
    // Every code of the list has its own value, its own name and a sentence.
    std::vector<kvt_status> values;
#define KVT_TEST_STATUS_ENTRY(name, value, text) \
    values.push_back(value);                     \
    EXPECT_STREQ(kvt_status_name(name), #name);  \
    EXPECT_EQ(std::string(kvt_status_text(name)).back(), '.') << #name;
    KVT_STATUS_LIST(KVT_TEST_STATUS_ENTRY)
#undef KVT_TEST_STATUS_ENTRY
    std::sort(values.begin(), values.end());
    EXPECT_EQ(std::adjacent_find(values.begin(), values.end()), values.end());
}

}  // namespace
