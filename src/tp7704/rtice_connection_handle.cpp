// The chip connection operations on a model handle: they use only its serial number.
#include "core/diag.h"
#include "kvt_comm.h"
#include "tp7704/rtice_connection.h"

namespace {

kvt_status handle_serial(kvt_model_handle *handle, char *serial) {
    if (handle == nullptr) return KVT_ERR_INVALID_PARAM;
    return kvt_model_get_sn(handle, serial, static_cast<int32_t>(kvt::rtice::serial_size));
}

}  // namespace

extern "C" {

kvt_status kvt_tp7704_rtice_open(kvt_model_handle *handle) {
    char serial[kvt::rtice::serial_size] = {};
    const kvt_status read = handle_serial(handle, serial);
    if (read != KVT_OK) return read;
    return kvt_tp7704_rtice_open_by_sn(serial);
}

void kvt_tp7704_rtice_close(kvt_model_handle *handle) {
    char serial[kvt::rtice::serial_size] = {};
    if (handle_serial(handle, serial) == KVT_OK) {
        // The open registered the cleaned serial number: that is the entry to remove, or a later
        // open of this handle would take the closed port for open.
        char clean[kvt::rtice::serial_size];
        kvt::rtice::clean_serial(serial, clean);
        kvt::rtice::registry_remove(clean);
        kvt::diag_out("[RTICE] closed, unregistered sn='%s'\n", serial);
    }
    // The SDK has one port: it closes whichever serial numbers stay registered.
    kvt::rtice::close_port();
}

int32_t kvt_tp7704_rtice_is_open(kvt_model_handle *handle) {
    // Open means the port is open for this device now, not merely that it was opened once. The
    // serial number is taken as the handle holds it, not cleaned: a handle whose serial number
    // ends in a blank reads as not open even while the port is open for its cleaned form.
    char serial[kvt::rtice::serial_size] = {};
    if (handle_serial(handle, serial) != KVT_OK) return 0;
    return kvt::rtice::port_open_for(serial) ? 1 : 0;
}

}  // extern "C"
