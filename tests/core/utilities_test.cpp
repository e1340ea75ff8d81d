/*
 * Exercises the exported utility functions through the public header: log filtering and line
 * format, bounded and duplicated strings, the library's heap, checksums, version, clock and sleep.
 * The log level outlives a single test, so the log tests share a fixture that resets it, and the
 * one test outside it that changes the level puts it back itself. Log text is checked by capturing
 * standard output around the calls, and memory the library hands out goes back through kvt_free.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>

#include "kvt_comm.h"
#include "support/capture.h"

using kvt_test::capture_stdout;

namespace {

// Every test starts and ends at the library's initial level.
class LogTest : public testing::Test {
protected:
    void SetUp() override { kvt_set_log_level(KVT_LOG_INFO); }
    void TearDown() override { kvt_set_log_level(KVT_LOG_INFO); }
};

TEST_F(LogTest, InitialLevelFiltersDebugAndVerbose) {
    EXPECT_EQ(kvt_get_log_level(), KVT_LOG_INFO);
    const std::string out = capture_stdout([] {
        // A line passes when its level is at most the current one, 3 here, so 4 and 5 are dropped;
        // 0 and the negatives pass without a letter.
        for (int level = -2; level <= 5; ++level) kvt_log(level, nullptr, "level %d", level);
    });
    EXPECT_EQ(out,
              "[/KVT] level -2\n[/KVT] level -1\n[/KVT] level 0\n"
              "[E/KVT] level 1\n[W/KVT] level 2\n[I/KVT] level 3\n");
}

TEST_F(LogTest, LineFormatWithTagsAndArguments) {
    const std::string out = capture_stdout([] {
        // A null tag becomes KVT, while an empty one stays empty.
        kvt_log(1, nullptr, "x=%d", 5);
        kvt_log(0, "APP", "hi");
        kvt_log(2, "", "empty tag");
        kvt_log(3, "NET", "%s:%u %.2f", "host", 80u, 1.5);
    });
    EXPECT_EQ(out, "[E/KVT] x=5\n[/APP] hi\n[W/] empty tag\n[I/NET] host:80 1.50\n");
}

TEST_F(LogTest, LevelZeroAndNineAndNullFormat) {
    kvt_set_log_level(0);
    EXPECT_EQ(kvt_get_log_level(), 0);
    std::string out = capture_stdout([] {
        kvt_log(1, nullptr, "error hidden");
        kvt_log(0, nullptr, "zero");
        kvt_log(-7, "T", "negative");
    });
    EXPECT_EQ(out, "[/KVT] zero\n[/T] negative\n");

    // Level 7 is below 9 and passes, but it has no letter of its own. The null format writes
    // nothing although its level 1 would pass.
    kvt_set_log_level(9);
    out = capture_stdout([] {
        kvt_log(7, nullptr, "seven");
        kvt_log(5, nullptr, "verbose");
        kvt_log(10, nullptr, "hidden");
        kvt_log(1, "X", nullptr);
    });
    EXPECT_EQ(out, "[/KVT] seven\n[V/KVT] verbose\n");
}

TEST(Strings, BoundedCopy) {
    char buf[8];
    std::memset(buf, 'z', sizeof buf);
    // The size counts the terminator, so 4 keeps three characters.
    EXPECT_EQ(kvt_strncpy(buf, "abcdef", 4), buf);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(buf[4], 'z');  // nothing beyond size is touched

    std::memset(buf, 'z', sizeof buf);
    kvt_strncpy(buf, "ab", 6);
    const char expected[] = {'a', 'b', 0, 0, 0, 0, 'z', 'z'};
    EXPECT_EQ(std::memcmp(buf, expected, sizeof buf), 0);  // rest of size - 1 bytes zeroed

    std::memset(buf, 'z', sizeof buf);
    kvt_strncpy(buf, "abc", 1);
    EXPECT_EQ(buf[0], '\0');
    EXPECT_EQ(buf[1], 'z');

    std::memset(buf, 'z', sizeof buf);
    // A zero size or a null source leaves the destination as it was and still returns it; the one
    // check of buf[0] covers both calls.
    EXPECT_EQ(kvt_strncpy(buf, "abc", 0), buf);
    EXPECT_EQ(kvt_strncpy(buf, nullptr, 8), buf);
    EXPECT_EQ(buf[0], 'z');
    EXPECT_EQ(kvt_strncpy(nullptr, "abc", 8), nullptr);
}

TEST(Strings, Duplicate) {
    EXPECT_EQ(kvt_strdup(nullptr), nullptr);
    char *empty = kvt_strdup("");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty[0], '\0');
    kvt_free(empty);
    const char source[] = "capture";
    char *copy = kvt_strdup(source);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, source);
    EXPECT_STREQ(copy, source);
    kvt_free(copy);
}

TEST(Memory, AllocationsShareTheLibraryHeap) {
    auto *zeroed = static_cast<unsigned char *>(kvt_calloc(16, 4));
    ASSERT_NE(zeroed, nullptr);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(zeroed[i], 0);
    // The mark in the last of the 64 bytes shows that growing keeps the old content to its end.
    // After the call only grown may be used, since the block may have moved.
    zeroed[63] = 0x5A;
    auto *grown = static_cast<unsigned char *>(kvt_realloc(zeroed, 4096));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(grown[63], 0x5A);
    kvt_free(grown);
    void *fresh = kvt_realloc(nullptr, 10);  // a null pointer allocates
    EXPECT_NE(fresh, nullptr);
    kvt_free(fresh);
    kvt_free(kvt_malloc(1));
    kvt_free(nullptr);
}

TEST(Checksums, PublishedCheckValues) {
    const auto *digits = reinterpret_cast<const uint8_t *>("123456789");
    EXPECT_EQ(kvt_crc16(digits, 9, 0xFFFF), 0x29B1);  // CRC-16/IBM-3740
    EXPECT_EQ(kvt_crc16(digits, 9, 0x0000), 0x31C3);  // CRC-16/XMODEM
    EXPECT_EQ(kvt_crc32(digits, 9, 0xFFFFFFFFu), 0xCBF43926u);
    // Chaining: the second call continues from the complement of the first result.
    const uint32_t first = kvt_crc32(digits, 4, 0xFFFFFFFFu);
    EXPECT_EQ(kvt_crc32(digits + 4, 5, ~first), 0xCBF43926u);
    // No bytes, or a negative length, leaves the start value unchanged; the 32-bit function still
    // complements it, so 0 gives 0xFFFFFFFF.
    EXPECT_EQ(kvt_crc16(digits, 0, 0x1234), 0x1234);
    EXPECT_EQ(kvt_crc16(digits, -3, 0xBEEF), 0xBEEF);
    EXPECT_EQ(kvt_crc32(digits, 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(kvt_crc32(digits, -1, 0x12345678u), ~0x12345678u);
}

TEST(Version, TextAndNumbers) {
    EXPECT_STREQ(kvt_comm_get_version_string(), "1.0.0");
    // Compares addresses, not text: repeated calls return the same string.
    EXPECT_EQ(kvt_comm_get_version_string(), kvt_comm_get_version_string());
    int32_t major = -1, minor = -1, patch = -1;
    kvt_comm_get_version(&major, &minor, &patch);
    EXPECT_EQ(major, 1);
    EXPECT_EQ(minor, 0);
    EXPECT_EQ(patch, 0);
    int32_t only_major = -1;
    kvt_comm_get_version(&only_major, nullptr, nullptr);
    EXPECT_EQ(only_major, 1);
    kvt_comm_get_version(nullptr, nullptr, nullptr);
}

TEST(Clock, MillisecondsSince1601MatchTheCalendarClock) {
    // From 1601 to 1970 there are 369 years with 89 leap days, which is 134774 days of 86400
    // seconds.
    constexpr int64_t ms_from_1601_to_1970 = 11644473600000LL;
    // The platform's clocks may differ by a tick of the coarser one (time() in seconds lags the
    // precise clock; Windows' system-time reading moves in steps of about 16 ms).
    constexpr int64_t tick_slack_ms = 50;
    const auto calendar_ms = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    };
    // Reading the calendar on both sides brackets the library's reading, so a pause between the
    // calls widens the range instead of failing the test.
    const int64_t before = calendar_ms();
    const auto now = static_cast<int64_t>(kvt_get_time_ms());
    const int64_t after = calendar_ms();
    EXPECT_GE(now, before + ms_from_1601_to_1970 - tick_slack_ms);
    EXPECT_LE(now, after + ms_from_1601_to_1970 + tick_slack_ms);
}

TEST(Clock, SleepLastsAtLeastItsTime) {
    const auto start = std::chrono::steady_clock::now();
    kvt_sleep_ms(120);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // The cast truncates to whole milliseconds, so 119 leaves one of slack.
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count(), 119);
    const uint64_t t0 = kvt_get_time_ms();
    kvt_sleep_ms(50);
    EXPECT_GE(kvt_get_time_ms() - t0, 45u);  // wall clock advances across a sleep too
}

TEST(Utils, InitAndCleanupHaveNoEffect) {
    // Level 4 differs from the initial one, so a reset by either call would show.
    kvt_set_log_level(4);
    kvt_utils_init();
    kvt_utils_cleanup();
    EXPECT_EQ(kvt_get_log_level(), 4);
    kvt_set_log_level(KVT_LOG_INFO);
}

}  // namespace
