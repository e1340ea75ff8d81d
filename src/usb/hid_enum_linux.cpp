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
#include "usb/usb_record_text.h"

namespace kvt::hid {
namespace {

// hidapi hands out wchar_t text (UTF-32 here).
void to_utf8(const wchar_t *text, char *utf8, std::size_t limit) {
    kvt::Utf8Writer writer(utf8, limit);
    for (; *text != L'\0'; ++text) {
        if (!writer.add(static_cast<std::uint32_t>(*text))) return;
    }
}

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

class HidrawInterfaces final : public InterfaceList {
public:
    explicit HidrawInterfaces(hid_device_info *all) : all_(all) {}
    ~HidrawInterfaces() override { hid_free_enumeration(all_); }
    HidrawInterfaces(const HidrawInterfaces &) = delete;
    HidrawInterfaces &operator=(const HidrawInterfaces &) = delete;

    bool next() override {
        current_ = started_ ? (current_ != nullptr ? current_->next : nullptr) : all_;
        started_ = true;
        return current_ != nullptr;
    }

    bool open_current(std::uint16_t &vendor_id, std::uint16_t &product_id) override {
        vendor_id = current_->vendor_id;
        product_id = current_->product_id;
        return true;
    }

    bool read_string(HidString which, char *utf8, std::size_t limit) override {
        const wchar_t *text = nullptr;
        switch (which) {
            case HidString::manufacturer: text = current_->manufacturer_string; break;
            case HidString::product: text = current_->product_string; break;
            case HidString::serial_number: text = current_->serial_number; break;
        }
        if (text == nullptr) return false;
        to_utf8(text, utf8, limit);
        return true;
    }

    // The hidraw node's device link names the HID device; on USB its parent is the interface
    // and the interface's parent the USB device, whose busnum and devnum libusb reports too.
    bool read_position(unsigned long &bus_number, unsigned long &device_address) override {
        if (current_->bus_type != HID_API_BUS_USB || current_->path == nullptr) return false;
        const char *slash = std::strrchr(current_->path, '/');
        const std::string node = slash != nullptr ? slash + 1 : current_->path;
        const std::string usb_device = "/sys/class/hidraw/" + node + "/device/../../";
        return read_number(usb_device + "busnum", bus_number) && read_number(usb_device + "devnum", device_address);
    }

    void close_current() override {}

private:
    hid_device_info *all_;
    hid_device_info *current_ = nullptr;
    bool started_ = false;
};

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

}  // namespace

// hidapi takes the same filter (0 = any), so only the wanted interfaces are read from sysfs.
std::unique_ptr<InterfaceList> open_present_interfaces(std::uint16_t vendor_id, std::uint16_t product_id,
                                                       unsigned long &error_code) {
    hid_device_info *all = nullptr;
    {
        const Utf8ThreadLocale utf8;
        // An empty enumeration is a null list, not a failure: hidapi reports no error for it.
        all = hid_enumerate(vendor_id, product_id);
    }
    auto *list = new (std::nothrow) HidrawInterfaces(all);
    if (list == nullptr) {
        hid_free_enumeration(all);
        error_code = 8;  // out of memory, the code Windows gives for it
    }
    return std::unique_ptr<InterfaceList>(list);
}

}  // namespace kvt::hid
