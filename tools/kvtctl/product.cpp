/*
 * Finds attached products by scanning afresh, picks one by serial number or as the only one that
 * fits, and opens it. Lookups return copies of scan entries, and OpenProduct turns such an entry
 * into an open USB device with a model handle on top. The code counts on usage_error, and on check
 * given a failing status, not to return.
 */
#include "product.h"

#include "failure.h"
#include "messages.h"

namespace kvtctl {

std::vector<kvt_model_entry> scan_products() {
    std::vector<kvt_model_entry> entries(KVT_MODEL_TABLE_SIZE);
    // Goes in as the room in the table and comes back as the number of entries filled, to which
    // the vector is then cut.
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
    // A second pass, so that a USB serial match further down the list beats an HID match higher
    // up: if the first entry has HID serial A and the second has USB serial A, the second is
    // returned.
    for (const kvt_model_entry &entry : entries) {
        if (serial == entry.info.serial_number) return entry;
    }
    check(KVT_ERR_NOT_FOUND, "no attached product has the serial number '" + serial + "'");
    return {};
}

namespace {

// The catalogue itself names the capture model's type: the tool keeps no copy of its table.
kvt_model_type capture_model() { return kvt_model_detect_type("TP7704"); }

// "TP7704-000001 (TP7704-4K), KX3510-000002 (KX3510-12G)".
std::string describe(const std::vector<kvt_model_entry> &entries) {
    std::string text;
    for (const kvt_model_entry &entry : entries) {
        if (!text.empty()) text += ", ";
        text += serial_of(entry) + " (" + model_name(entry.model_type) + ")";
    }
    return text;
}

}  // namespace

std::string only_product_serial(ProductKind kind) {
    const std::vector<kvt_model_entry> attached = scan_products();
    std::vector<kvt_model_entry> fitting;
    for (const kvt_model_entry &entry : attached) {
        // ProductKind::any lets each entry through; capture keeps those of the capture model's
        // type.
        if (kind != ProductKind::capture || entry.model_type == capture_model()) fitting.push_back(entry);
    }
    const std::string wanted = kind == ProductKind::capture ? model_name(capture_model()) : "product";
    if (fitting.size() == 1) {
        const std::string serial = serial_of(fitting.front());
        say("using " + (kind == ProductKind::capture ? serial : describe(fitting)) + ", the only " + wanted +
            " attached");
        return serial_of(fitting.front());
    }
    if (fitting.empty()) {
        // The attached list can be non-empty here only for capture, when products of other models
        // are present.
        usage_error("no " + wanted + " is attached" +
                    (attached.empty() ? std::string() : " (attached: " + describe(attached) + ")"));
    }
    const std::string several = kind == ProductKind::capture ? wanted + " devices" : "products";
    usage_error(std::to_string(fitting.size()) + " " + several + " are attached: " + describe(fitting) +
                "; give the SERIAL of one");
}

void require_capture_model(const kvt_model_entry &entry, const std::string &command) {
    const kvt_model_type capture = capture_model();
    if (entry.model_type != capture) {
        usage_error("'" + command + "' works on the " + model_name(capture) + " only; " + serial_of(entry) + " is a " +
                    model_name(entry.model_type));
    }
}

OpenProduct::OpenProduct(const kvt_model_entry &entry) : serial_(serial_of(entry)) {
    check(kvt_device_open_usb(&entry.info, &device_), "cannot open " + serial_);
    const kvt_status status = kvt_model_create(device_, &handle_);
    // A constructor that throws runs no destructor, so the device opened above is closed by hand
    // before check reports the status.
    if (status != KVT_OK) {
        kvt_device_close(device_);
        check(status, "cannot open " + serial_);
    }
}

OpenProduct::~OpenProduct() {
    // The handle was made over the device, so it goes first.
    kvt_model_destroy(handle_);
    kvt_device_close(device_);
}

}  // namespace kvtctl
