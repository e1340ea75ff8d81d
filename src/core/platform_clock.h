// The two facts of the system clock the library needs, one implementation per platform.
#pragma once

#include <cstdint>

namespace kvt {

// Wall clock as 100-nanosecond intervals since 1 January 1601 00:00 UTC.
std::uint64_t platform_filetime_now();

// Blocks the calling thread for at least ms milliseconds.
void platform_sleep_ms(std::uint32_t ms);

}  // namespace kvt
