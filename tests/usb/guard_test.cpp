// The device access layer without a device: its guard order, the scan filter's refusals and the
// paths that end before any device traffic. Runs in every lane.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kvt_comm.h"
#include "support/capture.h"

namespace {

// The layer's initialised state belongs to the process, so cleanup runs before each test as well
// as after it. Each test thus starts with the layer down and calls kvt_device_init itself if it
// needs it.
class DeviceLayerGuards : public testing::Test {
protected:
    void SetUp() override { kvt_device_cleanup(); }
    void TearDown() override { kvt_device_cleanup(); }
};

// The same null arguments are tried before and after init, and the status moves from
// KVT_ERR_NOT_READY to KVT_ERR_INVALID_PARAM. kvt_device_is_controllable has no status to return
// and gives 0 both times.
TEST_F(DeviceLayerGuards, EveryCommandNeedsTheLayerBeforeItLooksAtItsArguments) {
    // Null arguments everywhere: the missing init is reported first.
    EXPECT_EQ(kvt_device_scan_usb(nullptr, nullptr), KVT_ERR_NOT_READY);
    EXPECT_EQ(kvt_device_open_usb(nullptr, nullptr), KVT_ERR_NOT_READY);
    EXPECT_EQ(kvt_device_get_info(nullptr, nullptr), KVT_ERR_NOT_READY);
    EXPECT_EQ(kvt_device_get_name(nullptr, nullptr, 0), KVT_ERR_NOT_READY);
    EXPECT_EQ(kvt_device_get_product_name(nullptr, nullptr, 0), KVT_ERR_NOT_READY);
    EXPECT_EQ(kvt_device_set_name(nullptr, nullptr), KVT_ERR_NOT_READY);
    EXPECT_EQ(kvt_device_is_controllable(nullptr), 0);

    ASSERT_EQ(kvt_device_init(), KVT_OK);
    kvt_device_info infos[2];
    // The count is the array's capacity on entry, so zero is refused even with a valid array.
    int32_t count = 0;
    EXPECT_EQ(kvt_device_scan_usb(infos, &count), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_device_scan_usb(nullptr, &count), KVT_ERR_INVALID_PARAM);
    count = 2;
    EXPECT_EQ(kvt_device_scan_usb(infos, nullptr), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_device_open_usb(nullptr, nullptr), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_device_get_info(nullptr, nullptr), KVT_ERR_INVALID_PARAM);
    char buf[8];
    EXPECT_EQ(kvt_device_get_name(nullptr, buf, sizeof buf), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_device_get_product_name(nullptr, buf, sizeof buf), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_device_set_name(nullptr, "x"), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_device_is_controllable(nullptr), 0);
}

TEST_F(DeviceLayerGuards, RawOperationsCheckOnlyTheirArguments) {
    // These never look at the initialised flag.
    uint8_t data[4] = {1, 2, 3, 4};
    // Data, length and timeout are plausible, which leaves the null handle as the reason for the
    // refusal.
    int32_t len = 4;
    EXPECT_EQ(kvt_device_send(nullptr, data, 4, 100), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_device_receive(nullptr, data, &len, 100), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_device_get_state(nullptr), 0);
    kvt_device_close(nullptr);
}

TEST_F(DeviceLayerGuards, InitAndCleanupAreIdempotent) {
    EXPECT_EQ(kvt_device_init(), KVT_OK);
    EXPECT_EQ(kvt_device_init(), KVT_OK);
    kvt_device_cleanup();
    kvt_device_cleanup();
    kvt_device_info infos[1];
    // The arguments are valid here, so the refusal shows that the layer is down.
    int32_t count = 1;
    EXPECT_EQ(kvt_device_scan_usb(infos, &count), KVT_ERR_NOT_READY);
}

// Finding nothing is a success: count goes in as the capacity 4 and comes back as 0. The test
// needs a machine with none of these products attached.
TEST_F(DeviceLayerGuards, ScanWithoutTheMakersDevicesListsNone) {
    ASSERT_EQ(kvt_device_init(), KVT_OK);
    kvt_device_info infos[4];
    int32_t count = 4;
    EXPECT_EQ(kvt_device_scan_usb(infos, &count), KVT_OK);
    EXPECT_EQ(count, 0);
}

TEST_F(DeviceLayerGuards, OpeningAbsentDeviceFailsWithTheTransportsLine) {
    ASSERT_EQ(kvt_device_init(), KVT_OK);
    // The zeroed record supplies bus 0 and address 0 in the message, while 0483 and 5750 appear
    // although the record's own ids are zero.
    kvt_device_info info;
    std::memset(&info, 0, sizeof info);
    kvt_usb_device *dev = nullptr;
    kvt_status status = KVT_OK;
    const std::string err = kvt_test::capture_stderr([&] { status = kvt_device_open_usb(&info, &dev); });
    EXPECT_EQ(status, KVT_ERR_USB_OPEN);
    EXPECT_EQ(dev, nullptr);
    EXPECT_EQ(err, "Device not found (VID=0483 PID=5750 bus=0 addr=0)\n");
}

// A name of the wrong length is refused before the device is touched, so a stand-in handle that
// is never dereferenced shows the message without any hardware.
TEST_F(DeviceLayerGuards, WrongNameLengthIsRefusedAndNamedInTheLastError) {
    ASSERT_EQ(kvt_device_init(), KVT_OK);
    alignas(8) unsigned char stand_in[64] = {};
    auto *dev = reinterpret_cast<kvt_usb_device *>(stand_in);
    const std::string too_long(KVT_DEVICE_NAME_MAX + 1, 'n');
    // The two names lie just outside the limits, with 0 and KVT_DEVICE_NAME_MAX + 1 characters.
    for (const char *name : {"", too_long.c_str()}) {
        EXPECT_EQ(kvt_device_set_name(dev, name), KVT_ERR_INVALID_PARAM) << '"' << name << '"';
        char full[64];
        kvt_device_get_last_error(full, sizeof full);
        EXPECT_STREQ(full, "Invalid device name length");
    }

    // Copies into caller buffers: cut to size - 1 characters, always terminated.
    char cut[10];
    // The fill shows that the terminator comes from the call: nine characters and a zero take up
    // the ten bytes. Reading the error in the loop above did not clear it.
    std::memset(cut, 'x', sizeof cut);
    kvt_device_get_last_error(cut, sizeof cut);
    EXPECT_EQ(std::string(cut), "Invalid d");

    // Size 1 has room for the terminator alone, and the 'y' behind it shows that nothing is
    // written past the given size.
    char one[2] = {'x', 'y'};
    kvt_device_get_last_error(one, 1);
    EXPECT_EQ(one[0], '\0');
    EXPECT_EQ(one[1], 'y');

    // A zero or negative size and a null buffer must write nothing and return normally.
    char untouched[2] = {'x', 'y'};
    kvt_device_get_last_error(untouched, 0);
    kvt_device_get_last_error(untouched, -3);
    kvt_device_get_last_error(nullptr, 10);
    EXPECT_EQ(untouched[0], 'x');
}

}  // namespace
