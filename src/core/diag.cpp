#include "core/diag.h"

#include <cstring>

namespace kvt {

void diag_vwrite(std::FILE *stream, const char *format, std::va_list args) {
    if (stream == nullptr || format == nullptr) return;
    std::vfprintf(stream, format, args);
    // Flushed at once so that standard output and standard error keep their order for whoever
    // reads both, and nothing is lost if the host ends abruptly.
    std::fflush(stream);
}

void diag_write(std::FILE *stream, const char *format, ...) {
    std::va_list args;
    va_start(args, format);
    diag_vwrite(stream, format, args);
    va_end(args);
}

void diag_out(const char *format, ...) {
    std::va_list args;
    va_start(args, format);
    diag_vwrite(stdout, format, args);
    va_end(args);
}

int format_bounded(char *buffer, std::size_t size, const char *format, ...) {
    std::va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(buffer, size, format, args);
    va_end(args);
    // vsnprintf terminates the text itself; after an encoding failure its contents are undefined.
    if (length < 0 && buffer != nullptr && size > 0) buffer[0] = '\0';
    return length;
}

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

int format_bounded_decimal(char *buffer, std::size_t size, double value, int decimals, const char *unit) {
    // Room for the longest double printed in full with nine decimals.
    char number[400];
    const int length = std::snprintf(number, sizeof number, "%.*f", decimals, value);
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof number) {
        if (buffer != nullptr && size > 0) buffer[0] = '\0';
        return -1;
    }
    // The C library prints the locale's separator (a comma, or several bytes) between the digits
    // of the whole part and the decimals; whatever it is, it becomes a point. Infinities and NaNs
    // have no digits and stay as printed.
    char *separator = number[0] == '-' ? number + 1 : number;
    const char *whole_part = separator;
    while (is_digit(*separator)) ++separator;
    if (separator != whole_part && *separator != '\0') {
        const char *decimals_start = separator;
        while (*decimals_start != '\0' && !is_digit(*decimals_start)) ++decimals_start;
        *separator = '.';
        std::memmove(separator + 1, decimals_start, std::strlen(decimals_start) + 1);
    }
    return format_bounded(buffer, size, "%s%s", number, unit);
}

}  // namespace kvt
