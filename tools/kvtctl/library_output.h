// The library writes its own lines to standard output (trace lines such as the chip SDK loader's)
// and standard error (transport lines such as "Failed to claim interface: BUSY"). kvtctl keeps
// standard output for its result, so that --json output is one JSON document, and standard error
// for its own messages, which say in the tool's words what went wrong: through the library's
// output handler, the library's lines of both streams go to standard error with --verbose and are
// dropped otherwise.
#pragma once

namespace kvtctl {

void take_library_output(bool show_on_stderr);

}  // namespace kvtctl
