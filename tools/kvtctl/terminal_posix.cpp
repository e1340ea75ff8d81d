/*
 * Asks isatty about the stream's descriptor; the console setup is empty here.
 */
#include "terminal.h"

#include <unistd.h>

namespace kvtctl {

bool is_terminal(std::FILE *stream) { return isatty(fileno(stream)) != 0; }

}  // namespace kvtctl

namespace kvtctl {

void use_utf8_console() {}

}  // namespace kvtctl
