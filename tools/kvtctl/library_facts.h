// The library's scales, sizes and names as kvtctl tells them to users, in help texts and usage
// errors, taken from the public header and the library's own conversions and lookups.
#pragma once

#include <string>

namespace kvtctl {

// The codec volume scale: step 0 is the loudest level, step 255 the quietest.
double volume_max_db();
double volume_min_db();
double volume_step_db();

// The microphone gain labels in index order, "Bypass", "+20dB", ...
std::string mic_gain_label(int index);

// The sizes of an EDID the chip takes, "128, 256, 384 or 512".
std::string edid_sizes_text();

}  // namespace kvtctl
