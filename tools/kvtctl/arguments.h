// The words of the command line after the program's name, as UTF-8: on Windows from the wide
// command line, so that names and file names typed in any script reach the tool whole, not cut
// down to the ANSI code page.
#pragma once

#include <string>
#include <vector>

namespace kvtctl {

std::vector<std::string> command_arguments(int argc, char **argv);

}  // namespace kvtctl
