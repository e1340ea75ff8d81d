// USB bulk transport: libusb's lifetime, the error names and the scan of every attached device.
#include "usb/usb_transport.h"

#include <libusb.h>

#include <cstring>

#include "core/diag.h"
#include "usb/usb_record.h"

namespace {

// Nonzero while libusb's default context is up: ensure_started sets it and kvt_usb_phy_cleanup
// clears it, so a scan after a cleanup starts libusb again.
int32_t g_libusb_ready = 0;

constexpr uint32_t cleanup_wait_ms = 500;

// IDs and position need no open device, the strings do. A device that cannot be opened is
// therefore still listed, with empty strings and its IDs as the name.
void fill_scanned_record(libusb_device *device, const libusb_device_descriptor &descriptor, kvt_device_info &info) {
    std::memset(&info, 0, sizeof info);
    info.vendor_id = descriptor.idVendor;
    info.product_id = descriptor.idProduct;
    info.bus_number = libusb_get_bus_number(device);
    info.device_address = libusb_get_device_address(device);

    libusb_device_handle *handle = nullptr;
    if (libusb_open(device, &handle) == 0 && handle != nullptr) {
        kvt::usb::DeviceStrings strings(handle);
        char text[256] = {};
        if (strings.ascii(descriptor.iManufacturer, text, sizeof text)) {
            kvt_strncpy(info.manufacturer, text, sizeof info.manufacturer);
        }
        // The conversion needs a zero-filled buffer: without this, "Pad" read after "Keyboard Co"
        // could come out as "Padboard Co".
        std::memset(text, 0, sizeof text);
        if (strings.ascii(descriptor.iProduct, text, sizeof text)) {
            kvt_strncpy(info.product, text, sizeof info.product);
        }
        std::memset(text, 0, sizeof text);
        if (strings.ascii(descriptor.iSerialNumber, text, sizeof text)) {
            kvt::set_serial_number(info, text);
        }
        // Comes after the last string read, because strings works through this handle.
        libusb_close(handle);
    }
    // Must follow the string reads, as the name is taken from product. With no product, IDs 0x1234
    // and 0x00AB give "1234:00AB".
    kvt::set_display_name(info);
}

}  // namespace

namespace kvt::usb {

// A failed start leaves the flag at 0, so the next call tries again.
kvt_status ensure_started() {
    if (g_libusb_ready != 0) return KVT_OK;
    const int result = libusb_init(nullptr);
    if (result < 0) {
        diag_write(stderr, "Failed to initialize libusb: %s\n", error_name(result));
        return KVT_ERR_USB_IO;
    }
    g_libusb_ready = 1;
    return KVT_OK;
}

const char *error_name(int code) {
    switch (code) {
        case LIBUSB_SUCCESS: return "SUCCESS";
        case LIBUSB_ERROR_IO: return "IO_ERROR";
        case LIBUSB_ERROR_INVALID_PARAM: return "INVALID_PARAM";
        case LIBUSB_ERROR_ACCESS: return "ACCESS_DENIED";
        case LIBUSB_ERROR_NO_DEVICE: return "NO_DEVICE";
        case LIBUSB_ERROR_NOT_FOUND: return "NOT_FOUND";
        case LIBUSB_ERROR_BUSY: return "BUSY";
        case LIBUSB_ERROR_TIMEOUT: return "TIMEOUT";
        case LIBUSB_ERROR_OVERFLOW: return "OVERFLOW";
        case LIBUSB_ERROR_PIPE: return "PIPE";
        case LIBUSB_ERROR_INTERRUPTED: return "INTERRUPTED";
        case LIBUSB_ERROR_NO_MEM: return "NO_MEMORY";
        case LIBUSB_ERROR_NOT_SUPPORTED: return "NOT_SUPPORTED";
        default: return "UNKNOWN";
    }
}

}  // namespace kvt::usb

extern "C" {

kvt_status kvt_usb_phy_init(void) { return kvt::usb::ensure_started(); }

void kvt_usb_phy_cleanup(void) {
    // Without a started context there is nothing to end, and the wait below is skipped too.
    if (g_libusb_ready == 0) return;
    // Their handles belong to the context that ends here: closed now, they cannot be used after it.
    kvt::usb::close_open_devices();
    libusb_exit(nullptr);
    g_libusb_ready = 0;
    // Gives the system time to let go of the devices before a new start.
    kvt_sleep_ms(cleanup_wait_ms);
}

kvt_status kvt_usb_device_scan(kvt_device_info *infos, int32_t *count) {
    if (infos == nullptr || count == nullptr || *count < 1) return KVT_ERR_INVALID_PARAM;
    const kvt_status started = kvt::usb::ensure_started();
    if (started != KVT_OK) return started;

    libusb_device **list = nullptr;
    // One signed result carries both outcomes: the number of devices, or a negative libusb code
    // that error_name can translate.
    const ssize_t listed = libusb_get_device_list(nullptr, &list);
    if (listed < 0) {
        kvt::diag_write(stderr, "Failed to get device list: %s\n", kvt::usb::error_name(static_cast<int>(listed)));
        return KVT_ERR_USB_IO;
    }

    // count holds the capacity on entry and the number written on success; the error returns leave
    // it unchanged. With room for 4 and 6 readable devices, the first 4 are stored and the result
    // is still KVT_OK.
    const int32_t capacity = *count;
    int32_t written = 0;
    for (ssize_t i = 0; i < listed && written < capacity; ++i) {
        libusb_device_descriptor descriptor;
        // A skipped device takes no slot, so the records stay contiguous from infos[0].
        if (libusb_get_device_descriptor(list[i], &descriptor) != 0) continue;
        fill_scanned_record(list[i], descriptor, infos[written]);
        ++written;
    }
    // The 1 also drops the list's reference to each device; the records keep plain values and no
    // device pointers, so they outlive it.
    libusb_free_device_list(list, 1);
    *count = written;
    return KVT_OK;
}

}  // extern "C"
