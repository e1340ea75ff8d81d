// One emulated product inside the testbed: its sysfs places, what it keeps, and the URBs its
// usbdevfs handler holds for each client that opened the device node.
#pragma once

#include <umockdev.h>

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "kvt_emulator.h"

namespace kvt_emu {

// URBs of one open file of the device node; usbdevfs reaps them per file.
struct ClientUrbs {
    std::deque<UMockdevIoctlData *> completed;   // ready to be reaped, in completion order
    std::deque<UMockdevIoctlData *> waiting_in;  // bulk IN with no answer to carry yet
    std::deque<UMockdevIoctlData *> hanging;     // bulk OUT the product does not take
};

struct EmulatedDevice {
    ProductSetup setup;
    std::uint8_t bus = 0;
    std::uint8_t address = 0;
    std::string usb_syspath;   // /sys/devices/... of the USB device
    std::string node_path;     // /dev/bus/usb/BBB/DDD
    UMockdevIoctlBase *handler = nullptr;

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

// Answers libusb's usbdevfs requests on the device node for this device.
void attach_usbdevfs_handler(UMockdevTestbed *testbed, EmulatedDevice &device);
// Drops the URBs still held (at teardown, after the handler is detached).
void release_client_urbs(EmulatedDevice &device);

}  // namespace kvt_emu
