// Bitwise CRC-16 and CRC-32: meant for short buffers (packets and frames), so no tables.
#include "kvt_comm.h"

extern "C" {

uint16_t kvt_crc16(const uint8_t *data, int32_t len, uint16_t init) {
    uint16_t crc = init;
    if (data == nullptr) return crc;
    for (int32_t i = 0; i < len; ++i) {
        crc = static_cast<uint16_t>(crc ^ (data[i] << 8));
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<uint16_t>((crc & 0x8000U) ? (crc << 1) ^ 0x1021U : crc << 1);
    }
    return crc;
}

uint32_t kvt_crc32(const uint8_t *data, int32_t len, uint32_t init) {
    uint32_t crc = init;
    if (data == nullptr) return ~crc;
    for (int32_t i = 0; i < len; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1U) ? (crc >> 1) ^ 0xEDB88320U : crc >> 1;
    }
    return ~crc;
}

}  // extern "C"
