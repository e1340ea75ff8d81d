// The model handle shared by its constructors (model_table.cpp) and its operations (model_handle.cpp).
#pragma once

#include <cstdint>

#include "kvt_comm.h"

struct kvt_model_handle {
    kvt_usb_device *device;  // open device of the device access layer, or null
    char name[64];           // display name
    char serial[64];         // serial number
    kvt_model_type model_type;
    uint32_t *params;  // param_count words, null when param_count is 0
    uint32_t param_count;
    int32_t valid;     // set by every constructor as its last step
    bool owns_device;  // the model layer opened `device` and closes it on destroy
};

namespace kvt {

// A zero-filled handle with `device` and a zero-filled parameter table of `param_count` words;
// null when memory runs out (nothing is left allocated then).
kvt_model_handle *model_handle_allocate(kvt_usb_device *device, uint32_t param_count);

}  // namespace kvt
