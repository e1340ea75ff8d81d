// The USB bulk transport against emulated products: scan, device selection, open and claim
// failures, transfers and their time-outs.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "kvt_comm.h"
#include "kvt_emulator.h"
#include "support/capture.h"

namespace {

using Clock = std::chrono::steady_clock;

kvt_emu::Testbed *g_testbed = nullptr;

// One testbed for the process: libusb keeps following it through uevents, so scenarios only
// have to unplug what they attached.
class TestbedEnvironment : public testing::Environment {
public:
    void SetUp() override { g_testbed = new kvt_emu::Testbed(); }
    void TearDown() override {
        kvt_usb_phy_cleanup();
        delete g_testbed;
        g_testbed = nullptr;
    }
};

const testing::Environment *const g_environment = testing::AddGlobalTestEnvironment(new TestbedEnvironment);

class Transport : public testing::Test {
protected:
    void TearDown() override {
        for (kvt_usb_device *dev : open_) kvt_usb_device_destroy(dev);
        g_testbed->unplug_all();
    }

    static kvt_emu::ProductId attach(const std::string &serial, uint8_t address = 0) {
        kvt_emu::ProductSpec spec;
        spec.serial = serial;
        spec.address = address;
        return g_testbed->add(spec);
    }

    static kvt_device_info record(const char *serial = "", uint8_t bus = 0, uint8_t address = 0) {
        kvt_device_info info;
        std::memset(&info, 0, sizeof info);
        std::strncpy(info.usb_serial, serial, sizeof info.usb_serial - 1);
        info.bus_number = bus;
        info.device_address = address;
        return info;
    }

    // Creates a device and returns which emulated product it opened (the one with a claim).
    kvt_usb_device *create(const kvt_device_info &info) {
        kvt_usb_device *dev = nullptr;
        EXPECT_EQ(kvt_usb_device_create(&info, &dev), KVT_OK);
        if (dev != nullptr) open_.push_back(dev);
        return dev;
    }

    std::vector<kvt_usb_device *> open_;
};

TEST_F(Transport, ScanListsEveryDeviceWithPositionAndStrings) {
    const kvt_emu::ProductId capture = attach("SN-A");
    kvt_emu::ProductSpec other;
    other.vendor_id = 0x046D;
    other.product_id = 0xC077;
    other.manufacturer = "Other Maker";
    other.product = "";
    other.serial.reset();
    const kvt_emu::ProductId foreign = g_testbed->add(other);

    kvt_device_info infos[4];
    int32_t count = 4;
    ASSERT_EQ(kvt_usb_device_scan(infos, &count), KVT_OK);
    ASSERT_EQ(count, 2);
    const kvt_device_info *a = infos[0].vendor_id == 0x0483 ? &infos[0] : &infos[1];
    const kvt_device_info *b = a == &infos[0] ? &infos[1] : &infos[0];

    EXPECT_STREQ(a->name, "TP7704-4K HDMI USB Capture");
    EXPECT_STREQ(a->product, "TP7704-4K HDMI USB Capture");
    EXPECT_STREQ(a->manufacturer, "KVT Video");
    EXPECT_STREQ(a->serial_number, "SN-A");
    EXPECT_STREQ(a->usb_serial, "SN-A");
    EXPECT_EQ(a->bus_number, g_testbed->bus_number(capture));
    EXPECT_EQ(a->device_address, g_testbed->device_address(capture));

    EXPECT_STREQ(b->name, "046D:C077");
    EXPECT_STREQ(b->manufacturer, "Other Maker");
    EXPECT_STREQ(b->serial_number, "");
    EXPECT_EQ(b->product_id, 0xC077);
    EXPECT_EQ(b->device_address, g_testbed->device_address(foreign));

    int32_t one = 1;
    ASSERT_EQ(kvt_usb_device_scan(infos, &one), KVT_OK);
    EXPECT_EQ(one, 1);
}

TEST_F(Transport, SendAndReceiveThroughTheEmulatedProduct) {
    const kvt_emu::ProductId id = attach("SN-A");
    kvt_usb_device *dev = create(record());
    ASSERT_NE(dev, nullptr);
    EXPECT_EQ(kvt_usb_device_get_state(dev), KVT_USB_STATE_OPEN);
    EXPECT_EQ(g_testbed->claimed_interfaces(id), 1);

    std::vector<uint8_t> frame(576, 0);
    const uint8_t head[] = {0xA5, 0x6C, 0x18, 0x00, 0x81, 0x01, 0x03};
    std::memcpy(frame.data(), head, sizeof head);
    frame[16] = 20;
    uint32_t sum = 0;
    for (int i = 0; i < 21; ++i) sum += frame[i];
    frame[21] = static_cast<uint8_t>(sum);
    frame[22] = static_cast<uint8_t>(sum >> 8);
    frame[23] = 0xAE;
    ASSERT_EQ(kvt_usb_device_send(dev, frame.data(), 576, 0), KVT_OK);

    uint8_t answer[576];
    int32_t len = sizeof answer;
    ASSERT_EQ(kvt_usb_device_receive(dev, answer, &len, 0), KVT_OK);
    EXPECT_EQ(len, 64);
    EXPECT_EQ(answer[0], 0xF5);
    const auto received = g_testbed->received(id);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].error, kvt_emu::FrameError::none);
    EXPECT_EQ(received[0].command, 20);
}

}  // namespace
