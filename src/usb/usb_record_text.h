// Text conversions for the record's string fields: the devices' UTF-16 (string descriptors) and
// the platform's wide text become UTF-8, or ASCII where the transport's scan reports it so.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kvt {

// Writes UTF-8 into a caller's zero-filled buffer, at most limit bytes, so a buffer of at least
// limit + 1 bytes stays terminated. The text ends before the first character that does not fit
// whole: a cut never leaves half a character.
class Utf8Writer {
public:
    Utf8Writer(char *out, std::size_t limit) : out_(out), limit_(limit) {}
    // Appends one code point; a value that is not a Unicode scalar value is dropped. False once
    // the text is full (this character and every later one are left out).
    bool add(std::uint32_t code_point);

private:
    char *out_;
    std::size_t limit_;
    std::size_t used_ = 0;
    bool full_ = false;
};

// UTF-16 code units to UTF-8 through a Utf8Writer: surrogate pairs combine, a lone surrogate is
// dropped.
void utf16_to_utf8(const std::uint16_t *units, std::size_t count, char *utf8, std::size_t limit);

// UTF-16 code units to ASCII, each unit outside ASCII (each half of a pair too) as one '?', at
// most limit characters into a zero-filled buffer; returns the number of characters written.
std::size_t utf16_to_ascii(const std::uint16_t *units, std::size_t count, char *ascii, std::size_t limit);

}  // namespace kvt
