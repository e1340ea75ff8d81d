/*
 * Fills the clock table from the Win32 system time, whose FILETIME already counts 100-nanosecond
 * units from 1601, so no epoch shift is needed.
 */
#include "core/platform_clock.h"

#include <windows.h>

namespace kvt {
namespace {

std::uint64_t filetime_now() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

void sleep_ms(std::uint32_t ms) { Sleep(ms); }

constexpr ClockLayer windows_clock{filetime_now, sleep_ms};

}  // namespace

const ClockLayer &platform_clock_layer() { return windows_clock; }

}  // namespace kvt
