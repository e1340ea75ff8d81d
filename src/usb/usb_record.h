// Filling of the device information record shared by the two scanners (HID and libusb).
#pragma once

#include "kvt_comm.h"

namespace kvt {

// Sets name to the product string, or to "%04X:%04X" of the IDs when the product is empty.
void set_display_name(kvt_device_info &info);

// Stores the serial number in both serial fields, cut to 63 characters.
void set_serial_number(kvt_device_info &info, const char *serial);

}  // namespace kvt
