#include "library_output.h"

#include <fcntl.h>
#include <unistd.h>

namespace kvtctl {

std::FILE *divert_library_output(bool show_on_stderr) {
    std::fflush(stdout);
    const int original = dup(STDOUT_FILENO);
    if (original < 0) return stdout;
    const int target = show_on_stderr ? dup(STDERR_FILENO) : open("/dev/null", O_WRONLY | O_CLOEXEC);
    std::FILE *tool_stream = target >= 0 ? fdopen(original, "w") : nullptr;
    if (tool_stream == nullptr || dup2(target, STDOUT_FILENO) < 0) {
        if (tool_stream != nullptr) std::fclose(tool_stream); else close(original);
        if (target >= 0) close(target);
        return stdout;
    }
    close(target);
    fcntl(original, F_SETFD, FD_CLOEXEC);
    return tool_stream;
}

}  // namespace kvtctl
