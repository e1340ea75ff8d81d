// CRC-16 and CRC-32 of the library frame. Carry-less multiplication where the processor has it
// and the buffer is long enough to pay for it, lookup tables otherwise; both give the bit-by-bit
// definition's value for every input, start value and length.
#include "core/crc.h"
#include "kvt_comm.h"

namespace {

bool use_clmul(std::size_t len) { return len >= kvt::clmul_min_len && kvt::clmul_supported(); }

}  // namespace

extern "C" {

uint16_t kvt_crc16(const uint8_t *data, int32_t len, uint16_t init) {
    if (data == nullptr || len <= 0) return init;
    const auto count = static_cast<std::size_t>(len);
    return use_clmul(count) ? kvt::crc16_by_clmul(init, data, count) : kvt::crc16_by_table(init, data, count);
}

uint32_t kvt_crc32(const uint8_t *data, int32_t len, uint32_t init) {
    if (data == nullptr || len <= 0) return ~init;
    const auto count = static_cast<std::size_t>(len);
    return ~(use_clmul(count) ? kvt::crc32_by_clmul(init, data, count) : kvt::crc32_by_table(init, data, count));
}

}  // extern "C"
