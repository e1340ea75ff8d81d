// An EDID's decoded fields as report members, the same for a file, a flash slot and the receiver.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "report.h"

namespace kvtctl {

// Adds the size, the problems found (none for a whole EDID of at most max_size bytes) and, when
// the bytes start with the EDID header, the decoded fields to the report object.
void add_edid_description(Node &report, const std::vector<std::uint8_t> &edid, std::size_t max_size);

// The monitor name and the preferred mode ("1920x1080@60Hz") of an EDID; empty when it has none
// or when its bytes do not start with the EDID header.
struct EdidSummary {
    std::string monitor_name;
    std::string preferred_mode;
};
EdidSummary summarise_edid(const std::uint8_t *edid, std::size_t size);

}  // namespace kvtctl
