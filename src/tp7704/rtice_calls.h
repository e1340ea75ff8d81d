// The steps every chip SDK call shares: the loaded test and the argument test of the feature
// operations, and one call of an entry point judged by the success rule its entry in the list
// gives. An entry point that did not resolve is never called; the call then counts as failed.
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

constexpr bool counts_as_success(SuccessRule rule, int32_t result) {
    switch (rule) {
        case SuccessRule::zero_ok: return result == 0;
        case SuccessRule::nonzero_ok: return result != 0;
        case SuccessRule::ignored: return true;
    }
    return false;
}

// One call of an entry point: whether it was made, what the SDK returned (0 when it was not
// made), and whether that counts as success.
struct CallResult {
    bool made;
    int32_t result;
    bool succeeded;
};

template <Entry E, typename... Args>
CallResult call(Args... args) {
    const auto function = entry<E>();
    if (function == nullptr) return {false, 0, false};
    const int32_t result = function(args...);
    return {true, result, counts_as_success(facts(E).rule, result)};
}

// The call as a status: KVT_OK on success, else KVT_ERR_CHIP_SDK.
template <Entry E, typename... Args>
kvt_status call_status(Args... args) {
    return call<E>(args...).succeeded ? KVT_OK : KVT_ERR_CHIP_SDK;
}

inline bool valid_edid_size(int64_t size) { return size == 128 || size == 256 || size == 384 || size == 512; }

}  // namespace kvt::rtice
