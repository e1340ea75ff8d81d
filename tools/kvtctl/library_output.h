// The library writes its trace lines (the chip SDK loader's, for example) to standard output.
// kvtctl keeps standard output for its own result, so that --json output is one JSON document:
// the library's lines go to standard error with --verbose and are dropped otherwise.
#pragma once

#include <cstdio>

namespace kvtctl {

// Moves the process's standard output aside and returns a stream on the original one.
// On any failure the streams stay as they were and stdout is returned.
std::FILE *divert_library_output(bool show_on_stderr);

}  // namespace kvtctl
