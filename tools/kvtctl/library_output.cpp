#include "library_output.h"

#include "descriptors.h"

namespace kvtctl {

namespace {

// Points fd at target (taking target over) and returns a stream on what fd was before, or
// fallback, with fd as it was, on any failure.
std::FILE *divert(int fd, int target, std::FILE *fallback) {
    std::fflush(fallback);
    const int original = descriptors::duplicate(fd);
    std::FILE *tool_stream = original >= 0 && target >= 0 ? descriptors::stream_on(original) : nullptr;
    if (tool_stream == nullptr || !descriptors::point(fd, target)) {
        if (tool_stream != nullptr) {
            std::fclose(tool_stream);
        } else if (original >= 0) {
            descriptors::close(original);
        }
        if (target >= 0) descriptors::close(target);
        return fallback;
    }
    descriptors::close(target);
    descriptors::keep_from_children(original);
    return tool_stream;
}

}  // namespace

ToolStreams divert_library_output(bool show_on_stderr) {
    using descriptors::standard_error;
    using descriptors::standard_output;
    ToolStreams streams{};
    const int library_output = show_on_stderr ? descriptors::duplicate(standard_error) : descriptors::open_null_device();
    streams.result = divert(standard_output, library_output, stdout);
    streams.messages =
        show_on_stderr ? stderr : divert(standard_error, descriptors::open_null_device(), stderr);
    std::setvbuf(streams.messages, nullptr, _IONBF, 0);
    return streams;
}

}  // namespace kvtctl
