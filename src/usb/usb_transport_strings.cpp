// USB bulk transport: string descriptors read in UTF-16, once per language list.
#include <libusb.h>

#include <cstring>

#include "usb/usb_record_text.h"
#include "usb/usb_transport.h"

namespace kvt::usb {
namespace {

constexpr std::uint8_t string_descriptor = 3;
constexpr int header_bytes = 2;
constexpr int language_list_bytes = 4;  // header and the first language
constexpr int string_bytes = 255;       // the most a descriptor's one-byte length can announce

}  // namespace

bool DeviceStrings::read_language() {
    if (language_state_ == Language::unread) {
        unsigned char buf[language_list_bytes] = {};
        const int r = libusb_get_string_descriptor(handle_, 0, 0, buf, sizeof buf);
        const bool valid = r == language_list_bytes && buf[0] >= language_list_bytes && buf[1] == string_descriptor;
        language_ = static_cast<std::uint16_t>(buf[2] | (buf[3] << 8));
        language_state_ = valid ? Language::known : Language::unavailable;
    }
    return language_state_ == Language::known;
}

bool DeviceStrings::read_units(std::uint8_t index) {
    unit_count_ = 0;
    if (index == 0 || !read_language()) return false;
    unsigned char buf[string_bytes + 1] = {};  // one spare byte: an odd length ends in half a unit
    const int r = libusb_get_string_descriptor(handle_, index, language_, buf, string_bytes);
    if (r < header_bytes || buf[0] > r || buf[1] != string_descriptor) return false;
    unit_count_ = buf[0] > header_bytes ? static_cast<std::size_t>(buf[0] - header_bytes + 1) / 2 : 0;
    for (std::size_t i = 0; i < unit_count_; ++i) {
        units_[i] = static_cast<std::uint16_t>(buf[header_bytes + 2 * i] | (buf[header_bytes + 2 * i + 1] << 8));
    }
    return true;
}

bool DeviceStrings::utf8(std::uint8_t index, char *out, std::size_t limit) {
    if (!read_units(index)) return false;
    utf16_to_utf8(units_, unit_count_, out, limit);
    return true;
}

bool DeviceStrings::ascii(std::uint8_t index, char *out, std::size_t size) {
    return read_units(index) && utf16_to_ascii(units_, unit_count_, out, size - 1) > 0;
}

}  // namespace kvt::usb
