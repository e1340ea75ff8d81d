#include "library_output.h"

#include <fcntl.h>
#include <io.h>

namespace kvtctl {

std::FILE *divert_library_output(bool show_on_stderr) {
    std::fflush(stdout);
    const int original = _dup(1);
    if (original < 0) return stdout;
    const int target = show_on_stderr ? _dup(2) : _open("NUL", _O_WRONLY);
    std::FILE *tool_stream = target >= 0 ? _fdopen(original, "w") : nullptr;
    if (tool_stream == nullptr || _dup2(target, 1) < 0) {
        if (tool_stream != nullptr) std::fclose(tool_stream); else _close(original);
        if (target >= 0) _close(target);
        return stdout;
    }
    _close(target);
    return tool_stream;
}

}  // namespace kvtctl
