// HID enumeration: lists the present HID interfaces as device information records.
#include "usb/hid_enum.h"

#include <cstring>

#include "core/diag.h"
#include "usb/usb_record.h"
#include "usb/usb_record_text.h"

namespace {

int32_t g_hid_initialised = 0;

using kvt::hid::HidLayer;
using kvt::hid::HidString;
using kvt::hid::InterfaceList;

// The platform's wide text as UTF-8 of at most limit bytes, cut before the first character that
// does not fit whole, on every platform alike.
void wide_to_utf8(const wchar_t *text, std::size_t units, char *utf8, std::size_t limit) {
    std::size_t count = 0;
    while (count < units && text[count] != L'\0') ++count;
    if constexpr (sizeof(wchar_t) == 2) {
        std::uint16_t utf16[kvt::hid::string_units];
        for (std::size_t i = 0; i < count; ++i) utf16[i] = static_cast<std::uint16_t>(text[i]);
        kvt::utf16_to_utf8(utf16, count, utf8, limit);
    } else {
        kvt::Utf8Writer writer(utf8, limit);
        for (std::size_t i = 0; i < count; ++i) {
            if (!writer.add(static_cast<std::uint32_t>(text[i]))) return;
        }
    }
}

// Reads one string of the open interface into a record field of field_size bytes; the field
// keeps at most field_size - 1 bytes, so it stays terminated whatever the platform delivers.
void read_field(const HidLayer &hid, InterfaceList *list, HidString which, char *field, std::size_t field_size) {
    wchar_t wide[kvt::hid::string_units];
    std::memset(wide, 0, sizeof wide);
    if (!hid.read_string(list, which, wide, kvt::hid::string_units)) return;
    char text[128];
    std::memset(text, 0, sizeof text);
    wide_to_utf8(wide, kvt::hid::string_units, text, field_size - 1);
    kvt_strncpy(field, text, field_size);
}

void fill_record(const HidLayer &hid, InterfaceList *list, std::uint16_t vendor_id, std::uint16_t product_id,
                 kvt_device_info &info) {
    std::memset(&info, 0, sizeof info);
    info.vendor_id = vendor_id;
    info.product_id = product_id;
    read_field(hid, list, HidString::manufacturer, info.manufacturer, sizeof info.manufacturer);
    read_field(hid, list, HidString::product, info.product, sizeof info.product);
    char serial[64];
    std::memset(serial, 0, sizeof serial);
    read_field(hid, list, HidString::serial_number, serial, sizeof serial);
    kvt::set_serial_number(info, serial);
    kvt::set_display_name(info);
    // A position the record cannot hold stays unknown (0 and 0), so the transport goes by the
    // serial number instead of a wrong place.
    unsigned long bus_number = 0;
    unsigned long device_address = 0;
    if (hid.read_position(list, bus_number, device_address) && bus_number >= 1 && bus_number <= 0xFF &&
        device_address >= 1 && device_address <= 0xFF) {
        info.bus_number = static_cast<std::uint8_t>(bus_number);
        info.device_address = static_cast<std::uint8_t>(device_address);
    }
}

// Fills up to capacity records from the interfaces of an open list that match the IDs (0 = any);
// the number written.
std::int32_t fill_records(const HidLayer &hid, InterfaceList *list, std::uint16_t vendor_id, std::uint16_t product_id,
                          kvt_device_info *infos, std::int32_t capacity) {
    std::int32_t written = 0;
    while (hid.next(list) && written < capacity) {
        std::uint16_t found_vendor = 0;
        std::uint16_t found_product = 0;
        if (!hid.open_current(list, found_vendor, found_product)) continue;
        const bool wanted =
            (vendor_id == 0 || vendor_id == found_vendor) && (product_id == 0 || product_id == found_product);
        if (wanted) {
            fill_record(hid, list, found_vendor, found_product, infos[written]);
            ++written;
        }
        hid.close_current(list);
    }
    return written;
}

}  // namespace

extern "C" {

kvt_status kvt_hid_scan_init(void) {
    g_hid_initialised = 1;
    return KVT_OK;
}

void kvt_hid_scan_cleanup(void) { g_hid_initialised = 0; }

kvt_status kvt_hid_scan_devices(uint16_t vendor_id, uint16_t product_id, kvt_device_info *infos, int32_t *count) {
    if (infos == nullptr || count == nullptr || *count < 1) return KVT_ERR_INVALID_PARAM;
    if (g_hid_initialised == 0) kvt_hid_scan_init();

    const HidLayer &hid = kvt::hid::HidSeam::in_use();
    kvt::PlatformError error;
    InterfaceList *list = hid.open_list(vendor_id, product_id, error);
    if (list == nullptr) {
        kvt::diag_write(stderr, "[HID] SetupDiGetClassDevs failed: %lu\n", error.code);
        return KVT_ERR_USB_IO;
    }
    *count = fill_records(hid, list, vendor_id, product_id, infos, *count);
    hid.close_list(list);
    return KVT_OK;
}

}  // extern "C"
