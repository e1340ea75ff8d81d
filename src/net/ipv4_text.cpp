/*
 * Reads the four parts in one pass over the text and hands out the address only when the whole
 * text fits.
 */
#include "net/ipv4_text.h"

#include <cstddef>

namespace kvt {

bool parse_ipv4_text(const char *text, std::array<std::uint8_t, 4> &address) {
    if (text == nullptr) return false;
    std::array<std::uint8_t, 4> parsed{};
    const char *cursor = text;
    for (std::size_t part = 0; part < parsed.size(); ++part) {
        // The terminator of a short text is not a dot, so reading stops there.
        if (part > 0 && *cursor++ != '.') return false;
        unsigned value = 0;
        int digits = 0;
        while (*cursor >= '0' && *cursor <= '9') {
            // A lone "0" passes; in "01" the second digit meets value 0 and is refused.
            if (digits > 0 && value == 0) return false;  // leading zero
            value = value * 10 + static_cast<unsigned>(*cursor - '0');
            if (++digits > 3 || value > 255) return false;
            ++cursor;
        }
        if (digits == 0) return false;
        parsed[part] = static_cast<std::uint8_t>(value);
    }
    if (*cursor != '\0') return false;
    address = parsed;
    return true;
}

}  // namespace kvt
