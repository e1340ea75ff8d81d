#include "core/diag.h"

#include <cstdlib>
#include <cstring>

#include "kvt_comm.h"

namespace {

kvt_output_handler g_output_handler = nullptr;
void *g_output_user_data = nullptr;

// One line formatted whole before it is written, so that it reaches its stream or the host's
// handler in one piece. Most lines fit the buffer on the stack; a longer one moves to the heap.
class Line {
public:
    Line() = default;
    Line(const Line &) = delete;
    Line &operator=(const Line &) = delete;
    ~Line() {
        if (data_ != local_) std::free(data_);
    }

    void append(const char *format, ...) KVT_INTERNAL_PRINTF(2, 3) {
        std::va_list args;
        va_start(args, format);
        append_v(format, args);
        va_end(args);
    }

    void append_v(const char *format, std::va_list args) KVT_INTERNAL_PRINTF(2, 0) {
        std::va_list again;
        va_copy(again, args);
        const int added = std::vsnprintf(data_ + length_, capacity_ - length_, format, args);
        if (added >= 0) {
            const std::size_t needed = length_ + static_cast<std::size_t>(added) + 1;
            if (needed <= capacity_) {
                length_ = needed - 1;
            } else if (grow(needed)) {
                std::vsnprintf(data_ + length_, capacity_ - length_, format, again);
                length_ = needed - 1;
            } else {
                length_ = capacity_ - 1;  // without memory for the rest, the line is cut
            }
        }
        va_end(again);
    }

    const char *text() const { return data_; }
    std::size_t length() const { return length_; }

private:
    bool grow(std::size_t capacity) {
        auto *bigger = static_cast<char *>(std::malloc(capacity));
        if (bigger == nullptr) return false;
        std::memcpy(bigger, data_, length_ + 1);
        if (data_ != local_) std::free(data_);
        data_ = bigger;
        capacity_ = capacity;
        return true;
    }

    char local_[512] = {};
    char *data_ = local_;
    std::size_t capacity_ = sizeof local_;
    std::size_t length_ = 0;
};

// The handler's name for a standard stream; 0 for any other stream, which is always written to.
int32_t stream_id(std::FILE *stream) {
    if (stream == stdout) return KVT_OUTPUT_STDOUT;
    if (stream == stderr) return KVT_OUTPUT_STDERR;
    return 0;
}

// The one place the library's text leaves it: to the host's handler when one is set, else to
// the stream.
void emit(std::FILE *stream, const Line &line) {
    const int32_t id = stream_id(stream);
    if (g_output_handler != nullptr && id != 0) {
        g_output_handler(id, line.text(), g_output_user_data);
        return;
    }
    std::fwrite(line.text(), 1, line.length(), stream);
    // Flushed at once so that standard output and standard error keep their order for whoever
    // reads both, and nothing is lost if the host ends abruptly.
    std::fflush(stream);
}

}  // namespace

namespace kvt {

void diag_vwrite(std::FILE *stream, const char *format, std::va_list args) {
    if (stream == nullptr || format == nullptr) return;
    Line line;
    line.append_v(format, args);
    emit(stream, line);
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

void diag_vlog(const char *mark, const char *tag, const char *format, std::va_list args) {
    Line line;
    line.append("[%s/%s] ", mark, tag);
    line.append_v(format, args);
    line.append("\n");
    emit(stdout, line);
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

extern "C" void kvt_set_output_handler(kvt_output_handler handler, void *user_data) {
    g_output_handler = handler;
    g_output_user_data = handler != nullptr ? user_data : nullptr;
}
