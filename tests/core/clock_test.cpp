// The library's clock and sleep over a substitute clock: the portable side turns the platform's
// 100-nanosecond count into milliseconds (truncating) and hands every sleep over unchanged. The
// real platform clocks are checked against the calendar in core_utilities_test.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "core/platform_clock.h"
#include "kvt_comm.h"

namespace {

std::uint64_t g_filetime = 0;
std::vector<std::uint32_t> g_sleeps;

constexpr kvt::ClockLayer fake_clock{
    [] { return g_filetime; },
    [](std::uint32_t ms) { g_sleeps.push_back(ms); },
};

class SubstituteClock : public testing::Test {
protected:
    void SetUp() override { kvt::ClockSeam::substitute(&fake_clock); }
    void TearDown() override { kvt::ClockSeam::substitute(nullptr); }
};

TEST_F(SubstituteClock, MillisecondsTruncateTheHundredNanosecondCount) {
    const std::pair<std::uint64_t, std::uint64_t> cases[] = {
        {0, 0},
        {9999, 0},
        {10000, 1},
        {133485408009999ULL, 13348540800ULL},  // just before a millisecond ends
        {~std::uint64_t{0}, ~std::uint64_t{0} / 10000},
    };
    for (const auto &[filetime, ms] : cases) {
        g_filetime = filetime;
        EXPECT_EQ(kvt_get_time_ms(), ms) << filetime;
    }
}

TEST_F(SubstituteClock, SleepsPassUnchanged) {
    g_sleeps.clear();
    for (std::uint32_t ms : {0U, 1U, 500U, 0xFFFFFFFFU}) kvt_sleep_ms(ms);
    EXPECT_EQ(g_sleeps, (std::vector<std::uint32_t>{0U, 1U, 500U, 0xFFFFFFFFU}));
}

}  // namespace
