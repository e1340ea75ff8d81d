/*
 * Copies argv past the program's name, bytes unchanged.
 */
#include "arguments.h"

namespace kvtctl {

std::vector<std::string> command_arguments(int argc, char **argv) {
    return std::vector<std::string>(argv + 1, argv + argc);
}

}  // namespace kvtctl
