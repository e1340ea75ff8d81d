// The library's configuration data, kept as one block filling the chip's customer proprietary
// flash area.
#include <cstring>

#include "kvt_comm.h"
#include "tp7704/rtice_block.h"
#include "tp7704/rtice_calls.h"

using namespace kvt::rtice;

namespace {

constexpr std::size_t block_size = KVT_TP7704_CUSTOMER_AREA_SIZE;
constexpr std::size_t data_offset = block_header_size;
constexpr int32_t data_capacity = KVT_TP7704_CONFIG_DATA_MAX;
// The data field is whatever the area leaves between the block's header and its checksum.
static_assert(data_offset + data_capacity + block_checksum_size == block_size);

}  // namespace

extern "C" {

kvt_status kvt_tp7704_rtice_get_config_data(kvt_model_handle *handle, uint8_t *data, int32_t size,
                                            uint32_t *data_length, uint16_t *version) {
    if (const kvt_status s = feature_guard(handle, data != nullptr && size > 0); s != KVT_OK) return s;
    uint8_t block[block_size] = {};
    const kvt_status read = call_status<Entry::AT_Flash_Get_CustomerProprietary>(static_cast<uint8_t *>(block));
    if (read != KVT_OK) return read;
    if (block[0] != block_start || !block_checksum_matches(block, block_size)) return KVT_ERR_BAD_RESPONSE;

    if (version != nullptr) *version = static_cast<uint16_t>(block[1] << 8 | block[2]);
    // The block does not say how many bytes were written: the whole field is the data.
    const int32_t count = size < data_capacity ? size : data_capacity;
    std::memcpy(data, block + data_offset, static_cast<std::size_t>(count));
    if (data_length != nullptr) *data_length = static_cast<uint32_t>(count);
    return KVT_OK;
}

kvt_status kvt_tp7704_rtice_set_config_data(kvt_model_handle *handle, const uint8_t *data, int32_t length) {
    const bool valid = data != nullptr && length >= 1 && length <= data_capacity;
    if (const kvt_status s = feature_guard(handle, valid); s != KVT_OK) return s;
    uint8_t block[block_size];
    block_begin(block, sizeof block);
    std::memcpy(block + data_offset, data, static_cast<std::size_t>(length));
    block_seal(block, sizeof block);
    return call_status<Entry::AT_Flash_Set_CustomerProprietary>(static_cast<const uint8_t *>(block));
}

}  // extern "C"
