// The products kvtctl works on: found by serial number in a fresh scan, opened over USB for the
// device and codec commands, and reached through the chip SDK for the chip commands.
#pragma once

#include <string>
#include <vector>

#include "kvt_comm.h"

namespace kvtctl {

// What a command works on.
enum class ProductKind {
    none,     // no product (list, version)
    any,      // a product of any recognised model (info, name)
    capture,  // the capture model, which alone has a codec and a chip
};

// Every recognised product attached now.
std::vector<kvt_model_entry> scan_products();

// The serial number a product answers to: its USB serial, else its HID serial number.
std::string serial_of(const kvt_model_entry &entry);
std::string model_name(kvt_model_type type);

// The product with this serial number; KVT_ERR_NOT_FOUND (exit status 1) when none has it.
kvt_model_entry find_product(const std::string &serial);

// The serial number of the only attached product of the kind, which is said on standard error
// ("using ..."); with none or several a usage error that lists the attached products.
std::string only_product_serial(ProductKind kind);

// A usage error unless the product is the capture model, which alone has a codec and a chip.
void require_capture_model(const kvt_model_entry &entry, const std::string &command);

// The product's USB device, open, and a model handle over it.
class OpenProduct {
public:
    explicit OpenProduct(const kvt_model_entry &entry);
    ~OpenProduct();
    OpenProduct(const OpenProduct &) = delete;
    OpenProduct &operator=(const OpenProduct &) = delete;

    kvt_usb_device *device() const { return device_; }
    kvt_model_handle *handle() const { return handle_; }
    const std::string &serial() const { return serial_; }

private:
    std::string serial_;
    kvt_usb_device *device_ = nullptr;
    kvt_model_handle *handle_ = nullptr;
};

}  // namespace kvtctl
