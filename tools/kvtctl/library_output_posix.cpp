/*
 * Repoints the process's standard descriptors so that library lines go to stderr or nowhere, while
 * the tool keeps streams on the original targets.
 */
#include "library_output.h"

#include <fcntl.h>
#include <unistd.h>

namespace kvtctl {

namespace {

// Points fd at target and returns a stream on what fd was before, or fallback on failure.
std::FILE *divert(int fd, int target, std::FILE *fallback) {
    // Text already buffered must leave before the descriptor changes, or it would land in the new
    // target.
    std::fflush(fallback);
    const int original = dup(fd);
    std::FILE *tool_stream = original >= 0 && target >= 0 ? fdopen(original, "w") : nullptr;
    if (tool_stream == nullptr || dup2(target, fd) < 0) {
        if (tool_stream != nullptr) std::fclose(tool_stream); else if (original >= 0) close(original);
        if (target >= 0) close(target);
        return fallback;
    }
    close(target);
    // dup gives a descriptor that child programs would inherit; this one is for the tool alone.
    fcntl(original, F_SETFD, FD_CLOEXEC);
    return tool_stream;
}

int null_device() { return open("/dev/null", O_WRONLY | O_CLOEXEC); }

}  // namespace

ToolStreams divert_library_output(bool show_on_stderr) {
    ToolStreams streams{};
    streams.result = divert(STDOUT_FILENO, show_on_stderr ? dup(STDERR_FILENO) : null_device(), stdout);
    streams.messages = show_on_stderr ? stderr : divert(STDERR_FILENO, null_device(), stderr);
    std::setvbuf(streams.messages, nullptr, _IONBF, 0);
    return streams;
}

}  // namespace kvtctl
