// The model registry against emulated products: the scan's filter and capacity, the model table
// behind open-by-serial-number, handle names, the command exchange and device ownership.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "usb/emulated_bus.h"
#include "kvt_comm.h"

namespace {

using kvt_test::bus;

// The model type a scan reports for the device that attach_capture adds.
constexpr kvt_model_type capture_model = 10;

// The buffer starts as an empty string, so a call that fails and writes nothing still yields a
// terminated name; the failure is recorded without ending the test.
std::string handle_name(const kvt_model_handle *handle) {
    char name[64] = "";
    EXPECT_EQ(kvt_model_get_name(handle, name, sizeof name), KVT_OK);
    return name;
}

std::string type_name(kvt_model_type type) {
    char name[64] = "";
    EXPECT_EQ(kvt_model_get_type_name(type, name, sizeof name), KVT_OK);
    return name;
}

// Fixture that owns the handles opened through open() and destroys them before the base class
// tears down. Tests that call kvt_model_open_by_sn or kvt_model_create themselves must destroy
// what they get, since such handles never enter handles_.
class Registry : public kvt_test::EmulatedBusTest {
protected:
    void TearDown() override {
        for (kvt_model_handle *handle : handles_) kvt_model_destroy(handle);
        kvt_test::EmulatedBusTest::TearDown();
    }

    // Opens by serial number and hands the handle to the fixture. On failure it records the serial
    // number and returns null, which is not stored.
    kvt_model_handle *open(const char *serial) {
        kvt_model_handle *handle = nullptr;
        EXPECT_EQ(kvt_model_open_by_sn(serial, &handle), KVT_OK) << serial;
        if (handle != nullptr) handles_.push_back(handle);
        return handle;
    }

    // The count goes in as the capacity and comes back as the number of entries filled in, so the
    // vector is cut to that: scan(8) with three recognised devices returns three entries. A scan
    // that finds nothing must also report KVT_OK.
    std::vector<kvt_model_entry> scan(int32_t capacity) {
        std::vector<kvt_model_entry> entries(static_cast<size_t>(capacity));
        int32_t count = capacity;
        EXPECT_EQ(kvt_model_scan_devices(entries.data(), &count), KVT_OK);
        entries.resize(static_cast<size_t>(count));
        return entries;
    }

    std::vector<kvt_model_handle *> handles_;
};

TEST_F(Registry, ScanKeepsRecognisedDevicesWithTheirRecords) {
    kvt_test::attach_capture("SN-CAP");
    // Starts from the capture device's setup and changes the product name, so it is the name that
    // keeps this device out of the scan.
    kvt_emu::ProductSetup mystery = kvt_test::capture_spec("SN-MYSTERY");
    mystery.product = "Mystery Box";
    bus().add(mystery);

    kvt_model_entry entries[3];
    // There is room for three entries while two devices are attached, so a count of 1 comes from
    // the filter and not from the capacity. The 0xEE fill makes bytes the scan never wrote
    // recognisable.
    std::memset(entries, 0xEE, sizeof entries);
    int32_t count = 3;
    ASSERT_EQ(kvt_model_scan_devices(entries, &count), KVT_OK);
    ASSERT_EQ(count, 1);
    const kvt_device_info record = kvt_test::hid_record("SN-CAP");
    EXPECT_EQ(std::memcmp(&entries[0].info, &record, sizeof record), 0);
    EXPECT_EQ(entries[0].model_type, capture_model);
    EXPECT_STREQ(entries[0].product_name, "TP7704-4K HDMI USB Capture");
    const auto *raw = reinterpret_cast<const unsigned char *>(entries);
    EXPECT_EQ(raw[674], 0xEE);  // the two bytes after the record are not written
    EXPECT_EQ(raw[675], 0xEE);
    EXPECT_EQ(raw[sizeof(kvt_model_entry)], 0xEE);  // nor is the next entry

    kvt_model_handle *handle = nullptr;
    // The device is on the bus but not in the table, and a rescan filters it out again, so the
    // open ends in not found and leaves the handle null.
    EXPECT_EQ(kvt_model_open_by_sn("SN-MYSTERY", &handle), KVT_ERR_NOT_FOUND);
    EXPECT_EQ(handle, nullptr);
}

TEST_F(Registry, ScanOfUnknownModelsOnlyIsEmpty) {
    kvt_emu::ProductSetup mystery = kvt_test::capture_spec("SN-MYSTERY");
    mystery.product = "Mystery Box";
    bus().add(mystery);
    EXPECT_TRUE(scan(4).empty());
}

TEST_F(Registry, OpenBySerialRescansBeyondASmallScan) {
    const kvt_emu::ProductId ids[] = {bus().add(kvt_emu::catalogue_product(10, "SN-1")),
                                      bus().add(kvt_emu::catalogue_product(2, "SN-2")),
                                      bus().add(kvt_emu::catalogue_product(9, "SN-3"))};
    const std::vector<kvt_model_entry> all = scan(8);
    ASSERT_EQ(all.size(), 3u);

    kvt_model_entry entries[2];
    std::memset(entries, 0xEE, sizeof entries);
    // The array has two entries but the call is told of one; the second stays 0xEE as a guard
    // against writing past the stated capacity. This scan also replaces the table, leaving one
    // device in it.
    int32_t count = 1;
    ASSERT_EQ(kvt_model_scan_devices(entries, &count), KVT_OK);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(reinterpret_cast<const unsigned char *>(entries)[sizeof(kvt_model_entry)], 0xEE);

    // The device the small scan left out of the table is found by scanning again.
    const kvt_model_entry &left_out = all[1];
    // Checks the premise: if the small scan had kept this very device, the open would be served
    // from the table and no rescan would be tested.
    ASSERT_STRNE(left_out.info.usb_serial, entries[0].info.usb_serial);
    kvt_model_handle *handle = open(left_out.info.usb_serial);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle_name(handle), type_name(left_out.model_type));
    char sn[64];
    ASSERT_EQ(kvt_model_get_sn(handle, sn, sizeof sn), KVT_OK);
    EXPECT_STREQ(sn, left_out.info.usb_serial);
    // Summed over the three devices, because the rescan must leave none of the others claimed,
    // while the opened one holds a single interface.
    int claimed = 0;
    for (kvt_emu::ProductId id : ids) claimed += bus().claimed_interfaces(id);
    EXPECT_EQ(claimed, 1);
}

TEST_F(Registry, HandlesAreNamedAfterTheirModel) {
    bus().add(kvt_emu::catalogue_product(10, "SN-TP"));
    bus().add(kvt_emu::catalogue_product(2, "SN-KX"));
    EXPECT_EQ(handle_name(open("SN-TP")), "TP7704-4K");
    EXPECT_EQ(handle_name(open("SN-KX")), "KX3401-12G");
}

TEST_F(Registry, DuplicateSerialOpensTheLowerSlot) {
    // Different models under one serial number show which table entry was used.
    bus().add(kvt_emu::catalogue_product(10, "DUP"));
    bus().add(kvt_emu::catalogue_product(2, "DUP"));
    const std::vector<kvt_model_entry> entries = scan(8);
    ASSERT_EQ(entries.size(), 2u);
    // The expected name is taken from entries[0] instead of being fixed to one model, so the test
    // holds whichever device the scan lists first.
    EXPECT_EQ(handle_name(open("DUP")), type_name(entries[0].model_type));
}

TEST_F(Registry, EmptySerialMatchesADeviceWithoutOne) {
    // The two devices differ in model, so the handle's name tells which one was opened.
    bus().add(kvt_emu::catalogue_product(10, "SN-WITH"));
    kvt_emu::ProductSetup without = kvt_emu::catalogue_product(2, "");
    without.serial.reset();
    bus().add(without);
    EXPECT_EQ(handle_name(open("")), "KX3401-12G");
}

TEST_F(Registry, TableOfTheLastScanOutlivesCleanupAndIsSearchedBeforeRescanning) {
    const kvt_emu::ProductId id = kvt_test::attach_capture("SN-KEPT");
    // Fills the table with this one device; the cleanup that follows shuts the device layer down
    // but leaves the table.
    ASSERT_EQ(scan(4).size(), 1u);
    kvt_comm_cleanup();

    // Found in the kept table, so no rescan brings the device layer up again: its open refuses.
    kvt_model_handle *handle = nullptr;
    EXPECT_EQ(kvt_model_open_by_sn("SN-KEPT", &handle), KVT_ERR_NOT_READY);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(bus().claimed_interfaces(id), 0);

    // A serial number absent from the table rescans, and the scan starts the device layer itself.
    EXPECT_EQ(kvt_model_open_by_sn("SN-ABSENT", &handle), KVT_ERR_NOT_FOUND);
    // Depends on the search for SN-ABSENT: its rescan brought the device layer up, so the serial
    // number that was refused above now opens.
    ASSERT_NE(open("SN-KEPT"), nullptr);
    EXPECT_EQ(bus().claimed_interfaces(id), 1);
}

TEST_F(Registry, CommandExchangeReadsAWholeFrameWhateverTheLengthSaysOnEntry) {
    const kvt_emu::ProductId id = kvt_test::attach_capture("SN-CMD");
    kvt_model_handle *handle = open("SN-CMD");
    ASSERT_NE(handle, nullptr);

    const uint8_t payload[2] = {2, 5};  // line output, step 5
    uint8_t response[KVT_FRAME_SIZE];
    // Deliberately smaller than the answer: the call does not take it as a limit and overwrites it
    // with the length received. The response buffer must therefore hold KVT_FRAME_SIZE bytes
    // whatever this value says.
    int32_t response_len = 10;
    ASSERT_EQ(
        kvt_model_send_usb_cmd(handle, KVT_CMD_SET_CODEC_VOLUME, payload, sizeof payload, response, &response_len, 500),
        KVT_OK);
    EXPECT_EQ(response_len, int32_t{kvt_emu::default_answer_length});
    const uint8_t magic[4] = {0xF5, 0xA5, 0x6C, 0x5F};
    EXPECT_EQ(std::memcmp(response, magic, sizeof magic), 0);

    bus().set_faults(id, kvt_emu::Faults{.answer_length = 300});
    response_len = 10;
    ASSERT_EQ(
        kvt_model_send_usb_cmd(handle, KVT_CMD_SET_CODEC_VOLUME, payload, sizeof payload, response, &response_len, 500),
        KVT_OK);
    EXPECT_EQ(response_len, 300);

    // Taking the frames also empties the record, which is why the cases below can count from zero.
    const auto frames = kvt_test::take_frames(id);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].command, KVT_CMD_SET_CODEC_VOLUME);
    EXPECT_EQ(frames[0].payload, std::vector<uint8_t>(payload, payload + 2));
    EXPECT_EQ(bus().state(id).codec.line_step, 5);

    // A payload that would not fit a frame is refused and nothing reaches the device; so is a
    // length without its bytes, which earlier versions counted and sent from the frame buffer's
    // uninitialised stack bytes. A null payload of length 0 is a command without one.
    std::vector<uint8_t> oversized(KVT_MODEL_PAYLOAD_MAX + 1, 0);
    // The first length is one byte over the maximum. The lengths 2 and KVT_MODEL_PAYLOAD_MAX are
    // refused because of the null pointer, not because of their size.
    const struct {
        const char *name;
        const uint8_t *payload;
        uint16_t length;
        kvt_status status;
    } cases[] = {
        {"oversized", oversized.data(), static_cast<uint16_t>(oversized.size()), KVT_ERR_INVALID_PARAM},
        {"null with length 2", nullptr, 2, KVT_ERR_INVALID_PARAM},
        {"null with the largest length", nullptr, KVT_MODEL_PAYLOAD_MAX, KVT_ERR_INVALID_PARAM},
        {"null with length 0", nullptr, 0, KVT_OK},
    };
    for (const auto &c : cases) {
        response_len = 10;
        EXPECT_EQ(kvt_model_send_usb_cmd(handle, KVT_CMD_FACTORY_RESET_CODEC, c.payload, c.length, response,
                                         &response_len, 500),
                  c.status)
            << c.name;
        const auto sent = kvt_test::take_frames(id);
        ASSERT_EQ(sent.size(), c.status == KVT_OK ? 1u : 0u) << c.name;
        if (!sent.empty()) {
            EXPECT_TRUE(sent[0].payload.empty()) << c.name;
        }
    }

    bus().set_faults(id, kvt_emu::Faults{.no_answer = true});
    EXPECT_EQ(
        kvt_model_send_usb_cmd(handle, KVT_CMD_SET_CODEC_VOLUME, payload, sizeof payload, response, &response_len, 200),
        KVT_ERR_USB_IO);
}

TEST_F(Registry, OpenDestroyAndOpenAgain) {
    const kvt_emu::ProductId id = kvt_test::attach_capture("SN-AGAIN");
    // Repeated so that a claim left behind by one round would show in the next. The handle stays
    // out of handles_ because the round destroys it itself; TearDown would destroy it a second
    // time.
    for (int round = 0; round < 3; ++round) {
        kvt_model_handle *handle = nullptr;
        ASSERT_EQ(kvt_model_open_by_sn("SN-AGAIN", &handle), KVT_OK) << "round " << round;
        EXPECT_EQ(bus().claimed_interfaces(id), 1);
        kvt_model_destroy(handle);
        EXPECT_EQ(bus().claimed_interfaces(id), 0);
    }
}

TEST_F(Registry, HandleOverTheCallersDeviceLeavesItOpen) {
    const kvt_emu::ProductId id = kvt_test::attach_capture("SN-OWN");
    const kvt_device_info record = kvt_test::hid_record("SN-OWN");
    kvt_usb_device *dev = nullptr;
    ASSERT_EQ(kvt_device_open_usb(&record, &dev), KVT_OK);
    kvt_model_handle *handle = nullptr;
    ASSERT_EQ(kvt_model_create(dev, &handle), KVT_OK);
    // A handle made from a bare device carries a general name, not the TP7704-4K that opening by
    // serial number gives.
    EXPECT_EQ(handle_name(handle), "Korvanta Device");
    kvt_model_destroy(handle);

    // Destroying the handle leaves the claim at 1 and the device answering; the claim falls to 0
    // with the caller's own close.
    EXPECT_EQ(bus().claimed_interfaces(id), 1);
    kvt_version_info info;
    EXPECT_EQ(kvt_device_get_info(dev, &info), KVT_OK);
    kvt_device_close(dev);
    EXPECT_EQ(bus().claimed_interfaces(id), 0);
}

}  // namespace
