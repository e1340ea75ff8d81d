// The device access layer against emulated products: the scan filter, the three device commands
// with every failing step named in the last-error text, the product name and raw transfers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>

#include "usb/emulated_bus.h"
#include "kvt_comm.h"
#include "support/capture.h"

namespace {

using kvt_test::bus;

// Reads the last-error text through a 64-byte buffer. A longer message would arrive cut, so texts
// compared through this helper must stay below 64 characters.
std::string last_error() {
    char text[64];
    kvt_device_get_last_error(text, sizeof text);
    return text;
}

// Holds the one device handle a test works with. The handle is closed in TearDown, so a test that
// stops early at a failed ASSERT still gives it back.
class DeviceLayer : public kvt_test::EmulatedBusTest {
protected:
    // The handle is closed before the base class takes down its part. The scan test opens nothing,
    // so the close also runs with a null handle.
    void TearDown() override {
        kvt_device_close(dev_);
        kvt_test::EmulatedBusTest::TearDown();
    }

    // Attaches a capture product and opens it from its HID record.
    kvt_emu::ProductId attach_and_open(const std::string &serial) {
        const kvt_emu::ProductId id = kvt_test::attach_capture(serial);
        const kvt_device_info info = kvt_test::hid_record(serial);
        // EXPECT is used because gtest's ASSERT needs a function returning void. A failed open is
        // therefore recorded, but the calling test runs on.
        EXPECT_EQ(kvt_device_open_usb(&info, &dev_), KVT_OK);
        EXPECT_EQ(kvt_device_get_state(dev_), KVT_USB_STATE_OPEN);
        return id;
    }

    // The given set replaces the one before it, so passing Faults{} returns the product to normal
    // answers.
    void set_faults(kvt_emu::ProductId id, const kvt_emu::Faults &faults) { bus().set_faults(id, faults); }

    // Null whenever nothing is open. A test that closes the handle itself must set this back to
    // null, or TearDown closes it a second time.
    kvt_usb_device *dev_ = nullptr;
};

TEST_F(DeviceLayer, ScanListsOnlyTheMakersInterfaces) {
    const kvt_emu::ProductId capture = kvt_test::attach_capture("SN-A");
    kvt_emu::ProductSetup foreign = kvt_test::capture_spec("SN-F");
    // This product differs from a listed one only in its vendor id and the next only in its
    // product id, so each half of the filter is tested alone.
    foreign.vendor_id = 0x046D;
    bus().add(foreign);
    kvt_emu::ProductSetup other_product = kvt_test::capture_spec("SN-P");
    other_product.product_id = 0x5740;
    bus().add(other_product);
    const kvt_emu::ProductId remote = bus().add(kvt_emu::catalogue_product(2, "SN-K"));

    kvt_device_info infos[8];
    // The count goes in as the capacity of the array and comes back as the number of records
    // filled. Eight leaves room for all four products, so one wrongly let through would show up
    // and not be cut off.
    int32_t count = 8;
    ASSERT_EQ(kvt_device_scan_usb(infos, &count), KVT_OK);
    ASSERT_EQ(count, 2);
    std::vector<std::string> serials;
    for (int32_t i = 0; i < count; ++i) {
        EXPECT_EQ(infos[i].vendor_id, 0x0483);
        EXPECT_EQ(infos[i].product_id, 0x5750);
        EXPECT_STREQ(infos[i].serial_number, infos[i].usb_serial);
        // Each record carries the position of its USB device, which the open then goes by.
        const kvt_emu::ProductId id = std::string(infos[i].usb_serial) == "SN-A" ? capture : remote;
        EXPECT_EQ(infos[i].bus_number, bus().bus_number(id));
        EXPECT_EQ(infos[i].device_address, bus().device_address(id));
        serials.push_back(infos[i].usb_serial);
    }
    // Compared without regard to order, so the test does not depend on the sequence in which the
    // scan meets the products.
    EXPECT_THAT(serials, testing::UnorderedElementsAre("SN-A", "SN-K"));

    // With room for one record and two matches, the scan fills what fits and still reports KVT_OK;
    // a full array gives the caller no sign that more devices exist.
    count = 1;
    ASSERT_EQ(kvt_device_scan_usb(infos, &count), KVT_OK);
    EXPECT_EQ(count, 1);
}

TEST_F(DeviceLayer, GetInfoSendsTheQueryAndParsesVersionsAndControlFlag) {
    const kvt_emu::ProductId id = attach_and_open("SN-INFO");
    kvt_version_info info;
    ASSERT_EQ(kvt_device_get_info(dev_, &info), KVT_OK);
    kvt_test::expect_default_versions(info);

    const auto frames = kvt_test::take_frames(id);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].bytes.size(), size_t{KVT_FRAME_SIZE});
    EXPECT_EQ(frames[0].command, KVT_CMD_QUERY_DEV_INFO);
    EXPECT_EQ(frames[0].payload, std::vector<uint8_t>(512, 0));

    EXPECT_EQ(kvt_device_is_controllable(dev_), 1);
    // The state is read, changed and written back whole, so the product's other settings survive.
    kvt_emu::ProductState state = bus().state(id);
    state.control_lock = 1;
    bus().set_state(id, state);
    // The new lock shows at the next call without reopening, so the flag is not remembered from
    // the earlier query.
    EXPECT_EQ(kvt_device_is_controllable(dev_), 0);
    // Byte 29 counts only in an answer longer than 30 bytes.
    set_faults(id, kvt_emu::Faults{.answer_length = 30});
    // The lock is still set here; 30 bytes is the longest answer in which it is ignored.
    EXPECT_EQ(kvt_device_is_controllable(dev_), 1);
}

TEST_F(DeviceLayer, QueryFailuresNameTheirStep) {
    const kvt_emu::ProductId id = attach_and_open("SN-FAIL");
    kvt_version_info info;
    char name[32];

    set_faults(id, kvt_emu::Faults{.wrong_magic = true});
    EXPECT_EQ(kvt_device_get_info(dev_, &info), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(last_error(), "Failed to parse device info response");
    EXPECT_EQ(kvt_device_get_name(dev_, name, sizeof name), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(last_error(), "Failed to parse device name response");

    // Ten bytes is too short for both parsers: the versions need 28 bytes and the name needs 11.
    set_faults(id, kvt_emu::Faults{.answer_length = 10});
    EXPECT_EQ(kvt_device_get_info(dev_, &info), KVT_ERR_BAD_RESPONSE);
    EXPECT_EQ(last_error(), "Failed to parse device info response");
    EXPECT_EQ(kvt_device_get_name(dev_, name, sizeof name), KVT_ERR_BAD_RESPONSE);
    EXPECT_EQ(last_error(), "Failed to parse device name response");

    // A success afterwards leaves the message of the last failure in place.
    set_faults(id, kvt_emu::Faults{});
    EXPECT_EQ(kvt_device_get_info(dev_, &info), KVT_OK);
    // The text alone therefore never tells whether the latest call failed; the returned status
    // does.
    EXPECT_EQ(last_error(), "Failed to parse device name response");

    set_faults(id, kvt_emu::Faults{.no_answer = true});
    EXPECT_EQ(kvt_device_get_info(dev_, &info), KVT_ERR_USB_IO);
    EXPECT_EQ(last_error(), "Failed to receive device info response");
    // This call has no status to return, so a failed query reads the same as a locked device: 0.
    EXPECT_EQ(kvt_device_is_controllable(dev_), 0);
    EXPECT_EQ(kvt_device_get_name(dev_, name, sizeof name), KVT_ERR_USB_IO);
    EXPECT_EQ(last_error(), "Failed to receive device name response");
}

TEST_F(DeviceLayer, SendFailureOfAnUnpluggedDeviceIsNamed) {
    const kvt_emu::ProductId id = attach_and_open("SN-GONE");
    // Unplugged only after the open, so the handle is valid and the failure first appears when a
    // command is sent.
    bus().unplug(id);
    kvt_version_info info;
    char name[32];
    kvt_status status = KVT_OK;
    std::string err = kvt_test::capture_stderr([&] { status = kvt_device_get_info(dev_, &info); });
    EXPECT_EQ(status, KVT_ERR_USB_IO);
    EXPECT_EQ(err, "Send failed: NO_DEVICE\n");
    EXPECT_EQ(last_error(), "Failed to send query device info command");
    err = kvt_test::capture_stderr([&] { status = kvt_device_get_name(dev_, name, sizeof name); });
    EXPECT_EQ(status, KVT_ERR_USB_IO);
    EXPECT_EQ(last_error(), "Failed to send get device name command");
    err = kvt_test::capture_stderr([&] { status = kvt_device_set_name(dev_, "Gone"); });
    EXPECT_EQ(status, KVT_ERR_USB_IO);
    EXPECT_EQ(last_error(), "Failed to send set device name command");
    // Losing the device does not change the handle's state. Callers learn of it from the status of
    // a transfer, and the handle still has to be closed.
    EXPECT_EQ(kvt_device_get_state(dev_), KVT_USB_STATE_OPEN);
}

TEST_F(DeviceLayer, NameIsReadAndSet) {
    const kvt_emu::ProductId id = attach_and_open("SN-NAME");
    // Starts as "x" so that the empty name below must have been written by the call.
    char name[32] = "x";
    ASSERT_EQ(kvt_device_get_name(dev_, name, sizeof name), KVT_OK);
    EXPECT_STREQ(name, "");

    ASSERT_EQ(kvt_device_set_name(dev_, "Studio A"), KVT_OK);
    ASSERT_EQ(kvt_device_get_name(dev_, name, sizeof name), KVT_OK);
    EXPECT_STREQ(name, "Studio A");
    // A size of 5 keeps four characters and the terminator.
    ASSERT_EQ(kvt_device_get_name(dev_, name, 5), KVT_OK);
    EXPECT_STREQ(name, "Stud");

    auto frames = kvt_test::take_frames(id);
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[0].command, KVT_CMD_GET_DEVICE_NAME);
    EXPECT_EQ(frames[0].payload, std::vector<uint8_t>(512, 0));
    EXPECT_EQ(frames[1].command, KVT_CMD_SET_DEVICE_NAME);
    std::vector<uint8_t> expected(24, 0);
    std::memcpy(expected.data(), "Studio A", 8);
    EXPECT_EQ(frames[1].payload, expected);

    // The longest name is sent whole; one more character is refused without traffic.
    const std::string longest(KVT_DEVICE_NAME_MAX, 'L');
    // At full length the name fills the 24-byte field with no zero after it, so a reader of the
    // field must stop at its end and not look for a terminator.
    ASSERT_EQ(kvt_device_set_name(dev_, longest.c_str()), KVT_OK);
    EXPECT_EQ(bus().state(id).name, longest);
    EXPECT_EQ(kvt_device_set_name(dev_, (longest + "L").c_str()), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(last_error(), "Invalid device name length");
    // The empty name is refused at this level, although kvt_usb_pack_set_device_name itself packs
    // one as 24 zeros.
    EXPECT_EQ(kvt_device_set_name(dev_, ""), KVT_ERR_INVALID_PARAM);
    frames = kvt_test::take_frames(id);
    // One frame for three calls: the two refused names never reached the device.
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].payload, std::vector<uint8_t>(longest.begin(), longest.end()));
}

// The rename's answer is waited for in a whole frame, as every other answer: a device that answers
// with a full 576-byte frame is no failure (before, a 64-byte buffer overflowed: the line
// "Receive failed: OVERFLOW" and "No response after setting device name").
TEST_F(DeviceLayer, RenameAnswersOfEveryLengthAreTaken) {
    const kvt_emu::ProductId id = attach_and_open("SN-RENAME");
    const size_t lengths[] = {kvt_emu::default_answer_length, KVT_FRAME_SIZE, 13};
    for (const size_t length : lengths) {
        set_faults(id, kvt_emu::Faults{.answer_length = length});
        // A known message first, so that any message the rename writes shows.
        ASSERT_EQ(kvt_device_set_name(dev_, ""), KVT_ERR_INVALID_PARAM);
        // The length is part of the name, so a name left from the previous round cannot pass the
        // checks.
        const std::string name = "Renamed " + std::to_string(length);
        kvt_status status = KVT_ERR_NOT_READY;
        const std::string err = kvt_test::capture_stderr([&] { status = kvt_device_set_name(dev_, name.c_str()); });
        EXPECT_EQ(status, KVT_OK) << length;
        EXPECT_EQ(err, "") << length;
        EXPECT_EQ(last_error(), "Invalid device name length") << length;
        EXPECT_EQ(bus().state(id).name, name) << length;

        // Nothing of the answer is left over for the next exchange.
        set_faults(id, kvt_emu::Faults{});
        // A rename answer still waiting would be taken as the reply to this query. The fault is
        // cleared first because a 13-byte answer has room for only 5 name characters after its 8
        // leading bytes.
        char read_back[32];
        ASSERT_EQ(kvt_device_get_name(dev_, read_back, sizeof read_back), KVT_OK) << length;
        EXPECT_EQ(read_back, name) << length;
    }
}

TEST_F(DeviceLayer, RenamingASilentDeviceSucceedsAfterTheTimeOut) {
    const kvt_emu::ProductId id = attach_and_open("SN-SILENT");
    bus().set_faults(id, kvt_emu::Faults{.no_answer = true});
    const auto start = std::chrono::steady_clock::now();
    // Once the frame is sent the rename counts as done; a missing answer leaves only a message, so
    // here KVT_OK comes with a new last-error text.
    EXPECT_EQ(kvt_device_set_name(dev_, "Quiet"), KVT_OK);
    const auto waited = std::chrono::steady_clock::now() - start;
    // The lower bound shows that the call really waited. The upper one rules out a second wait of
    // the same length, which would end no earlier than 3800 ms.
    EXPECT_GE(waited, std::chrono::milliseconds(1900));
    EXPECT_LT(waited, std::chrono::milliseconds(3500));
    EXPECT_EQ(last_error(), "No response after setting device name");
    char cut[10];
    kvt_device_get_last_error(cut, sizeof cut);
    EXPECT_STREQ(cut, "No respon");
    const auto frames = kvt_test::take_frames(id);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].command, KVT_CMD_SET_DEVICE_NAME);
}

TEST_F(DeviceLayer, ProductNameComesFromTheOpeningRecord) {
    attach_and_open("SN-PROD");
    char product[128];
    ASSERT_EQ(kvt_device_get_product_name(dev_, product, sizeof product), KVT_OK);
    EXPECT_STREQ(product, "TP7704-4K HDMI USB Capture");
    ASSERT_EQ(kvt_device_get_product_name(dev_, product, 6), KVT_OK);
    EXPECT_STREQ(product, "TP770");
    EXPECT_EQ(kvt_device_get_product_name(dev_, product, 0), KVT_ERR_INVALID_PARAM);

    // A caller's record whose product field fills all 128 bytes: the text stops at the field.
    kvt_device_close(dev_);
    // Cleared before the reopen, so that a failed open cannot leave TearDown with a handle already
    // closed.
    dev_ = nullptr;
    kvt_device_info full = kvt_test::hid_record("SN-PROD");
    // No terminator is left in the field, and the 'r' bytes set next would appear in the text if
    // the copy ran on into reserved1.
    std::memset(full.product, 'x', sizeof full.product);
    std::memset(full.reserved1, 'r', sizeof full.reserved1);
    ASSERT_EQ(kvt_device_open_usb(&full, &dev_), KVT_OK);
    // Larger than the 128-byte field, so the field and not the buffer must end the text.
    char wide[300];
    ASSERT_EQ(kvt_device_get_product_name(dev_, wide, sizeof wide), KVT_OK);
    EXPECT_EQ(std::string(wide), std::string(128, 'x'));
}

TEST_F(DeviceLayer, OpenDeviceOutlivesTheLayer) {
    const kvt_emu::ProductId id = attach_and_open("SN-AFTER");
    // Cleaned up while the handle is still open, which separates the calls that need the layer
    // from those that need only the handle.
    kvt_comm_cleanup();

    // Raw transfers do not look at the flag; the commands do.
    uint8_t frame[KVT_FRAME_SIZE];
    uint32_t frame_len = 0;
    ASSERT_EQ(kvt_usb_pack_query_dev_info(frame, &frame_len), KVT_OK);
    ASSERT_EQ(kvt_device_send(dev_, frame, static_cast<int32_t>(frame_len), 500), KVT_OK);
    uint8_t answer[KVT_FRAME_SIZE];
    int32_t len = sizeof answer;
    ASSERT_EQ(kvt_device_receive(dev_, answer, &len, 500), KVT_OK);
    EXPECT_EQ(len, int32_t{kvt_emu::default_answer_length});
    // Taking the frames also empties the record, so the check below sees only what the refused
    // commands might have sent.
    EXPECT_EQ(kvt_test::take_frames(id).size(), 1u);

    kvt_version_info info;
    EXPECT_EQ(kvt_device_get_info(dev_, &info), KVT_ERR_NOT_READY);
    EXPECT_EQ(kvt_device_is_controllable(dev_), 0);
    EXPECT_TRUE(kvt_test::take_frames(id).empty());

    // Closing still works after the cleanup and must release the claimed interfaces, which the bus
    // count confirms.
    kvt_device_close(dev_);
    dev_ = nullptr;
    EXPECT_EQ(bus().claimed_interfaces(id), 0);
}

}  // namespace
