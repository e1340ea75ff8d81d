/*
 * Derives a record's display name and mirrors its serial number into two fields; set_display_name
 * reads product and both IDs, so a scanner must fill those in first.
 */
#include "usb/usb_record.h"

#include "core/diag.h"

namespace kvt {

void set_display_name(kvt_device_info &info) {
    if (info.product[0] != '\0') {
        kvt_strncpy(info.name, info.product, sizeof info.name);
    } else {
        format_bounded(info.name, sizeof info.name, "%04X:%04X", info.vendor_id, info.product_id);
    }
    info.name[sizeof info.name - 1] = '\0';
}

void set_serial_number(kvt_device_info &info, const char *serial) {
    kvt_strncpy(info.serial_number, serial, sizeof info.serial_number);
    kvt_strncpy(info.usb_serial, serial, sizeof info.usb_serial);
}

}  // namespace kvt
