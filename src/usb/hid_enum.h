// HID enumeration: the portable scan over the platform's list of present HID interfaces, reached
// through the HID seam.
//
// The platform table only walks the list, opens an interface, hands over its IDs, its strings as
// the platform's wide text and its USB position; the filter, the conversion to UTF-8 and its cut
// to each record field, the name fallback and the failure line are the scan's.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/platform_seam.h"

namespace kvt::hid {

enum class HidString { manufacturer, product, serial_number };

// The wide-text buffer each string is read into: 512 bytes, 256 UTF-16 code units on Windows.
inline constexpr std::size_t string_buffer_bytes = 512;
inline constexpr std::size_t string_units = string_buffer_bytes / 2;

// The present HID interfaces, walked once in the platform's order; what it holds is the
// platform's own. At most one interface is open at a time.
struct InterfaceList;

struct HidLayer {
    // Opens the list of present HID interfaces; null with the platform's error on failure. The IDs
    // (0 = any) are a hint: the list may leave out interfaces with other IDs when the platform
    // can, but the scan filters whatever it is given.
    InterfaceList *(*open_list)(std::uint16_t vendor_id, std::uint16_t product_id, PlatformError &error);
    // Releases the list and whatever interface of it is still open.
    void (*close_list)(InterfaceList *list);
    // Moves to the next interface (the first one on the first call); false past the last.
    bool (*next)(InterfaceList *list);
    // Opens the current interface and reads its IDs; false, with nothing left open, when it cannot
    // be examined.
    bool (*open_current)(InterfaceList *list, std::uint16_t &vendor_id, std::uint16_t &product_id);
    // Reads one string of the open interface as the platform's wide text (UTF-16 where wchar_t
    // has 16 bits, UTF-32 where it has 32) into a zero-filled buffer of units elements; false
    // when the interface has no such string. The text may fill the whole buffer.
    bool (*read_string)(InterfaceList *list, HidString which, wchar_t *text, std::size_t units);
    // The bus number and address of the USB device the open interface belongs to, as the
    // platform numbers them (the numbers libusb reports for that device); false when the
    // platform does not tell or the interface is not on USB.
    bool (*read_position)(InterfaceList *list, unsigned long &bus_number, unsigned long &device_address);
    // Closes the interface opened by open_current.
    void (*close_current)(InterfaceList *list);
};

// The platform's own list (SetupAPI and the HID class on Windows, hidraw on Linux).
const HidLayer &platform_hid_layer();

// The list the scan walks: the platform's, unless a substitute was put in its place.
using HidSeam = PlatformSeam<HidLayer, &platform_hid_layer>;

}  // namespace kvt::hid
