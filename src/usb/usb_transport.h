// Internal pieces of the USB bulk transport shared by its files.
#pragma once

#include "kvt_comm.h"

namespace kvt::usb {

// Starts libusb's default context once; writes the failure line and returns KVT_ERR_USB_IO
// when it cannot.
kvt_status ensure_started();

// Constant name of a libusb result code for the diagnostic lines ("UNKNOWN" for any other).
const char *error_name(int code);

}  // namespace kvt::usb
