// The present HID interfaces on Linux, from hidapi's hidraw backend, and the USB position of
// each from sysfs.
#include <hidapi.h>
#include <locale.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "usb/hid_enum.h"

namespace kvt::hid {

// hidapi's list, and where the walk over it stands.
struct InterfaceList {
    hid_device_info *all = nullptr;
    hid_device_info *current = nullptr;
    bool started = false;
};

namespace {

// A decimal number that a sysfs attribute holds ("3\n"); false when it cannot be read.
bool read_number(const std::string &path, unsigned long &value) {
    std::FILE *file = std::fopen(path.c_str(), "r");
    if (file == nullptr) return false;
    char text[32] = {};
    const bool read = std::fgets(text, sizeof text, file) != nullptr;
    std::fclose(file);
    if (!read) return false;
    char *end = nullptr;
    value = std::strtoul(text, &end, 10);
    return end != text;
}

bool next(InterfaceList *list) {
    list->current = list->started ? (list->current != nullptr ? list->current->next : nullptr) : list->all;
    list->started = true;
    return list->current != nullptr;
}

// hidapi's list holds the IDs already: nothing needs opening.
bool open_current(InterfaceList *list, std::uint16_t &vendor_id, std::uint16_t &product_id) {
    vendor_id = list->current->vendor_id;
    product_id = list->current->product_id;
    return true;
}

void close_current(InterfaceList *) {}

// hidapi hands out wchar_t text (UTF-32 here); the scan gets as much as its buffer holds.
bool read_string(InterfaceList *list, HidString which, wchar_t *text, std::size_t units) {
    const wchar_t *source = nullptr;
    switch (which) {
        case HidString::manufacturer: source = list->current->manufacturer_string; break;
        case HidString::product: source = list->current->product_string; break;
        case HidString::serial_number: source = list->current->serial_number; break;
    }
    if (source == nullptr) return false;
    for (std::size_t i = 0; i < units && source[i] != L'\0'; ++i) text[i] = source[i];
    return true;
}

// The hidraw node's device link names the HID device; on USB its parent is the interface
// and the interface's parent the USB device, whose busnum and devnum libusb reports too.
bool read_position(InterfaceList *list, unsigned long &bus_number, unsigned long &device_address) {
    const hid_device_info *current = list->current;
    if (current->bus_type != HID_API_BUS_USB || current->path == nullptr) return false;
    const char *slash = std::strrchr(current->path, '/');
    const std::string node = slash != nullptr ? slash + 1 : current->path;
    const std::string usb_device = "/sys/class/hidraw/" + node + "/device/../../";
    return read_number(usb_device + "busnum", bus_number) && read_number(usb_device + "devnum", device_address);
}

// hidapi turns the UTF-8 strings of sysfs into wide text with the calling thread's locale, so
// under the "C" locale every non-ASCII string would be lost. The scan runs under a UTF-8 locale
// for this thread only, leaving the host's own locale alone. The locale is made once and kept
// for the life of the process.
class Utf8ThreadLocale {
public:
    Utf8ThreadLocale() {
        static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        if (utf8 != static_cast<locale_t>(nullptr)) previous_ = uselocale(utf8);
    }
    ~Utf8ThreadLocale() {
        if (previous_ != static_cast<locale_t>(nullptr)) uselocale(previous_);
    }
    Utf8ThreadLocale(const Utf8ThreadLocale &) = delete;
    Utf8ThreadLocale &operator=(const Utf8ThreadLocale &) = delete;

private:
    locale_t previous_ = static_cast<locale_t>(nullptr);
};

// hidapi takes the same filter (0 = any), so only the wanted interfaces are read from sysfs.
InterfaceList *open_list(std::uint16_t vendor_id, std::uint16_t product_id, PlatformError &error) {
    hid_device_info *all = nullptr;
    {
        const Utf8ThreadLocale utf8;
        // An empty enumeration is a null list, not a failure: hidapi reports no error for it.
        all = hid_enumerate(vendor_id, product_id);
    }
    auto *list = new (std::nothrow) InterfaceList{all};
    if (list == nullptr) {
        hid_free_enumeration(all);
        error = PlatformError::out_of_memory();
    }
    return list;
}

void close_list(InterfaceList *list) {
    hid_free_enumeration(list->all);
    delete list;
}

constexpr HidLayer hidraw_layer{open_list, close_list, next, open_current, read_string, read_position, close_current};

}  // namespace

const HidLayer &platform_hid_layer() { return hidraw_layer; }

}  // namespace kvt::hid
