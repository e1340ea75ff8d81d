// The present HID interfaces on Windows, from the setup library and the HID class library.
#include <windows.h>

#include <setupapi.h>
// mingw-w64's HID header declares C functions without a C++ guard.
extern "C" {
#include <hidsdi.h>
}

#include <cstdlib>
#include <cstring>
#include <new>

#include "usb/hid_enum.h"

namespace kvt::hid {
namespace {

// The record sizes the HID class and setup functions check, for 64-bit Windows.
static_assert(sizeof(SP_DEVICE_INTERFACE_DATA) == 32);
static_assert(sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A) == 8);
static_assert(sizeof(SP_DEVINFO_DATA) == 32);
static_assert(sizeof(HIDD_ATTRIBUTES) == 12);

constexpr DWORD kPresentInterfaces = DIGCF_PRESENT | DIGCF_DEVICEINTERFACE;  // 0x12
constexpr ULONG kWideBufferBytes = 512;

class SetupApiInterfaces final : public InterfaceList {
public:
    SetupApiInterfaces(HDEVINFO set, const GUID &hid_guid) : set_(set), hid_guid_(hid_guid) {}
    ~SetupApiInterfaces() override {
        close_current();
        SetupDiDestroyDeviceInfoList(set_);
    }
    SetupApiInterfaces(const SetupApiInterfaces &) = delete;
    SetupApiInterfaces &operator=(const SetupApiInterfaces &) = delete;

    bool next() override {
        std::memset(&iface_data_, 0, sizeof iface_data_);
        iface_data_.cbSize = sizeof(SP_DEVICE_INTERFACE_DATA);
        return SetupDiEnumDeviceInterfaces(set_, nullptr, &hid_guid_, index_++, &iface_data_) != FALSE;
    }

    bool open_current(std::uint16_t &vendor_id, std::uint16_t &product_id) override {
        DWORD required_size = 0;
        // Asks only for the size: the call itself reports failure, which is expected.
        SetupDiGetDeviceInterfaceDetailA(set_, &iface_data_, nullptr, 0, &required_size, nullptr);
        if (required_size == 0) return false;

        detail_ = static_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A *>(std::calloc(1, required_size));
        if (detail_ == nullptr) return false;
        detail_->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
        SP_DEVINFO_DATA dev_info_data;
        std::memset(&dev_info_data, 0, sizeof dev_info_data);
        dev_info_data.cbSize = sizeof(SP_DEVINFO_DATA);
        if (!SetupDiGetDeviceInterfaceDetailA(set_, &iface_data_, detail_, required_size, nullptr,
                                              &dev_info_data)) {
            close_current();
            return false;
        }

        // Access 0: the attributes and strings need no read or write right.
        handle_ = CreateFileA(detail_->DevicePath, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
        if (handle_ == INVALID_HANDLE_VALUE) {
            close_current();
            return false;
        }

        HIDD_ATTRIBUTES attributes;
        std::memset(&attributes, 0, sizeof attributes);
        attributes.Size = sizeof(HIDD_ATTRIBUTES);
        if (!HidD_GetAttributes(handle_, &attributes)) {
            close_current();
            return false;
        }
        vendor_id = attributes.VendorID;
        product_id = attributes.ProductID;
        return true;
    }

    bool read_string(HidString which, char *utf8, std::size_t limit) override {
        wchar_t wbuf[kWideBufferBytes / sizeof(wchar_t)];
        std::memset(wbuf, 0, sizeof wbuf);
        BOOLEAN ok = FALSE;
        switch (which) {
            case HidString::manufacturer: ok = HidD_GetManufacturerString(handle_, wbuf, kWideBufferBytes); break;
            case HidString::product: ok = HidD_GetProductString(handle_, wbuf, kWideBufferBytes); break;
            case HidString::serial_number: ok = HidD_GetSerialNumberString(handle_, wbuf, kWideBufferBytes); break;
        }
        if (!ok) return false;
        // The buffer ends in zeros, so the text is terminated even if the device filled it.
        wbuf[kWideBufferBytes / sizeof(wchar_t) - 1] = L'\0';
        WideCharToMultiByte(CP_UTF8, 0, wbuf, -1, utf8, static_cast<int>(limit), nullptr, nullptr);
        return true;
    }

    // The HID class does not tell the USB position of an interface.
    bool read_position(unsigned long &, unsigned long &) override { return false; }

    void close_current() override {
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
        std::free(detail_);
        detail_ = nullptr;
    }

private:
    HDEVINFO set_;
    GUID hid_guid_;
    DWORD index_ = 0;
    SP_DEVICE_INTERFACE_DATA iface_data_{};
    SP_DEVICE_INTERFACE_DETAIL_DATA_A *detail_ = nullptr;
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

}  // namespace

// The setup library lists every HID interface; the scan filters them by their attributes.
std::unique_ptr<InterfaceList> open_present_interfaces(std::uint16_t, std::uint16_t, unsigned long &error_code) {
    GUID hid_guid;
    HidD_GetHidGuid(&hid_guid);
    HDEVINFO set = SetupDiGetClassDevsA(&hid_guid, nullptr, nullptr, kPresentInterfaces);
    if (set == INVALID_HANDLE_VALUE) {
        error_code = GetLastError();
        return nullptr;
    }
    auto *list = new (std::nothrow) SetupApiInterfaces(set, hid_guid);
    if (list == nullptr) {
        SetupDiDestroyDeviceInfoList(set);
        error_code = ERROR_NOT_ENOUGH_MEMORY;
    }
    return std::unique_ptr<InterfaceList>(list);
}

}  // namespace kvt::hid
