// What the library sees of Wine's platform: Wine's own virtual HID interfaces (none of them the
// maker's) and no USB device for libusb.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>

#include "kvt_comm.h"
#include "support/capture.h"

namespace {

// Calls the library with Wine's real HID and USB layers beneath it and no fake in between. The HID
// scan has to find interfaces, but none under the maker's IDs; the USB scan finds nothing, and an
// open fails with one line on standard error. The last test times the cleanup, whose wait depends
// on an init before it.
TEST(WineHid, ListsWinesOwnInterfacesButNoneOfTheMakers) {
    kvt_device_info infos[32];
    int32_t count = 32;
    ASSERT_EQ(kvt_hid_scan_devices(0, 0, infos, &count), KVT_OK);
    EXPECT_GE(count, 1);
    for (int32_t i = 0; i < count; ++i) {
        EXPECT_NE(infos[i].name[0], '\0') << i;
        EXPECT_STREQ(infos[i].serial_number, infos[i].usb_serial) << i;
        EXPECT_EQ(infos[i].bus_number, 0) << i;
        EXPECT_EQ(infos[i].device_address, 0) << i;
    }
    // With a single interface, a capacity of one could not show that the scan stops early.
    if (count > 1) {
        int32_t one = 1;
        ASSERT_EQ(kvt_hid_scan_devices(0, 0, infos, &one), KVT_OK);
        EXPECT_EQ(one, 1);
    }

    count = 32;
    ASSERT_EQ(kvt_hid_scan_devices(KVT_USB_VID, KVT_USB_PID, infos, &count), KVT_OK);
    EXPECT_EQ(count, 0);
}

TEST(WineUsb, NoDeviceIsListedOrOpened) {
    kvt_device_info infos[4];
    int32_t count = 4;
    ASSERT_EQ(kvt_usb_device_scan(infos, &count), KVT_OK);
    EXPECT_EQ(count, 0);

    kvt_device_info wanted;
    std::memset(&wanted, 0, sizeof wanted);
    kvt_usb_device *dev = nullptr;
    kvt_status status = KVT_OK;
    // The record is all zeros, yet the line names 0483 and 5750: the IDs are not taken from it,
    // whereas bus and address are.
    const std::string err = kvt_test::capture_stderr([&] { status = kvt_usb_device_create(&wanted, &dev); });
    EXPECT_EQ(status, KVT_ERR_USB_OPEN);
    EXPECT_EQ(dev, nullptr);
    EXPECT_EQ(err, "Device not found (VID=0483 PID=5750 bus=0 addr=0)\n");

    wanted.bus_number = 3;
    wanted.device_address = 17;
    const std::string err2 = kvt_test::capture_stderr([&] { status = kvt_usb_device_create(&wanted, &dev); });
    EXPECT_EQ(status, KVT_ERR_USB_OPEN);
    EXPECT_EQ(err2, "Device not found (VID=0483 PID=5750 bus=3 addr=17)\n");
}

TEST(WineUsb, CleanupWaitsOnlyWhenLibusbRuns) {
    using Clock = std::chrono::steady_clock;
    // The init gives the first cleanup something to wait for; the second one finds nothing running
    // and must return quickly.
    ASSERT_EQ(kvt_usb_phy_init(), KVT_OK);
    auto start = Clock::now();
    kvt_usb_phy_cleanup();
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(490));
    start = Clock::now();
    kvt_usb_phy_cleanup();
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(200));
}

}  // namespace
