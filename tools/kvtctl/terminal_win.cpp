#include "terminal.h"

#include <io.h>

namespace kvtctl {

bool input_is_terminal() { return _isatty(0) != 0; }

}  // namespace kvtctl
