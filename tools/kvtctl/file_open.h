// Opening the files named on the command line, by their UTF-8 names on every platform (wide names
// on Windows, so that a file named in any script can be read).
#pragma once

#include <cstdio>
#include <string>

namespace kvtctl {

// A regular file for reading, or null with the reason in reason. Anything else (a FIFO, a device,
// a folder) is refused without waiting on it: opening a FIFO for reading blocks until a writer comes.
std::FILE *open_regular_file(const std::string &path, std::string &reason);

// A file for writing, created or emptied; null with errno set when it cannot be.
std::FILE *open_file_for_writing(const std::string &path);

}  // namespace kvtctl
