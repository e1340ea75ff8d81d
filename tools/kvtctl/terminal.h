// Whether a person is at the other end of a stream: a terminal echoes a question's answer, and
// only a terminal is worth a progress line that is taken back afterwards.
#pragma once

#include <cstdio>

namespace kvtctl {

bool is_terminal(std::FILE *stream);

// The tool writes UTF-8. A Windows console shows it as such only with the UTF-8 output code
// page, which is set for the tool's run and given back at its end; elsewhere nothing to do.
void use_utf8_console();

}  // namespace kvtctl
