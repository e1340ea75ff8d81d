#include "terminal.h"

#include <unistd.h>

namespace kvtctl {

bool input_is_terminal() { return isatty(STDIN_FILENO) != 0; }

}  // namespace kvtctl
