// A yes-or-no question on standard error before a change that cannot be undone.
#pragma once

#include <string>

namespace kvtctl {

// Asks the question, followed by " [y/N] ", and reads one answer line from standard input: only
// y or yes (any case) confirms; anything else, end of input included, declines.
bool confirmed(const std::string &question);

}  // namespace kvtctl
