/*
 * Registers one of two handlers for the library's lines: one copies them to stderr unchanged and
 * flushes, the other discards them.
 */
#include "library_output.h"

#include <cstdio>

#include "kvt_comm.h"

namespace kvtctl {

namespace {

void show_library_line(int32_t, const char *text, void *) {
    std::fputs(text, stderr);
    std::fflush(stderr);
}

void drop_library_line(int32_t, const char *, void *) {}

}  // namespace

void take_library_output(bool show_on_stderr) {
    kvt_set_output_handler(show_on_stderr ? show_library_line : drop_library_line, nullptr);
}

}  // namespace kvtctl
