#include "library_output.h"

#include <fcntl.h>
#include <io.h>

namespace kvtctl {

namespace {

// Points fd at target and returns a stream on what fd was before, or fallback on failure.
std::FILE *divert(int fd, int target, std::FILE *fallback) {
    std::fflush(fallback);
    const int original = _dup(fd);
    std::FILE *tool_stream = original >= 0 && target >= 0 ? _fdopen(original, "w") : nullptr;
    if (tool_stream == nullptr || _dup2(target, fd) < 0) {
        if (tool_stream != nullptr) std::fclose(tool_stream); else if (original >= 0) _close(original);
        if (target >= 0) _close(target);
        return fallback;
    }
    _close(target);
    return tool_stream;
}

int null_device() { return _open("NUL", _O_WRONLY); }

}  // namespace

ToolStreams divert_library_output(bool show_on_stderr) {
    ToolStreams streams{};
    streams.result = divert(1, show_on_stderr ? _dup(2) : null_device(), stdout);
    streams.messages = show_on_stderr ? stderr : divert(2, null_device(), stderr);
    std::setvbuf(streams.messages, nullptr, _IONBF, 0);
    return streams;
}

}  // namespace kvtctl
