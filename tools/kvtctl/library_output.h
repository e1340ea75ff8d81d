// The library writes its trace lines (the chip SDK loader's, for example) to standard output.
// kvtctl keeps standard output for its own result, so that --json output is one JSON document:
// the library's output handler sends those lines to standard error with --verbose and drops them
// otherwise; the library's standard error lines stay on standard error.
#pragma once

#include <cstdio>

namespace kvtctl {

// Takes the library's output into the tool's hands and returns the stream for the tool's own
// output (standard output, which the library no longer writes to).
std::FILE *divert_library_output(bool show_on_stderr);

}  // namespace kvtctl
