#include "tp7704/rtice_timing.h"

#include <cstddef>
#include <cstring>

#include "kvt_comm.h"

namespace kvt::rtice {

namespace {

using Record = kvt_tp7704_timing_info;

// A run of raw bytes copied as they are into the record: the record keeps the chip's
// little-endian order, only the places differ (the raw buffer is packed, the record aligned).
struct Run {
    std::size_t raw;
    std::size_t record;
    std::size_t length;
};

// Places in the record come from its fields; a run of several fields ends where the next run's
// field or a padding byte begins.
constexpr Run runs[] = {
    {1, offsetof(Record, vrr_type), sizeof(Record::vrr_type)},
    // eight 16-bit values, v_active, h_active and refresh among them
    {2, offsetof(Record, aux_6), offsetof(Record, hdr_type) - offsetof(Record, aux_6)},
    {18, offsetof(Record, hdr_type), sizeof(Record::hdr_type)},
    {19, offsetof(Record, aux_24), offsetof(Record, port_type) - offsetof(Record, aux_24)},
    // port type, bit depth, colour format, colour range, aux_32, aux_33, HDCP
    {23, offsetof(Record, port_type), offsetof(Record, reserved_35) - offsetof(Record, port_type)},
    {30, offsetof(Record, aux_36), sizeof(Record::aux_36)},
    {32, offsetof(Record, aux_40), sizeof(Record) - offsetof(Record, aux_40)},
};

}  // namespace

void unpack_timing(const uint8_t *raw, uint8_t *record) {
    const uint8_t flags = raw[0];
    record[offsetof(Record, interlaced)] = flags & 1U;
    record[offsetof(Record, aux_1)] = static_cast<uint8_t>((flags >> 1) & 7U);
    record[offsetof(Record, aux_2)] = static_cast<uint8_t>((flags >> 4) & 3U);
    record[offsetof(Record, aux_3)] = static_cast<uint8_t>(flags >> 6);
    for (const Run &run : runs) std::memcpy(record + run.record, raw + run.raw, run.length);
}

}  // namespace kvt::rtice
