// Lookup in a constant table of names indexed from 0, with a fallback for values past its end.
#pragma once

#include <array>
#include <cstddef>

namespace kvt {

inline constexpr const char *unknown_name = "Unknown";

template <std::size_t N>
const char *name_at(const std::array<const char *, N> &names, unsigned long long value,
                    const char *fallback = unknown_name) {
    return value < N ? names[static_cast<std::size_t>(value)] : fallback;
}

}  // namespace kvt
