// The handle drives the device it names: with equal serial numbers or none, every record (and
// every model handle) reaches its own device, which is shown by asking that device for its
// name over the handle; a record whose device is gone or cannot be opened reaches no other one.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "usb/emulated_bus.h"
#include "kvt_comm.h"
#include "support/capture.h"

namespace {

using kvt_test::bus;

constexpr int capture_model = 10;
constexpr int switcher_model = 3;
constexpr int remote_model = 1;

kvt_emu::ProductSetup named(int model_type, const char *serial, const char *name) {
    kvt_emu::ProductSetup setup = kvt_emu::catalogue_product(model_type, serial != nullptr ? serial : "");
    if (serial == nullptr) setup.serial.reset();
    setup.state.name = name;
    return setup;
}

// The name the device itself answers over the model handle's connection.
std::string name_over(kvt_model_handle *handle) {
    uint8_t response[KVT_FRAME_SIZE];
    int32_t length = 0;
    EXPECT_EQ(kvt_model_send_usb_cmd(handle, KVT_CMD_GET_DEVICE_NAME, nullptr, 0, response, &length, 500), KVT_OK);
    char name[32] = {};
    EXPECT_EQ(kvt_usb_parse_get_device_name_response(response, static_cast<size_t>(length), name, sizeof name), KVT_OK);
    return name;
}

class OpenIdentity : public kvt_test::EmulatedBusTest {
protected:
    // Two products under one serial number and two without any; each has a name of its own.
    void attach_look_alikes() {
        add(named(capture_model, "SN-TWIN", "Studio capture"));
        add(named(switcher_model, "SN-TWIN", "Desk switcher"));
        add(named(capture_model, nullptr, "Left capture"));
        add(named(remote_model, nullptr, "Right remote"));
    }

    // Serial number and product string together tell the four apart.
    void add(const kvt_emu::ProductSetup &setup) {
        products_[{setup.serial.value_or(""), setup.product}] = bus().add(setup);
    }

    kvt_emu::ProductId product_of(const kvt_device_info &info) const {
        const auto it = products_.find({info.usb_serial, info.product});
        EXPECT_NE(it, products_.end()) << "no product " << info.usb_serial << " / " << info.product;
        return it != products_.end() ? it->second : 0;
    }

    std::map<std::pair<std::string, std::string>, kvt_emu::ProductId> products_;
};

// Before, the position was unknown to HID records, so the serial number (or, without one, the
// first device) chose: the second twin's handle drove the first twin.
TEST_F(OpenIdentity, EveryHidRecordOpensItsOwnDevice) {
    attach_look_alikes();
    kvt_device_info infos[8];
    int32_t count = 8;
    ASSERT_EQ(kvt_device_scan_usb(infos, &count), KVT_OK);
    ASSERT_EQ(count, 4);
    for (int32_t i = 0; i < count; ++i) {
        const kvt_emu::ProductId id = product_of(infos[i]);
        kvt_usb_device *dev = nullptr;
        ASSERT_EQ(kvt_device_open_usb(&infos[i], &dev), KVT_OK) << i;
        EXPECT_EQ(bus().claimed_interfaces(id), 1) << i;
        char name[32] = {};
        ASSERT_EQ(kvt_device_get_name(dev, name, sizeof name), KVT_OK) << i;
        EXPECT_EQ(name, bus().state(id).name) << "record " << i << " (" << infos[i].product << ")";
        kvt_device_close(dev);
    }
}

// The model table's entry for a serial number is the device its handle drives, also when two
// entries share that serial number or have none.
TEST_F(OpenIdentity, AModelHandleDrivesTheDeviceOfItsTableEntry) {
    attach_look_alikes();
    kvt_model_entry entries[8];
    int32_t count = 8;
    ASSERT_EQ(kvt_model_scan_devices(entries, &count), KVT_OK);
    ASSERT_EQ(count, 4);

    for (const char *serial : {"SN-TWIN", ""}) {
        // The lower table slot with that serial number is the one opened.
        const kvt_model_entry *entry = nullptr;
        for (int32_t i = 0; i < count && entry == nullptr; ++i) {
            if (std::strcmp(entries[i].info.usb_serial, serial) == 0) entry = &entries[i];
        }
        ASSERT_NE(entry, nullptr) << serial;
        const kvt_emu::ProductId id = product_of(entry->info);

        kvt_model_handle *handle = nullptr;
        ASSERT_EQ(kvt_model_open_by_sn(serial, &handle), KVT_OK) << serial;
        EXPECT_EQ(name_over(handle), bus().state(id).name) << "serial '" << serial << "'";
        kvt_model_destroy(handle);
        EXPECT_EQ(bus().claimed_interfaces(id), 0);
    }
}

// The model table still names a device that cannot be reached: the open fails and the other
// product is left alone (before: KVT_OK with the other product open). A non-ASCII serial number
// reaches its device.
TEST_F(OpenIdentity, AStaleOrUnopenableEntryReachesNoOtherDevice) {
    enum class Change { unplugged, open_refused, none };
    struct Case {
        const char *what;
        const char *serial;
        Change change;
        kvt_status status;
    };
    const Case cases[] = {
        {"the device is gone", "SN-GONE", Change::unplugged, KVT_ERR_USB_OPEN},
        {"its node cannot be opened", "SN-SHUT", Change::open_refused, KVT_ERR_USB_OPEN},
        {"a non-ASCII serial number", "Cam\xC3\xA9ra-7", Change::none, KVT_OK},
    };
    for (const Case &c : cases) {
        const kvt_emu::ProductId other = bus().add(named(switcher_model, "SN-OTHER", "Other"));
        const kvt_emu::ProductId wanted = bus().add(named(capture_model, c.serial, "Wanted"));
        kvt_model_entry entries[4];
        int32_t count = 4;
        ASSERT_EQ(kvt_model_scan_devices(entries, &count), KVT_OK) << c.what;
        ASSERT_EQ(count, 2) << c.what;
        if (c.change == Change::unplugged) bus().unplug(wanted);
        if (c.change == Change::open_refused) bus().set_open_refused(wanted, true);

        kvt_model_handle *handle = nullptr;
        kvt_status status = KVT_OK;
        const std::string err = kvt_test::capture_stderr([&] { status = kvt_model_open_by_sn(c.serial, &handle); });
        EXPECT_EQ(status, c.status) << c.what << ": " << err;
        EXPECT_EQ(bus().claimed_interfaces(other), 0) << c.what;
        if (c.status == KVT_OK) {
            EXPECT_EQ(name_over(handle), "Wanted") << c.what;
            kvt_model_destroy(handle);
        } else {
            EXPECT_EQ(handle, nullptr) << c.what;
        }
        EXPECT_TRUE(bus().received(other).empty()) << c.what;
        bus().unplug_all();
    }
}

}  // namespace
