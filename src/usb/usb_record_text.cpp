/*
 * Converts UTF-16 code units to UTF-8 or ASCII within a caller's limit. For UTF-8, surrogate pairs
 * are joined into one code point, which Utf8Writer encodes into a scratch array and copies out
 * only if it fits whole. The ASCII path needs no writer, since each unit yields exactly one
 * character.
 */
#include "usb/usb_record_text.h"

#include <cstring>

namespace kvt {
namespace {

bool is_high_surrogate(std::uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(std::uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The UTF-8 bytes of a scalar value (room for 4); 0 for a surrogate or a value past U+10FFFF.
std::size_t encode(std::uint32_t cp, char *out) {
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (is_high_surrogate(cp) || is_low_surrogate(cp)) return 0;
    if (cp < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (cp >> 12));
        out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    if (cp > 0x10FFFF) return 0;
    out[0] = static_cast<char>(0xF0 | (cp >> 18));
    out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

}  // namespace

bool Utf8Writer::add(std::uint32_t code_point) {
    if (full_) return false;
    char encoded[4];
    const std::size_t n = encode(code_point, encoded);
    // A dropped value has n = 0 and passes even at the limit, so it does not end the text. With
    // limit 5 and 4 bytes used, a 2-byte character gives 6 > 5; full_ then keeps a later 1-byte
    // character from slipping into the gap.
    if (used_ + n > limit_) {
        full_ = true;
        return false;
    }
    std::memcpy(out_ + used_, encoded, n);
    used_ += n;
    return true;
}

void utf16_to_utf8(const std::uint16_t *units, std::size_t count, char *utf8, std::size_t limit) {
    Utf8Writer writer(utf8, limit);
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t cp = units[i];
        if (is_high_surrogate(cp) && i + 1 < count && is_low_surrogate(units[i + 1])) {
            // Each half carries 10 bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (units[i + 1] - 0xDC00u);
            ++i;
        }
        if (!writer.add(cp)) return;
    }
}

std::size_t utf16_to_ascii(const std::uint16_t *units, std::size_t count, char *ascii, std::size_t limit) {
    std::size_t written = 0;
    for (; written < count && written < limit; ++written) {
        ascii[written] = units[written] < 0x80 ? static_cast<char>(units[written]) : '?';
    }
    return written;
}

}  // namespace kvt
