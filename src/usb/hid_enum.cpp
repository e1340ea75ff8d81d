// HID enumeration: lists the present HID interfaces as device information records.
#include "usb/hid_enum.h"

#include <cstring>

#include "core/diag.h"
#include "usb/usb_record.h"

namespace {

int32_t g_hid_initialised = 0;

// Reads one string of the open interface into a record field of field_size bytes; the field
// keeps at most field_size - 1 bytes, so it stays terminated whatever the platform delivers.
void read_field(kvt::hid::InterfaceList &list, kvt::hid::HidString which, char *field,
                std::size_t field_size) {
    char text[128];
    std::memset(text, 0, sizeof text);
    const std::size_t limit = field_size - 1;
    if (list.read_string(which, text, limit)) kvt_strncpy(field, text, field_size);
}

void fill_record(kvt::hid::InterfaceList &list, std::uint16_t vendor_id, std::uint16_t product_id,
                 kvt_device_info &info) {
    std::memset(&info, 0, sizeof info);
    info.vendor_id = vendor_id;
    info.product_id = product_id;
    read_field(list, kvt::hid::HidString::manufacturer, info.manufacturer, sizeof info.manufacturer);
    read_field(list, kvt::hid::HidString::product, info.product, sizeof info.product);
    char serial[64];
    std::memset(serial, 0, sizeof serial);
    read_field(list, kvt::hid::HidString::serial_number, serial, sizeof serial);
    kvt::set_serial_number(info, serial);
    kvt::set_display_name(info);
    // A position the record cannot hold stays unknown (0 and 0), so the transport goes by the
    // serial number instead of a wrong place.
    unsigned long bus_number = 0;
    unsigned long device_address = 0;
    if (list.read_position(bus_number, device_address) && bus_number >= 1 && bus_number <= 0xFF &&
        device_address >= 1 && device_address <= 0xFF) {
        info.bus_number = static_cast<std::uint8_t>(bus_number);
        info.device_address = static_cast<std::uint8_t>(device_address);
    }
}

}  // namespace

namespace kvt::hid {

kvt_status scan_devices(ListOpener open_list, std::uint16_t vendor_id, std::uint16_t product_id,
                        kvt_device_info *infos, std::int32_t *count) {
    if (infos == nullptr || count == nullptr || *count < 1) return KVT_ERR_INVALID_PARAM;
    if (g_hid_initialised == 0) kvt_hid_scan_init();

    const std::int32_t capacity = *count;
    unsigned long error_code = 0;
    std::unique_ptr<InterfaceList> list = open_list(vendor_id, product_id, error_code);
    if (!list) {
        diag_write(stderr, "[HID] SetupDiGetClassDevs failed: %lu\n", error_code);
        return KVT_ERR_USB_IO;
    }

    std::int32_t written = 0;
    while (list->next() && written < capacity) {
        std::uint16_t found_vendor = 0;
        std::uint16_t found_product = 0;
        if (!list->open_current(found_vendor, found_product)) continue;
        const bool wanted = (vendor_id == 0 || vendor_id == found_vendor) &&
                            (product_id == 0 || product_id == found_product);
        if (wanted) {
            fill_record(*list, found_vendor, found_product, infos[written]);
            ++written;
        }
        list->close_current();
    }
    *count = written;
    return KVT_OK;
}

}  // namespace kvt::hid

extern "C" {

kvt_status kvt_hid_scan_init(void) {
    g_hid_initialised = 1;
    return KVT_OK;
}

void kvt_hid_scan_cleanup(void) { g_hid_initialised = 0; }

kvt_status kvt_hid_scan_devices(uint16_t vendor_id, uint16_t product_id, kvt_device_info *infos,
                                int32_t *count) {
    return kvt::hid::scan_devices(&kvt::hid::open_present_interfaces, vendor_id, product_id, infos,
                                  count);
}

}  // extern "C"
