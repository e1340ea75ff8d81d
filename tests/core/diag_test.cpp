// The internal writers and the bounded formatter every module uses for its texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/diag.h"
#include "kvt_comm.h"
#include "support/capture.h"

namespace {

TEST(BoundedFormat, KeepsSizeMinusOneAndReturnsFullLength) {
    char buf[6];
    std::memset(buf, 'z', sizeof buf);
    // The full text, 0483:5750, has 9 characters; six bytes keep five of them and the terminator.
    // The return value still reports 9, so a caller sees the cut by comparing it with the size.
    EXPECT_EQ(kvt::format_bounded(buf, sizeof buf, "%04X:%04X", 0x483u, 0x5750u), 9);
    EXPECT_STREQ(buf, "0483:");
    EXPECT_EQ(kvt::format_bounded(buf, sizeof buf, "%s", "abcde"), 5);
    EXPECT_STREQ(buf, "abcde");
    EXPECT_EQ(kvt::format_bounded(buf, 1, "%d", 123), 3);
    EXPECT_EQ(buf[0], '\0');
    EXPECT_EQ(kvt::format_bounded(nullptr, 0, "%zu", static_cast<size_t>(12345)), 5);
}

TEST(Writers, UnprefixedAndUnfilteredByTheLogLevel) {
    // A level this low would suppress an ordinary log line. The initial level is put back before
    // the checks so that later tests do not inherit it.
    kvt_set_log_level(-100);
    const std::string out = kvt_test::capture_stdout([] { kvt::diag_out("[RTICE] %s %d\n", "trace", 7); });
    const std::string err = kvt_test::capture_stderr([] { kvt::diag_write(stderr, "failure line %lld\n", -5LL); });
    kvt_set_log_level(KVT_LOG_INFO);
    EXPECT_EQ(out, "[RTICE] trace 7\n");
    EXPECT_EQ(err, "failure line -5\n");
}

}  // namespace
