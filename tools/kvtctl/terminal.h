// Whether a person is at the other end of a stream: a terminal echoes a question's answer, and
// only a terminal is worth a progress line that is taken back afterwards.
#pragma once

#include <cstdio>

namespace kvtctl {

bool is_terminal(std::FILE *stream);

}  // namespace kvtctl
