#include "core/platform_clock.h"

#include <windows.h>

namespace kvt {

std::uint64_t platform_filetime_now() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

void platform_sleep_ms(std::uint32_t ms) { Sleep(ms); }

}  // namespace kvt
