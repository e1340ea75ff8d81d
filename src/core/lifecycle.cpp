// Whole-library start and stop: the utilities, the device access layer and the model layer, in
// that order, and back in reverse. Resources started on first use (libusb, sockets, the chip
// SDK), the model table, the last-error text and the log level are left as they are.
#include "kvt_comm.h"

extern "C" {

kvt_status kvt_comm_init(void) {
    kvt_utils_init();
    kvt_status status = kvt_device_init();
    if (status != KVT_OK) return status;
    status = kvt_model_init();
    if (status != KVT_OK) {
        // No module stays initialised after a failed whole-library init.
        kvt_device_cleanup();
        return status;
    }
    return KVT_OK;
}

void kvt_comm_cleanup(void) {
    kvt_model_cleanup();
    kvt_device_cleanup();
    kvt_utils_cleanup();
}

}  // extern "C"
