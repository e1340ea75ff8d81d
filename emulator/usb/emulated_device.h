// One emulated product inside the testbed: its sysfs places, what it keeps, and the URBs its
// usbdevfs handler holds for each client that opened the device node.
#pragma once

#include <umockdev.h>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kvt_emulator.h"

namespace kvt_emu {

// umockdev_ioctl_data_resolve hands its caller a reference of its own (the parent keeps another
// for writing the data back to the client); this releases the caller's one.
struct IoctlDataUnref {
    void operator()(UMockdevIoctlData *data) const { g_object_unref(data); }
};
using ResolvedData = std::unique_ptr<UMockdevIoctlData, IoctlDataUnref>;

// The caller's memory of size bytes at offset of an ioctl argument; null when unreachable.
ResolvedData resolve_data(UMockdevIoctlData *parent, std::size_t offset, std::size_t size);

// URBs of one open file of the device node; usbdevfs reaps them per file.
struct ClientUrbs {
    std::deque<ResolvedData> completed;   // ready to be reaped, in completion order
    std::deque<ResolvedData> waiting_in;  // bulk IN with no answer to carry yet
    std::deque<ResolvedData> hanging;     // bulk OUT the product does not take
};

// The product's hidraw node and what the kernel's HID driver made of the product's strings.
struct HidrawNode {
    std::string node_path;  // /dev/hidrawN
    std::uint16_t vendor_id = 0;
    std::uint16_t product_id = 0;
    std::string name;  // HID_NAME: manufacturer and product, within the driver's 128 bytes
    std::string phys;  // HID_PHYS
    std::string uniq;  // HID_UNIQ: the serial number, within the driver's 64 bytes
    std::vector<std::uint8_t> report_descriptor;
    UMockdevIoctlBase *handler = nullptr;
};

// The hidraw node of a product as the kernel's USB HID driver names it.
HidrawNode hidraw_node(const ProductSetup &setup, const std::string &node_path, const std::string &phys,
                       const std::vector<std::uint8_t> &report_descriptor);

struct EmulatedDevice {
    ProductSetup setup;
    std::uint8_t bus = 0;
    std::uint8_t address = 0;
    std::string usb_syspath;  // /sys/devices/... of the USB device
    std::string node_path;    // /dev/bus/usb/BBB/DDD
    UMockdevIoctlBase *handler = nullptr;
    HidrawNode hidraw;  // fixed once added, so its handler needs no lock

    // Everything below is shared with umockdev's handler thread and guarded by lock.
    mutable std::mutex lock;
    ProductState state;
    Faults faults;
    bool unplugged = false;
    int claimed = 0;
    UMockdevIoctlClient *claim_owner = nullptr;  // the open file holding interface 0
    std::vector<ReceivedFrame> received;
    std::vector<std::uint8_t> string_requests;
    std::deque<std::vector<std::uint8_t>> answers;  // answers not yet read from endpoint 0x81
    std::map<UMockdevIoctlClient *, ClientUrbs> clients;
};

// Attaches a handler to a device node of the testbed; throws std::runtime_error naming the kind
// of handler when umockdev refuses.
void attach_to_node(UMockdevTestbed *testbed, UMockdevIoctlBase *handler, const std::string &node_path,
                    const char *kind);
// Answers libusb's usbdevfs requests on the device node for this device.
void attach_usbdevfs_handler(UMockdevTestbed *testbed, EmulatedDevice &device);
// Answers the hidraw requests on the product's hidraw node.
void attach_hidraw_handler(UMockdevTestbed *testbed, HidrawNode &node);
// Drops the URBs still held (at teardown, after the handler is detached).
void release_client_urbs(EmulatedDevice &device);

}  // namespace kvt_emu
