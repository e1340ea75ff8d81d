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

// The set of present HID interfaces, where the walk over it stands, and the interface open now.
struct InterfaceList {
    HDEVINFO set;
    GUID hid_guid;
    DWORD index = 0;
    SP_DEVICE_INTERFACE_DATA iface_data{};
    SP_DEVICE_INTERFACE_DETAIL_DATA_A *detail = nullptr;
    HANDLE handle = INVALID_HANDLE_VALUE;
};

namespace {

// The record sizes the HID class and setup functions check, for 64-bit Windows.
static_assert(sizeof(SP_DEVICE_INTERFACE_DATA) == 32);
static_assert(sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A) == 8);
static_assert(sizeof(SP_DEVINFO_DATA) == 32);
static_assert(sizeof(HIDD_ATTRIBUTES) == 12);
static_assert(sizeof(wchar_t) * string_units == string_buffer_bytes);

constexpr DWORD present_interfaces = DIGCF_PRESENT | DIGCF_DEVICEINTERFACE;  // 0x12

void close_current(InterfaceList *list) {
    if (list->handle != INVALID_HANDLE_VALUE) CloseHandle(list->handle);
    list->handle = INVALID_HANDLE_VALUE;
    std::free(list->detail);
    list->detail = nullptr;
}

bool next(InterfaceList *list) {
    std::memset(&list->iface_data, 0, sizeof list->iface_data);
    list->iface_data.cbSize = sizeof(SP_DEVICE_INTERFACE_DATA);
    return SetupDiEnumDeviceInterfaces(list->set, nullptr, &list->hid_guid, list->index++, &list->iface_data) != FALSE;
}

bool open_current(InterfaceList *list, std::uint16_t &vendor_id, std::uint16_t &product_id) {
    DWORD required_size = 0;
    // Asks only for the size: the call itself reports failure, which is expected.
    SetupDiGetDeviceInterfaceDetailA(list->set, &list->iface_data, nullptr, 0, &required_size, nullptr);
    if (required_size == 0) return false;

    list->detail = static_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A *>(std::calloc(1, required_size));
    if (list->detail == nullptr) return false;
    list->detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
    SP_DEVINFO_DATA dev_info_data;
    std::memset(&dev_info_data, 0, sizeof dev_info_data);
    dev_info_data.cbSize = sizeof(SP_DEVINFO_DATA);
    if (!SetupDiGetDeviceInterfaceDetailA(list->set, &list->iface_data, list->detail, required_size, nullptr,
                                          &dev_info_data)) {
        close_current(list);
        return false;
    }

    // Access 0: the attributes and strings need no read or write right.
    list->handle = CreateFileA(list->detail->DevicePath, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               0, nullptr);
    if (list->handle == INVALID_HANDLE_VALUE) {
        close_current(list);
        return false;
    }

    HIDD_ATTRIBUTES attributes;
    std::memset(&attributes, 0, sizeof attributes);
    attributes.Size = sizeof(HIDD_ATTRIBUTES);
    if (!HidD_GetAttributes(list->handle, &attributes)) {
        close_current(list);
        return false;
    }
    vendor_id = attributes.VendorID;
    product_id = attributes.ProductID;
    return true;
}

// The HID class hands out UTF-16 text, which is what wchar_t holds here.
bool read_string(InterfaceList *list, HidString which, wchar_t *text, std::size_t units) {
    const ULONG bytes = static_cast<ULONG>(units * sizeof(wchar_t));
    switch (which) {
        case HidString::manufacturer: return HidD_GetManufacturerString(list->handle, text, bytes) != FALSE;
        case HidString::product: return HidD_GetProductString(list->handle, text, bytes) != FALSE;
        case HidString::serial_number: return HidD_GetSerialNumberString(list->handle, text, bytes) != FALSE;
    }
    return false;
}

// The HID class does not tell the USB position of an interface.
bool read_position(InterfaceList *, unsigned long &, unsigned long &) { return false; }

// The setup library lists every HID interface; the scan filters them by their attributes.
InterfaceList *open_list(std::uint16_t, std::uint16_t, PlatformError &error) {
    GUID hid_guid;
    HidD_GetHidGuid(&hid_guid);
    HDEVINFO set = SetupDiGetClassDevsA(&hid_guid, nullptr, nullptr, present_interfaces);
    if (set == INVALID_HANDLE_VALUE) {
        error = {GetLastError()};
        return nullptr;
    }
    auto *list = new (std::nothrow) InterfaceList{set, hid_guid};
    if (list == nullptr) {
        SetupDiDestroyDeviceInfoList(set);
        error = PlatformError::out_of_memory();
    }
    return list;
}

void close_list(InterfaceList *list) {
    close_current(list);
    SetupDiDestroyDeviceInfoList(list->set);
    delete list;
}

constexpr HidLayer setup_api_layer{open_list,   close_list,    next,         open_current,
                                   read_string, read_position, close_current};

}  // namespace

const HidLayer &platform_hid_layer() { return setup_api_layer; }

}  // namespace kvt::hid
