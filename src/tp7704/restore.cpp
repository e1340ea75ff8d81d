// The full restore of the capture model: the chip's defaults, the codec's reset and the factory
// configuration data, in that order, stopping at the first step that fails.
#include "kvt_comm.h"

extern "C" kvt_status kvt_tp7704_full_restore(kvt_model_handle *handle) {
    if (handle == nullptr) return KVT_ERR_INVALID_PARAM;
    if (const kvt_status chip = kvt_tp7704_rtice_restore_to_default(handle); chip != KVT_OK) return chip;
    if (const kvt_status codec = kvt_tp7704_factory_reset_codec(handle); codec != KVT_OK) return codec;
    // The configuration record's factory state.
    static constexpr uint8_t reset_data[2] = {0, 0};
    return kvt_tp7704_rtice_set_config_data(handle, reset_data, sizeof reset_data);
}
