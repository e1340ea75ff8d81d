// Binary input and output files of the EDID commands.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kvtctl {

// The whole file; a file that cannot be read or is not a regular file is a usage error (exit
// status 2). Files larger than max_size are refused without reading them whole.
std::vector<std::uint8_t> read_input_file(const std::string &path, std::size_t max_size);

// Writes the bytes, replacing the file; a failure is reported with exit status 1.
void write_output_file(const std::string &path, const std::uint8_t *data, std::size_t size);

}  // namespace kvtctl
