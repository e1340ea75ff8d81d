#include "core/diag.h"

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

}  // namespace kvt
