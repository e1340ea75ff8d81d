// What other modules may ask of the device access layer's state.
#pragma once

namespace kvt {

// True between kvt_device_init and kvt_device_cleanup.
bool device_layer_initialised();

}  // namespace kvt
