// The products' names and codec states kept across runs, by serial number, in a JSON file
// beside the chip's state file.
#pragma once

#include <string>
#include <vector>

#include "kvt_emulator.h"
#include "product_description.h"

namespace kvt_emulate {

// The file beside the chip's state file.
std::string product_state_file(const std::string &chip_state_file);

// Gives every product whose serial number the file holds the name and codec state kept there.
// A missing file keeps nothing; a file that is not one of ours throws DescriptionError.
void apply_kept_state(const std::string &path, std::vector<EmulatedProduct> &products);

struct KeptState {
    std::string serial;
    kvt_emu::ProductState state;
};

// The file's text for these products (a later product with the same serial number wins).
std::string kept_state_text(const std::vector<KeptState> &products);

}  // namespace kvt_emulate
