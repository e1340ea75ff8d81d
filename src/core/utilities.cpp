// Version, log level, the host's logger, memory and string utilities, clock and sleep.
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "core/diag.h"
#include "core/platform_clock.h"
#include "kvt_comm.h"

namespace {

int32_t g_log_level = KVT_LOG_INFO;

// A level outside the five named ones gets an empty mark, so its line starts "[/tag]".
const char *log_mark(int32_t level) {
    switch (level) {
        case KVT_LOG_ERROR: return "E";
        case KVT_LOG_WARN: return "W";
        case KVT_LOG_INFO: return "I";
        case KVT_LOG_DEBUG: return "D";
        case KVT_LOG_VERBOSE: return "V";
        default: return "";
    }
}

}  // namespace

extern "C" {

const char *kvt_comm_get_version_string(void) { return KVT_VERSION_STRING; }

void kvt_comm_get_version(int32_t *major, int32_t *minor, int32_t *patch) {
    if (major != nullptr) *major = KVT_VERSION_MAJOR;
    if (minor != nullptr) *minor = KVT_VERSION_MINOR;
    if (patch != nullptr) *patch = KVT_VERSION_PATCH;
}

void kvt_utils_init(void) {}
void kvt_utils_cleanup(void) {}

void kvt_set_log_level(int32_t level) { g_log_level = level; }
int32_t kvt_get_log_level(void) { return g_log_level; }

void kvt_log(int32_t level, const char *tag, const char *format, ...) {
    // Larger levels are more detailed; one above the threshold is dropped before any formatting is
    // done.
    if (format == nullptr || level > g_log_level) return;
    std::va_list args;
    va_start(args, format);
    kvt::diag_vlog(log_mark(level), tag != nullptr ? tag : "KVT", format, args);
    va_end(args);
}

// These four use the library's own C runtime heap, so blocks from here or from kvt_strdup go back
// through kvt_free, even if the host links another runtime.
void *kvt_malloc(size_t size) { return std::malloc(size); }
void *kvt_calloc(size_t count, size_t size) { return std::calloc(count, size); }
void *kvt_realloc(void *ptr, size_t size) { return std::realloc(ptr, size); }
void kvt_free(void *ptr) { std::free(ptr); }

// Here size is the whole capacity of dst: with size 4, "abcdef" is stored as "abc" and a NUL. A
// null pointer or zero size leaves dst untouched.
char *kvt_strncpy(char *dst, const char *src, size_t size) {
    if (dst == nullptr || src == nullptr || size == 0) return dst;
    // strncpy zero-fills the rest of the first size - 1 bytes when src is shorter.
    std::strncpy(dst, src, size - 1);
    // strncpy writes no terminator when src has size - 1 or more characters.
    dst[size - 1] = '\0';
    return dst;
}

// The caller owns the copy; null means either a null src or a failed allocation.
char *kvt_strdup(const char *src) {
    if (src == nullptr) return nullptr;
    const size_t size = std::strlen(src) + 1;
    auto *copy = static_cast<char *>(std::malloc(size));
    if (copy != nullptr) std::memcpy(copy, src, size);
    return copy;
}

// Milliseconds since 1601, not 1970, rounded down: 25,000 intervals give 2. Being wall time, it
// can jump when the system clock is set.
uint64_t kvt_get_time_ms(void) { return kvt::ClockSeam::in_use().filetime_now() / 10000U; }

void kvt_sleep_ms(uint32_t ms) { kvt::ClockSeam::in_use().sleep_ms(ms); }

}  // extern "C"
