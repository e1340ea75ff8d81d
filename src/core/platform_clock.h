// The two facts of the system clock the library needs, behind the clock seam.
#pragma once

#include <cstdint>

#include "core/platform_seam.h"

namespace kvt {

struct ClockLayer {
    // Wall clock as 100-nanosecond intervals since 1 January 1601 00:00 UTC.
    std::uint64_t (*filetime_now)();
    // Blocks the calling thread for at least ms milliseconds.
    void (*sleep_ms)(std::uint32_t ms);
};

// The platform's own clock (GetSystemTimeAsFileTime and Sleep, or clock_gettime and nanosleep).
const ClockLayer &platform_clock_layer();

// The clock the library reads and sleeps by: the platform's, unless a substitute was put in its
// place.
using ClockSeam = PlatformSeam<ClockLayer, &platform_clock_layer>;

}  // namespace kvt
