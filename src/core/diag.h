// Internal diagnostic output and bounded formatting shared by every module.
//
// Module diagnostics go straight through these writers: no level mark, no tag, never filtered by
// the log level. Only kvt_log (the host's logger) adds a prefix and filters. Every line goes out
// whole, either to its stream (flushed at once) or to the host's output handler when one is set
// (kvt_set_output_handler).
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>

#if defined(__MINGW32__)
#define KVT_INTERNAL_PRINTF(fmt, args) __attribute__((format(gnu_printf, fmt, args)))
#else
#define KVT_INTERNAL_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#endif

namespace kvt {

// Formats to standard output (trace lines such as the chip SDK loader's).
void diag_out(const char *format, ...) KVT_INTERNAL_PRINTF(1, 2);

// Formats to the given stream (the fixed failure lines written to standard error).
void diag_write(std::FILE *stream, const char *format, ...) KVT_INTERNAL_PRINTF(2, 3);
void diag_vwrite(std::FILE *stream, const char *format, std::va_list args) KVT_INTERNAL_PRINTF(2, 0);

// Writes one log line "[mark/tag] message\n" to standard output (kvt_log's line).
void diag_vlog(const char *mark, const char *tag, const char *format, std::va_list args) KVT_INTERNAL_PRINTF(3, 0);

// Bounded formatting: stores at most size - 1 characters and a NUL; returns the length the whole
// text would have had (size or more means it was cut), or -1 on an encoding failure.
int format_bounded(char *buffer, std::size_t size, const char *format, ...) KVT_INTERNAL_PRINTF(3, 4);

// Bounded formatting of a number with the given count of decimals (0 to 9, as "%.*f") followed by
// a unit text, with a point before the decimals whatever decimal separator the host's locale sets.
// Returns as format_bounded does.
int format_bounded_decimal(char *buffer, std::size_t size, double value, int decimals, const char *unit);

}  // namespace kvt
