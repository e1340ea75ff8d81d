#include "tp7704/rtice_timing.h"

#include <cstring>

namespace kvt::rtice {

namespace {

// A run of raw bytes copied as they are into the record: the record keeps the chip's
// little-endian order, only the places differ (the raw buffer is packed, the record aligned).
struct Run {
    std::size_t raw;
    std::size_t record;
    std::size_t length;
};

constexpr Run kRuns[] = {
    {1, 4, 1},    // variable refresh type
    {2, 6, 16},   // eight 16-bit values: 6, 8, 10 v_active, 12 h_active, 14, 16, 18 refresh, 20
    {18, 22, 1},  // HDR type
    {19, 24, 4},  // two 16-bit values
    {23, 28, 7},  // port type, bit depth, colour format, colour range, 32, 33, HDCP
    {30, 36, 2},  // one 16-bit value
    {32, 40, 8},  // two 32-bit values
};

}  // namespace

void unpack_timing(const uint8_t *raw, uint8_t *record) {
    const uint8_t flags = raw[0];
    record[0] = flags & 1U;                            // interlaced
    record[1] = static_cast<uint8_t>((flags >> 1) & 7U);
    record[2] = static_cast<uint8_t>((flags >> 4) & 3U);
    record[3] = static_cast<uint8_t>(flags >> 6);
    for (const Run &run : kRuns) std::memcpy(record + run.record, raw + run.raw, run.length);
}

}  // namespace kvt::rtice
