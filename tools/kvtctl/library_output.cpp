#include "library_output.h"

#include "kvt_comm.h"

namespace kvtctl {

namespace {

// user_data is non-null when the library's standard output lines are to be shown.
void library_line(int32_t stream, const char *text, void *user_data) {
    if (stream == KVT_OUTPUT_STDOUT && user_data == nullptr) return;
    std::fputs(text, stderr);
    std::fflush(stderr);
}

}  // namespace

std::FILE *divert_library_output(bool show_on_stderr) {
    static int show = 1;
    kvt_set_output_handler(library_line, show_on_stderr ? &show : nullptr);
    return stdout;
}

}  // namespace kvtctl
