// One emulated USB bus for a whole test program, and the helpers the transport, device, model,
// facade and codec suites share to attach products, find their records and read what they
// received.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kvt_comm.h"
#include "kvt_emulator.h"

namespace kvt_test {

inline kvt_emu::Testbed *g_testbed = nullptr;

// libusb keeps following the testbed through uevents, so one testbed serves every scenario;
// each scenario unplugs what it attached.
class EmulatedBusEnvironment : public testing::Environment {
public:
    void SetUp() override { g_testbed = new kvt_emu::Testbed(); }
    void TearDown() override {
        kvt_usb_phy_cleanup();
        delete g_testbed;
        g_testbed = nullptr;
    }
};

inline const testing::Environment *const g_bus_environment =
    testing::AddGlobalTestEnvironment(new EmulatedBusEnvironment);

inline kvt_emu::Testbed &bus() { return *g_testbed; }

inline kvt_emu::ProductSetup capture_spec(const std::string &serial) {
    kvt_emu::ProductSetup setup;
    setup.serial = serial;
    return setup;
}

inline kvt_emu::ProductId attach_capture(const std::string &serial) { return bus().add(capture_spec(serial)); }

// The device layer's HID record of the attached product with this serial number.
inline kvt_device_info hid_record(const std::string &serial) {
    kvt_device_info infos[8];
    int32_t count = 8;
    EXPECT_EQ(kvt_device_scan_usb(infos, &count), KVT_OK);
    for (int32_t i = 0; i < count; ++i) {
        if (serial == infos[i].usb_serial) return infos[i];
    }
    ADD_FAILURE() << "no HID record with serial " << serial;
    kvt_device_info none;
    std::memset(&none, 0, sizeof none);
    return none;
}

// The frames a product received since the last call, all of them well-formed.
inline std::vector<kvt_emu::ReceivedFrame> take_frames(kvt_emu::ProductId id) {
    std::vector<kvt_emu::ReceivedFrame> frames = bus().received(id);
    bus().clear_received(id);
    for (const kvt_emu::ReceivedFrame &frame : frames) {
        EXPECT_EQ(frame.error, kvt_emu::FrameError::none) << kvt_emu::frame_error_name(frame.error);
    }
    return frames;
}

// The texts of the emulator's default version bytes (1 2 | 0 0 | 3 4 5 0 | 6 7 8 9 | 0 0 1 0 |
// 2 0 0 0), and no control lock.
inline void expect_default_versions(const kvt_version_info &info) {
    EXPECT_STREQ(info.version[0], "V1.2");
    EXPECT_STREQ(info.version[1], "V3.4.5");
    EXPECT_STREQ(info.version[2], "V6.7.8.9");
    EXPECT_STREQ(info.version[3], "V0.0.1");
    EXPECT_STREQ(info.version[4], "V2.0");
    EXPECT_EQ(info.controllable, 1);
}

// Every scenario starts with the device layer up and ends with an empty bus.
class EmulatedBusTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(kvt_comm_init(), KVT_OK); }
    void TearDown() override {
        bus().unplug_all();
        kvt_comm_cleanup();
    }
};

}  // namespace kvt_test
