// What other modules may ask of the model layer's state.
#pragma once

namespace kvt {

// True between kvt_model_init (called by kvt_comm_init) and kvt_model_cleanup: the model layer is
// in use and relies on the device access layer staying up.
bool model_layer_initialised();

}  // namespace kvt
