// Without the printf family: the response parser runs on every device answer.
#include "usb/version_text.h"

#include <algorithm>
#include <cstring>

namespace kvt {
namespace {

// Writes value in decimal at out and returns the number of digits.
std::size_t write_decimal(char *out, std::uint8_t value) {
    const std::size_t digits = value >= 100 ? 3 : value >= 10 ? 2 : 1;
    for (std::size_t i = digits; i > 0; --i, value = static_cast<std::uint8_t>(value / 10))
        out[i - 1] = static_cast<char>('0' + value % 10);
    return digits;
}

}  // namespace

std::size_t write_version_text(char *out, std::size_t size, const std::uint8_t *parts, std::size_t count) {
    char whole[1 + 4 * 4];  // "V255.255.255.255"
    std::size_t length = 0;
    whole[length++] = 'V';
    for (std::size_t i = 0; i < count; ++i) {
        if (i != 0) whole[length++] = '.';
        length += write_decimal(whole + length, parts[i]);
    }
    const std::size_t stored = std::min(length, size - 1);
    std::memcpy(out, whole, stored);
    out[stored] = '\0';
    return length;
}

}  // namespace kvt
