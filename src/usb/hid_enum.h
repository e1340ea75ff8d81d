// HID enumeration: the portable scan over the platform's list of present HID interfaces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "kvt_comm.h"

namespace kvt::hid {

enum class HidString { manufacturer, product, serial_number };

// The present HID interfaces, walked once in the platform's order. At most one interface is
// open at a time; the list releases whatever it still holds when it is destroyed.
class InterfaceList {
public:
    virtual ~InterfaceList() = default;
    // Moves to the next interface (the first one on the first call); false past the last.
    virtual bool next() = 0;
    // Opens the current interface and reads its IDs; false when it cannot be examined.
    virtual bool open_current(std::uint16_t &vendor_id, std::uint16_t &product_id) = 0;
    // Reads one string of the open interface as UTF-8 into a zero-filled buffer, writing at
    // most limit bytes (limit < size); false when the interface has no such string.
    virtual bool read_string(HidString which, char *utf8, std::size_t limit) = 0;
    // The bus number and address of the USB device the open interface belongs to, as the
    // platform numbers them (the numbers libusb reports for that device); false when the
    // platform does not tell or the interface is not on USB.
    virtual bool read_position(unsigned long &bus_number, unsigned long &device_address) = 0;
    // Closes the interface opened by open_current.
    virtual void close_current() = 0;
};

// Opens the list of present HID interfaces; null with the platform's error code on failure.
// The IDs (0 = any) are a hint: the list may leave out interfaces with other IDs when the
// platform can, but the scan filters whatever it is given.
using ListOpener = std::unique_ptr<InterfaceList> (*)(std::uint16_t vendor_id, std::uint16_t product_id,
                                                      unsigned long &error_code);

// The platform's own list (SetupAPI and the HID class on Windows, hidraw on Linux).
std::unique_ptr<InterfaceList> open_present_interfaces(std::uint16_t vendor_id, std::uint16_t product_id,
                                                       unsigned long &error_code);

// kvt_hid_scan_devices over the interfaces that open_list provides.
kvt_status scan_devices(ListOpener open_list, std::uint16_t vendor_id, std::uint16_t product_id,
                        kvt_device_info *infos, std::int32_t *count);

}  // namespace kvt::hid
