#include "product.h"

#include "failure.h"

namespace kvtctl {

std::vector<kvt_model_entry> scan_products() {
    std::vector<kvt_model_entry> entries(KVT_MODEL_TABLE_SIZE);
    int32_t count = static_cast<int32_t>(entries.size());
    check(kvt_model_scan_devices(entries.data(), &count), "cannot list the attached products");
    entries.resize(static_cast<std::size_t>(count));
    return entries;
}

std::string serial_of(const kvt_model_entry &entry) {
    return entry.info.usb_serial[0] != '\0' ? entry.info.usb_serial : entry.info.serial_number;
}

std::string model_name(kvt_model_type type) {
    char name[64] = {};
    kvt_model_get_type_name(type, name, static_cast<int32_t>(sizeof name));
    return name;
}

kvt_model_entry find_product(const std::string &serial) {
    const std::vector<kvt_model_entry> entries = scan_products();
    // The same order as the library's own lookup: USB serial first, then the HID serial number.
    for (const kvt_model_entry &entry : entries) {
        if (serial == entry.info.usb_serial) return entry;
    }
    for (const kvt_model_entry &entry : entries) {
        if (serial == entry.info.serial_number) return entry;
    }
    check(KVT_ERR_NOT_FOUND, "no attached product has the serial number '" + serial + "'");
    return {};
}

void require_capture_model(const kvt_model_entry &entry, const std::string &command) {
    // The catalogue itself names the capture model's type: the tool keeps no copy of its table.
    const kvt_model_type capture = kvt_model_detect_type("TP7704");
    if (entry.model_type != capture) {
        usage_error("'" + command + "' works on the " + model_name(capture) + " only; " + serial_of(entry) +
                    " is a " + model_name(entry.model_type));
    }
}

OpenProduct::OpenProduct(const kvt_model_entry &entry) : serial_(serial_of(entry)) {
    check(kvt_device_open_usb(&entry.info, &device_), "cannot open " + serial_);
    const kvt_status status = kvt_model_create(device_, &handle_);
    if (status != KVT_OK) {
        kvt_device_close(device_);
        check(status, "cannot open " + serial_);
    }
}

OpenProduct::~OpenProduct() {
    kvt_model_destroy(handle_);
    kvt_device_close(device_);
}

}  // namespace kvtctl
