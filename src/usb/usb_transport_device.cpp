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
    // Links of the transport's list of open devices (the ones whose handle is set).
    kvt_usb_device *previous_open;
    kvt_usb_device *next_open;
};

namespace {

constexpr int claimed_interface = 0;
constexpr std::size_t serial_limit = sizeof(kvt_device_info::usb_serial) - 1;
constexpr std::size_t product_limit = sizeof(kvt_device_info::product) - 1;

kvt_usb_device *g_open_devices = nullptr;

void track_open(kvt_usb_device *dev) {
    dev->previous_open = nullptr;
    dev->next_open = g_open_devices;
    if (g_open_devices != nullptr) g_open_devices->previous_open = dev;
    g_open_devices = dev;
}

void untrack_open(kvt_usb_device *dev) {
    if (dev->previous_open != nullptr) {
        dev->previous_open->next_open = dev->next_open;
    } else if (g_open_devices == dev) {
        g_open_devices = dev->next_open;
    }
    if (dev->next_open != nullptr) dev->next_open->previous_open = dev->previous_open;
    dev->previous_open = nullptr;
    dev->next_open = nullptr;
}

// Lets go of the device: interface 0, the handle and the place in the open list; state 0.
void close_handle(kvt_usb_device *dev) {
    if (dev->handle == nullptr) return;
    libusb_release_interface(dev->handle, claimed_interface);
    libusb_close(dev->handle);
    dev->handle = nullptr;
    dev->state = KVT_USB_STATE_CLOSED;
    untrack_open(dev);
}

// What the caller's record asks for. Text fields are read within their arrays, so a record
// whose fields lack a terminator cannot lead a comparison past them.
struct Wanted {
    bool by_position;
    uint8_t bus_number;
    uint8_t device_address;
    bool by_serial;
    char serial[sizeof(kvt_device_info::usb_serial) + 1];
    char product[sizeof(kvt_device_info::product) + 1];
};

Wanted wanted_from(const kvt_device_info &info) {
    Wanted wanted{};
    wanted.bus_number = info.bus_number;
    wanted.device_address = info.device_address;
    wanted.by_position = info.bus_number != 0 || info.device_address != 0;
    const char *source = info.usb_serial[0] != '\0' ? info.usb_serial : info.serial_number;
    std::memcpy(wanted.serial, source, sizeof info.usb_serial);
    wanted.by_serial = wanted.serial[0] != '\0';
    std::memcpy(wanted.product, info.product, sizeof info.product);
    return wanted;
}

bool is_makers_device(libusb_device *device, libusb_device_descriptor &descriptor) {
    return libusb_get_device_descriptor(device, &descriptor) == 0 && descriptor.idVendor == KVT_USB_VID &&
           descriptor.idProduct == KVT_USB_PID;
}

bool at_position(libusb_device *device, const Wanted &wanted) {
    return libusb_get_bus_number(device) == wanted.bus_number &&
           libusb_get_device_address(device) == wanted.device_address;
}

// What a temporary handle tells of a device that is not open yet. Strings are read as UTF-8 and
// cut as HID enumeration cuts those fields, so they compare with the record's own.
struct Probe {
    bool opened;
    bool serial_matches;   // also when no serial number is wanted
    bool product_matches;  // read only when it can still decide, that is after a serial match
};

Probe probe(libusb_device *device, const libusb_device_descriptor &descriptor, const Wanted &wanted, bool by_product) {
    Probe result{false, false, false};
    libusb_device_handle *handle = nullptr;
    if (libusb_open(device, &handle) != 0 || handle == nullptr) return result;
    result.opened = true;
    kvt::usb::DeviceStrings strings(handle);
    result.serial_matches = true;
    if (wanted.by_serial) {
        char serial[serial_limit + 1] = {};
        strings.utf8(descriptor.iSerialNumber, serial, serial_limit);
        result.serial_matches = std::strcmp(serial, wanted.serial) == 0;
    }
    if (result.serial_matches && by_product) {
        char product[product_limit + 1] = {};
        strings.utf8(descriptor.iProduct, product, product_limit);
        result.product_matches = std::strcmp(product, wanted.product) == 0;
    }
    libusb_close(handle);
    return result;
}

// The device the record describes: the one at its position, found without opening any device;
// else (the device has moved, or the record has no position) the one with its serial number. A
// record that names neither takes any of the maker's devices. Where that leaves several, the
// first whose product string equals the record's wins, else the first in libusb's order. Null
// when none qualifies: a record that names a device never gets another one.
libusb_device *choose_device(libusb_device **list, ssize_t listed, const Wanted &wanted) {
    ssize_t makers = 0;
    for (ssize_t i = 0; i < listed; ++i) {
        libusb_device_descriptor descriptor;
        if (!is_makers_device(list[i], descriptor)) continue;
        if (wanted.by_position && at_position(list[i], wanted)) return list[i];
        ++makers;
    }
    if (wanted.by_position && !wanted.by_serial) return nullptr;

    // Equal serial numbers can leave several; any device leaves several when more than one is attached.
    const bool by_product = wanted.product[0] != '\0' && (wanted.by_serial || makers > 1);
    libusb_device *first = nullptr;
    for (ssize_t i = 0; i < listed; ++i) {
        libusb_device_descriptor descriptor;
        if (!is_makers_device(list[i], descriptor)) continue;
        if (!wanted.by_serial && !by_product) return list[i];
        const Probe found = probe(list[i], descriptor, wanted, by_product);
        // A device that cannot be opened has no serial number to match, but it is still "any device".
        if (wanted.by_serial && !(found.opened && found.serial_matches)) continue;
        if (found.product_matches) return list[i];
        if (first == nullptr) first = list[i];
    }
    return first;
}

int32_t effective_timeout(int32_t timeout_ms) { return timeout_ms > 0 ? timeout_ms : KVT_USB_DEFAULT_TIMEOUT_MS; }

}  // namespace

namespace kvt::usb {

void close_open_devices() {
    while (g_open_devices != nullptr) close_handle(g_open_devices);
}

}  // namespace kvt::usb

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
        kvt::diag_write(stderr, "Device not found (VID=%04X PID=%04X bus=%d addr=%d)\n", KVT_USB_VID, KVT_USB_PID,
                        info->bus_number, info->device_address);
        return KVT_ERR_USB_OPEN;
    }

    const int opened = libusb_open(chosen, &dev->handle);
    libusb_free_device_list(list, 1);  // the open handle keeps its own reference
    if (opened < 0 || dev->handle == nullptr) {
        kvt_free(dev);
        kvt::diag_write(stderr, "Failed to open device (VID=%04X PID=%04X): %s\n", KVT_USB_VID, KVT_USB_PID,
                        kvt::usb::error_name(opened));
        return KVT_ERR_USB_OPEN;
    }

    const int claimed = libusb_claim_interface(dev->handle, claimed_interface);
    if (claimed < 0) {
        kvt::diag_write(stderr, "Failed to claim interface: %s\n", kvt::usb::error_name(claimed));
        libusb_close(dev->handle);
        kvt_free(dev);
        return KVT_ERR_USB_CLAIM;
    }

    dev->state = KVT_USB_STATE_OPEN;
    track_open(dev);
    *out = dev;
    return KVT_OK;
}

void kvt_usb_device_destroy(kvt_usb_device *dev) {
    if (dev == nullptr) return;
    close_handle(dev);
    kvt_free(dev);
}

int32_t kvt_usb_device_get_state(const kvt_usb_device *dev) {
    return dev != nullptr ? dev->state : KVT_USB_STATE_CLOSED;
}

kvt_status kvt_usb_device_send(kvt_usb_device *dev, const uint8_t *data, int32_t len, int32_t timeout_ms) {
    if (dev == nullptr || data == nullptr || len <= 0) return KVT_ERR_INVALID_PARAM;
    if (dev->state != KVT_USB_STATE_OPEN) return KVT_ERR_NOT_READY;
    int moved = 0;
    // libusb takes a mutable buffer for both directions; it only reads an OUT buffer.
    const int result = libusb_bulk_transfer(dev->handle, KVT_USB_EP_OUT, const_cast<uint8_t *>(data), len, &moved,
                                            static_cast<unsigned>(effective_timeout(timeout_ms)));
    if (result < 0) {
        kvt::diag_write(stderr, "Send failed: %s\n", kvt::usb::error_name(result));
        return KVT_ERR_USB_IO;
    }
    return KVT_OK;
}

kvt_status kvt_usb_device_receive(kvt_usb_device *dev, uint8_t *buf, int32_t *len, int32_t timeout_ms) {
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
