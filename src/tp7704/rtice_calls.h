// The steps every chip feature call shares: the loaded test, the argument test, one call of an
// entry point judged by its success rule. An entry point that did not resolve is never called;
// the operation then reports the SDK as failing.
#pragma once

#include "kvt_comm.h"
#include "tp7704/rtice_loader.h"

namespace kvt::rtice {

// KVT_ERR_NOT_READY before the SDK is loaded, then KVT_ERR_INVALID_PARAM for a null handle or
// arguments that failed their test, else KVT_OK.
inline kvt_status feature_guard(const kvt_model_handle *handle, bool arguments_valid) {
    if (!sdk_loaded()) return KVT_ERR_NOT_READY;
    if (handle == nullptr || !arguments_valid) return KVT_ERR_INVALID_PARAM;
    return KVT_OK;
}

// Calls an entry point whose result 0 means success.
template <Entry E, typename... Args>
kvt_status call_zero_ok(Args... args) {
    const auto function = entry<E>();
    if (function == nullptr) return KVT_ERR_CHIP_SDK;
    return function(args...) == 0 ? KVT_OK : KVT_ERR_CHIP_SDK;
}

// Calls an entry point whose non-zero result means success.
template <Entry E, typename... Args>
kvt_status call_nonzero_ok(Args... args) {
    const auto function = entry<E>();
    if (function == nullptr) return KVT_ERR_CHIP_SDK;
    return function(args...) != 0 ? KVT_OK : KVT_ERR_CHIP_SDK;
}

inline bool valid_edid_size(int64_t size) {
    return size == 128 || size == 256 || size == 384 || size == 512;
}

}  // namespace kvt::rtice
