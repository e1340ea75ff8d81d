// The library writes its own lines to the process's standard output (trace lines such as the chip
// SDK loader's) and standard error (transport lines such as "Failed to claim interface: BUSY").
// kvtctl keeps standard output for its result, so that --json output is one JSON document, and
// standard error for its own messages, which say in the tool's words what went wrong: the
// library's lines of both streams go to standard error with --verbose and are dropped otherwise.
#pragma once

#include <cstdio>

namespace kvtctl {

struct ToolStreams {
    std::FILE *result;    // the original standard output
    std::FILE *messages;  // the original standard error, unbuffered
};

// Moves the process's standard output and standard error aside and returns streams on the
// original ones. On any failure that stream stays as it was and stdout or stderr is returned.
ToolStreams divert_library_output(bool show_on_stderr);

}  // namespace kvtctl
