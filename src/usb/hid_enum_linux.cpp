// The present HID interfaces on Linux, from hidapi's hidraw backend.
#include <hidapi.h>
#include <locale.h>

#include <cstring>
#include <cwchar>
#include <new>

#include "usb/hid_enum.h"

namespace kvt::hid {
namespace {

// Encodes one code point as UTF-8 into out (room for 4 bytes); returns the byte count, 0 for a
// value that is not a Unicode scalar value.
std::size_t encode_utf8(std::uint32_t cp, char *out) {
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp >= 0xD800 && cp <= 0xDFFF) return 0;
    if (cp < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (cp >> 12));
        out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    if (cp > 0x10FFFF) return 0;
    out[0] = static_cast<char>(0xF0 | (cp >> 18));
    out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

// hidapi hands out wchar_t text (UTF-32 here). The UTF-8 form is cut before the first character
// that would not fit whole within limit bytes; invalid code points are dropped.
void to_utf8(const wchar_t *text, char *utf8, std::size_t limit) {
    std::size_t used = 0;
    for (; *text != L'\0'; ++text) {
        char encoded[4];
        const std::size_t n = encode_utf8(static_cast<std::uint32_t>(*text), encoded);
        if (used + n > limit) break;
        std::memcpy(utf8 + used, encoded, n);
        used += n;
    }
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

    void close_current() override {}

private:
    hid_device_info *all_;
    hid_device_info *current_ = nullptr;
    bool started_ = false;
};

}  // namespace

// hidapi turns the UTF-8 strings of sysfs into wide text with the calling thread's locale, so
// under the "C" locale every non-ASCII string would be lost. The scan runs under a UTF-8
// locale for this thread only, leaving the host's own locale alone.
class Utf8ThreadLocale {
public:
    Utf8ThreadLocale() : utf8_(newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr))) {
        if (utf8_ != static_cast<locale_t>(nullptr)) previous_ = uselocale(utf8_);
    }
    ~Utf8ThreadLocale() {
        if (utf8_ == static_cast<locale_t>(nullptr)) return;
        uselocale(previous_);
        freelocale(utf8_);
    }
    Utf8ThreadLocale(const Utf8ThreadLocale &) = delete;
    Utf8ThreadLocale &operator=(const Utf8ThreadLocale &) = delete;

private:
    locale_t utf8_;
    locale_t previous_ = static_cast<locale_t>(nullptr);
};

std::unique_ptr<InterfaceList> open_present_interfaces(unsigned long &error_code) {
    hid_device_info *all = nullptr;
    {
        const Utf8ThreadLocale utf8;
        // An empty enumeration is a null list, not a failure: hidapi reports no error for it.
        all = hid_enumerate(0, 0);
    }
    auto *list = new (std::nothrow) HidrawInterfaces(all);
    if (list == nullptr) {
        hid_free_enumeration(all);
        error_code = 8;  // out of memory, the code Windows gives for it
    }
    return std::unique_ptr<InterfaceList>(list);
}

}  // namespace kvt::hid
