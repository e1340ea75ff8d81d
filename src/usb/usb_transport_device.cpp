// USB bulk transport: choosing, opening and claiming one of the maker's devices, and the bulk
// transfers on its two endpoints.
#include <libusb.h>

#include <cstring>

#include "core/diag.h"
#include "usb/usb_transport.h"

struct kvt_usb_device {
    libusb_device_handle *handle;
    kvt_device_info info;  // the caller's record, as given to create
    int32_t state;
};

namespace {

constexpr int kInterface = 0;

// What the caller's record asks for. Text fields are read within their arrays, so a record
// whose serial field lacks a terminator cannot lead the comparison past it.
struct Wanted {
    bool by_position;
    uint8_t bus_number;
    uint8_t device_address;
    bool by_serial;
    char serial[sizeof(kvt_device_info::usb_serial) + 1];
};

Wanted wanted_from(const kvt_device_info &info) {
    Wanted wanted{};
    wanted.bus_number = info.bus_number;
    wanted.device_address = info.device_address;
    wanted.by_position = info.bus_number != 0 || info.device_address != 0;
    const char *source = info.usb_serial[0] != '\0' ? info.usb_serial : info.serial_number;
    std::memcpy(wanted.serial, source, sizeof info.usb_serial);
    wanted.by_serial = wanted.serial[0] != '\0';
    return wanted;
}

bool is_makers_device(libusb_device *device, libusb_device_descriptor &descriptor) {
    return libusb_get_device_descriptor(device, &descriptor) == 0 &&
           descriptor.idVendor == KVT_USB_VID && descriptor.idProduct == KVT_USB_PID;
}

bool has_serial(libusb_device *device, uint8_t serial_index, const char *serial) {
    if (serial_index == 0) return false;
    libusb_device_handle *probe = nullptr;
    if (libusb_open(device, &probe) != 0 || probe == nullptr) return false;
    unsigned char sn_buf[64];
    std::memset(sn_buf, 0, sizeof sn_buf);
    const int length = libusb_get_string_descriptor_ascii(probe, serial_index, sn_buf, sizeof sn_buf);
    libusb_close(probe);
    return length > 0 && std::strcmp(reinterpret_cast<const char *>(sn_buf), serial) == 0;
}

// The device at the wanted position, else the first with the wanted serial number, else the
// first of the maker's devices; null when none of them is attached.
libusb_device *choose_device(libusb_device **list, ssize_t listed, const Wanted &wanted) {
    libusb_device *serial_match = nullptr;
    libusb_device *fallback = nullptr;
    for (ssize_t i = 0; i < listed; ++i) {
        libusb_device_descriptor descriptor;
        if (!is_makers_device(list[i], descriptor)) continue;
        if (wanted.by_position && libusb_get_bus_number(list[i]) == wanted.bus_number &&
            libusb_get_device_address(list[i]) == wanted.device_address) {
            return list[i];
        }
        if (wanted.by_serial && serial_match == nullptr &&
            has_serial(list[i], descriptor.iSerialNumber, wanted.serial)) {
            serial_match = list[i];
        }
        if (fallback == nullptr) fallback = list[i];
    }
    return serial_match != nullptr ? serial_match : fallback;
}

int32_t effective_timeout(int32_t timeout_ms) {
    return timeout_ms > 0 ? timeout_ms : KVT_USB_DEFAULT_TIMEOUT_MS;
}

}  // namespace

extern "C" {

kvt_status kvt_usb_device_create(const kvt_device_info *info, kvt_usb_device **out) {
    if (info == nullptr || out == nullptr) return KVT_ERR_INVALID_PARAM;
    const kvt_status started = kvt::usb::ensure_started();
    if (started != KVT_OK) return started;

    auto *dev = static_cast<kvt_usb_device *>(kvt_calloc(1, sizeof(kvt_usb_device)));
    if (dev == nullptr) return KVT_ERR_NO_MEMORY;
    std::memcpy(&dev->info, info, sizeof dev->info);
    dev->state = KVT_USB_STATE_CLOSED;

    libusb_device **list = nullptr;
    const ssize_t listed = libusb_get_device_list(nullptr, &list);
    if (listed < 0) {
        kvt_free(dev);
        kvt::diag_write(stderr, "Failed to get device list\n");
        return KVT_ERR_USB_IO;
    }

    libusb_device *chosen = choose_device(list, listed, wanted_from(*info));
    if (chosen == nullptr) {
        libusb_free_device_list(list, 1);
        kvt_free(dev);
        kvt::diag_write(stderr, "Device not found (VID=%04X PID=%04X bus=%d addr=%d)\n", KVT_USB_VID,
                        KVT_USB_PID, info->bus_number, info->device_address);
        return KVT_ERR_USB_OPEN;
    }

    const int opened = libusb_open(chosen, &dev->handle);
    libusb_free_device_list(list, 1);  // the open handle keeps its own reference
    if (opened < 0 || dev->handle == nullptr) {
        kvt_free(dev);
        kvt::diag_write(stderr, "Failed to open device (VID=%04X PID=%04X): %s\n", KVT_USB_VID,
                        KVT_USB_PID, kvt::usb::error_name(opened));
        return KVT_ERR_USB_OPEN;
    }

    const int claimed = libusb_claim_interface(dev->handle, kInterface);
    if (claimed < 0) {
        kvt::diag_write(stderr, "Failed to claim interface: %s\n", kvt::usb::error_name(claimed));
        libusb_close(dev->handle);
        kvt_free(dev);
        return KVT_ERR_USB_CLAIM;
    }

    dev->state = KVT_USB_STATE_OPEN;
    *out = dev;
    return KVT_OK;
}

void kvt_usb_device_destroy(kvt_usb_device *dev) {
    if (dev == nullptr) return;
    if (dev->handle != nullptr) {
        libusb_release_interface(dev->handle, kInterface);
        libusb_close(dev->handle);
    }
    kvt_free(dev);
}

int32_t kvt_usb_device_get_state(const kvt_usb_device *dev) {
    return dev != nullptr ? dev->state : KVT_USB_STATE_CLOSED;
}

kvt_status kvt_usb_device_send(kvt_usb_device *dev, const uint8_t *data, int32_t len,
                               int32_t timeout_ms) {
    if (dev == nullptr || data == nullptr || len <= 0) return KVT_ERR_INVALID_PARAM;
    if (dev->state != KVT_USB_STATE_OPEN) return KVT_ERR_NOT_READY;
    int moved = 0;
    // libusb takes a mutable buffer for both directions; it only reads an OUT buffer.
    const int result = libusb_bulk_transfer(dev->handle, KVT_USB_EP_OUT, const_cast<uint8_t *>(data),
                                            len, &moved, static_cast<unsigned>(effective_timeout(timeout_ms)));
    if (result < 0) {
        kvt::diag_write(stderr, "Send failed: %s\n", kvt::usb::error_name(result));
        return KVT_ERR_USB_IO;
    }
    return KVT_OK;
}

kvt_status kvt_usb_device_receive(kvt_usb_device *dev, uint8_t *buf, int32_t *len,
                                  int32_t timeout_ms) {
    if (dev == nullptr || buf == nullptr || len == nullptr || *len <= 0) return KVT_ERR_INVALID_PARAM;
    if (dev->state != KVT_USB_STATE_OPEN) return KVT_ERR_NOT_READY;
    int moved = 0;
    const int result = libusb_bulk_transfer(dev->handle, KVT_USB_EP_IN, buf, *len, &moved,
                                            static_cast<unsigned>(effective_timeout(timeout_ms)));
    if (result == LIBUSB_ERROR_TIMEOUT) return KVT_ERR_USB_IO;
    if (result < 0) {
        kvt::diag_write(stderr, "Receive failed: %s\n", kvt::usb::error_name(result));
        return KVT_ERR_USB_IO;
    }
    *len = moved;
    return KVT_OK;
}

kvt_status kvt_usb_device_get_info(const kvt_usb_device *dev, kvt_device_info *out) {
    if (dev == nullptr || out == nullptr) return KVT_ERR_INVALID_PARAM;
    std::memcpy(out, &dev->info, sizeof *out);
    return KVT_OK;
}

}  // extern "C"
