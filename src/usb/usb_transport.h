// Internal pieces of the USB bulk transport shared by its files.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kvt_comm.h"

struct libusb_device_handle;

namespace kvt::usb {

// Starts libusb's default context once; writes the failure line and returns KVT_ERR_USB_IO
// when it cannot.
kvt_status ensure_started();

// Constant name of a libusb result code for the diagnostic lines ("UNKNOWN" for any other).
const char *error_name(int code);

// Closes every device the transport still holds open (before libusb stops): each drops to
// state 0 and its destroy then only frees it.
void close_open_devices();

// The string descriptors of one open device, in the first language it lists. The language list
// is asked for once, with the first string, and serves every string read after it.
class DeviceStrings {
public:
    explicit DeviceStrings(libusb_device_handle *handle) : handle_(handle) {}

    // The string as UTF-8, at most limit bytes into a zero-filled buffer of more than limit
    // bytes; false when index is 0 or the device does not deliver the string.
    bool utf8(std::uint8_t index, char *out, std::size_t limit);
    // The string as ASCII, each unit outside ASCII as '?', into a zero-filled buffer of size
    // bytes (at most size - 1 characters); true when it holds at least one character.
    bool ascii(std::uint8_t index, char *out, std::size_t size);

private:
    // Reads the string's UTF-16 units into units_ / unit_count_.
    bool read_units(std::uint8_t index);
    bool read_language();

    libusb_device_handle *handle_;
    enum class Language { unread, known, unavailable } language_state_ = Language::unread;
    std::uint16_t language_ = 0;
    std::uint16_t units_[127] = {};  // a string descriptor holds at most 126 units
    std::size_t unit_count_ = 0;
};

}  // namespace kvt::usb
