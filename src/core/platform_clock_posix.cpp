#include "core/platform_clock.h"

#include <cerrno>
#include <ctime>

namespace kvt {
namespace {

// Seconds from 1601-01-01 to the Unix epoch 1970-01-01.
constexpr std::uint64_t seconds_from_1601_to_1970 = 11644473600ULL;

std::uint64_t filetime_now() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return (static_cast<std::uint64_t>(now.tv_sec) + seconds_from_1601_to_1970) * 10000000ULL +
           static_cast<std::uint64_t>(now.tv_nsec) / 100U;
}

void sleep_ms(std::uint32_t ms) {
    timespec remaining{static_cast<time_t>(ms / 1000U), static_cast<long>(ms % 1000U) * 1000000L};
    // A signal cuts nanosleep short; sleep on for what is left so the call lasts its full time.
    while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {}
}

constexpr ClockLayer posix_clock{filetime_now, sleep_ms};

}  // namespace

const ClockLayer &platform_clock_layer() { return posix_clock; }

}  // namespace kvt
