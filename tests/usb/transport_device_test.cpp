// The USB bulk transport against emulated products: scan, device selection, open and claim
// failures, transfers and their time-out rule.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "kvt_comm.h"
#include "kvt_emulator.h"
#include "usb/emulated_bus.h"
#include "support/capture.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Bus 0 with address 0 stands for "no position given", and empty serial fields for "no serial
// number given". Zeroing the record first ends each string, because strncpy is held to one byte
// less than the field. The product text matches no attached product, so it does not sway a
// selection unless with_product() replaces it.
kvt_device_info record(const char *usb_serial, const char *serial_number = "", uint8_t bus = 0, uint8_t address = 0) {
    kvt_device_info info;
    std::memset(&info, 0, sizeof info);
    std::strncpy(info.usb_serial, usb_serial, sizeof info.usb_serial - 1);
    std::strncpy(info.serial_number, serial_number, sizeof info.serial_number - 1);
    std::strncpy(info.product, "as the caller knows it", sizeof info.product - 1);
    info.bus_number = bus;
    info.device_address = address;
    return info;
}

// The pack function gets a full-size buffer and reports how much it used; the vector is then cut
// to that length. The check is an EXPECT because gtest's ASSERT macros need a function returning
// void.
std::vector<uint8_t> packed(kvt_status (*pack)(uint8_t *, uint32_t *)) {
    std::vector<uint8_t> frame(KVT_FRAME_SIZE);
    uint32_t frame_len = 0;
    EXPECT_EQ(pack(frame.data(), &frame_len), KVT_OK);
    frame.resize(frame_len);
    return frame;
}

// The cast drops fractions, so 999.9 ms reads as 999. Lower bounds in the timing tests therefore
// sit a few milliseconds under the nominal time. The steady clock is not moved by changes to the
// system time.
long long elapsed_ms(Clock::time_point start) {
    return std::chrono::duration_cast<milliseconds>(Clock::now() - start).count();
}

// The emulated bus is shared by the tests, while the handles and ids below belong to one test. A
// test attaches products, opens them through open() and leaves the rest to TearDown, which must
// hand an empty bus to the next test: a leftover product could be the "first device" there.
class Transport : public testing::Test {
protected:
    void TearDown() override {
        // Handles go before the products, so that closing does not have to deal with a device that
        // has just vanished, unless the test itself unplugged it.
        for (kvt_usb_device *dev : open_) kvt_usb_device_destroy(dev);
        kvt_test::bus().unplug_all();
    }

    // Fields other than the serial number keep the defaults of ProductSetup, which carry the
    // maker's IDs, so these products are candidates for kvt_usb_device_create.
    static kvt_emu::ProductId attach(const char *serial) {
        kvt_emu::ProductSetup setup;
        if (serial != nullptr) {
            setup.serial = serial;
        } else {
            // Null means that the product has no serial number at all, which is different from
            // having an empty one.
            setup.serial.reset();
        }
        return kvt_test::bus().add(setup);
    }

    // Products SN-A, SN-B and SN-C, in libusb's order; serial_of() names each.
    std::vector<kvt_emu::ProductId> attach_three() {
        const char *const serials[] = {"SN-A", "SN-B", "SN-C"};
        std::vector<kvt_emu::ProductId> ids;
        for (const char *serial : serials) {
            ids.push_back(attach(serial));
            serials_[ids.back()] = serial;
        }
        // The order of attaching is not relied on to be the order of listing. Tests work with the
        // returned order and ask serial_of() which name stands at each place.
        std::vector<kvt_emu::ProductId> order = in_list_order(ids);
        EXPECT_EQ(order.size(), 3u);
        return order;
    }

    // Knows only ids that came from attach_three(); at() throws for others.
    const char *serial_of(kvt_emu::ProductId id) const { return serials_.at(id).c_str(); }

    // The maker's devices in libusb's order, which the fallback rule follows.
    static std::vector<kvt_emu::ProductId> in_list_order(const std::vector<kvt_emu::ProductId> &ids) {
        kvt_device_info infos[8];
        // The count goes in as the capacity of the array and comes back as the number of records
        // filled.
        int32_t count = 8;
        EXPECT_EQ(kvt_usb_device_scan(infos, &count), KVT_OK);
        std::vector<kvt_emu::ProductId> order;
        for (int32_t i = 0; i < count; ++i) {
            for (kvt_emu::ProductId id : ids) {
                // A record is tied to its product by bus and address, which also works for equal
                // or missing serial numbers. Products of other vendors are left out, so the result
                // can be shorter than ids; callers check its size before indexing.
                if (infos[i].bus_number == kvt_test::bus().bus_number(id) &&
                    infos[i].device_address == kvt_test::bus().device_address(id) &&
                    infos[i].vendor_id == KVT_USB_VID) {
                    order.push_back(id);
                }
            }
        }
        return order;
    }

    // Puts the handle on the list that TearDown destroys. A test that destroys such a handle
    // itself must also take it off open_, or it is destroyed twice. Returns null after a failed
    // create, so callers assert on the result.
    kvt_usb_device *open(const kvt_device_info &info) {
        kvt_usb_device *dev = nullptr;
        EXPECT_EQ(kvt_usb_device_create(&info, &dev), KVT_OK);
        if (dev != nullptr) open_.push_back(dev);
        return dev;
    }

    // The product holding the claim of interface 0, or -1.
    static long long claimed_by(const std::vector<kvt_emu::ProductId> &ids) {
        // The first product with exactly one claimed interface wins. The id is widened to a signed
        // type so that -1 can stand beside it.
        for (kvt_emu::ProductId id : ids) {
            if (kvt_test::bus().claimed_interfaces(id) == 1) return static_cast<long long>(id);
        }
        return -1;
    }

    // Attaches one product with its faults already in force, so that they also cover the open
    // itself. The empty record asks for the first device, which is this product as long as no
    // other of the maker's is attached. The id is left in product_ for later checks on the bus.
    kvt_usb_device *open_one(const kvt_emu::Faults &faults = {}) {
        const kvt_emu::ProductId id = attach("SN-1");
        kvt_test::bus().set_faults(id, faults);
        product_ = id;
        return open(record(""));
    }

    std::vector<kvt_usb_device *> open_;
    kvt_emu::ProductId product_ = 0;
    std::map<kvt_emu::ProductId, std::string> serials_;
};

TEST_F(Transport, ScanListsEveryDeviceWithPositionAndStrings) {
    const kvt_emu::ProductId capture = attach("SN-A");
    kvt_emu::ProductSetup other;
    other.vendor_id = 0x046D;
    other.product_id = 0xC077;
    other.manufacturer = "Other Maker";
    other.product = "";
    other.serial.reset();
    const kvt_emu::ProductId foreign = kvt_test::bus().add(other);
    kvt_emu::ProductSetup refused;
    // This product is listed by the bus but its node cannot be opened, so the scan has only its
    // descriptor and position to go on.
    refused.open_refused = true;
    const kvt_emu::ProductId closed = kvt_test::bus().add(refused);

    kvt_device_info infos[4];
    int32_t count = 4;
    ASSERT_EQ(kvt_usb_device_scan(infos, &count), KVT_OK);
    ASSERT_EQ(count, 3);
    // Looks up by address, since the scan's order is not fixed here. A miss is recorded as a
    // failure and answered with the first record, so that the reference stays valid; the count
    // asserted above guarantees that there is one.
    auto find = [&](kvt_emu::ProductId id) -> const kvt_device_info & {
        for (int32_t i = 0; i < count; ++i) {
            if (infos[i].device_address == kvt_test::bus().device_address(id)) return infos[i];
        }
        ADD_FAILURE() << "product " << id << " not listed";
        return infos[0];
    };

    const kvt_device_info &a = find(capture);
    EXPECT_STREQ(a.name, "TP7704-4K HDMI USB Capture");
    EXPECT_STREQ(a.product, "TP7704-4K HDMI USB Capture");
    EXPECT_STREQ(a.manufacturer, "KVT Video");
    EXPECT_STREQ(a.serial_number, "SN-A");
    EXPECT_STREQ(a.usb_serial, "SN-A");
    EXPECT_EQ(a.vendor_id, KVT_USB_VID);
    EXPECT_EQ(a.product_id, KVT_USB_PID);
    EXPECT_EQ(a.bus_number, kvt_test::bus().bus_number(capture));

    // Any vendor is listed; an empty product string gives the IDs as the name.
    const kvt_device_info &b = find(foreign);
    // Both IDs are printed as four upper-case hex digits with leading zeros: 0x046D and 0xC077
    // become 046D:C077.
    EXPECT_STREQ(b.name, "046D:C077");
    EXPECT_STREQ(b.manufacturer, "Other Maker");
    EXPECT_STREQ(b.serial_number, "");
    EXPECT_EQ(b.product_id, 0xC077);

    // A device that cannot be opened is listed without strings.
    const kvt_device_info &c = find(closed);
    EXPECT_STREQ(c.name, "0483:5750");
    EXPECT_STREQ(c.manufacturer, "");
    EXPECT_STREQ(c.usb_serial, "");

    for (int32_t i = 0; i < count; ++i) {
        // The array was not initialised by the test, so zeros at these offsets have to come from
        // the scan. They are read as raw bytes, by their offsets in the record.
        const auto *bytes = reinterpret_cast<const unsigned char *>(&infos[i]);
        for (int k = 640; k < 666; ++k) EXPECT_EQ(bytes[k], 0) << i << " byte " << k;
        EXPECT_EQ(bytes[672], 0);
        EXPECT_EQ(bytes[673], 0);
    }
    // The language list is asked for once, then the three strings in its first language.
    EXPECT_EQ(kvt_test::bus().string_requests(capture), (std::vector<uint8_t>{0, 1, 2, 3}));

    // With room for one record and three devices attached, the scan fills that one and still
    // succeeds. A count equal to the capacity can thus mean that more devices exist. A capacity of
    // 0 is refused instead.
    int32_t one = 1;
    ASSERT_EQ(kvt_usb_device_scan(infos, &one), KVT_OK);
    EXPECT_EQ(one, 1);
    int32_t none = 0;
    EXPECT_EQ(kvt_usb_device_scan(infos, &none), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_usb_device_scan(nullptr, &one), KVT_ERR_INVALID_PARAM);
}

// Strings come as ASCII: each non-ASCII character is one '?'; the serial fields keep 63.
TEST_F(Transport, ScanReadsStringsAsAsciiAndCutsTheSerialNumber) {
    kvt_emu::ProductSetup setup;
    setup.manufacturer = "Fabriqu\xC3\xA9";
    setup.product = "Cam\xC3\xA9ra \xE2\x82\xAC 4K \xF0\x9F\x8E\xA5";
    setup.serial = std::string(70, 'n');
    const kvt_emu::ProductId id = kvt_test::bus().add(setup);

    kvt_device_info infos[4];
    int32_t count = 4;
    ASSERT_EQ(kvt_usb_device_scan(infos, &count), KVT_OK);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(infos[0].device_address, kvt_test::bus().device_address(id));
    EXPECT_STREQ(infos[0].manufacturer, "Fabriqu?");
    EXPECT_STREQ(infos[0].product, "Cam?ra ? 4K ??");
    EXPECT_STREQ(infos[0].name, "Cam?ra ? 4K ??");
    EXPECT_EQ(std::string(infos[0].serial_number), std::string(63, 'n'));
    EXPECT_EQ(std::string(infos[0].usb_serial), std::string(63, 'n'));
}

// One row of a selection table: the record given to create and the product it must open, or
// no_open for "Device not found". Where the outcome differs from what the earlier rule gave
// (the first of the maker's devices whenever nothing matched), `before` says what that was.
constexpr long long no_open = -1;

// Here opens holds a product id, or -1 for none. The text in before goes only into the failure
// message and does not change what is checked.
struct Selection {
    const char *what;
    kvt_device_info info;
    long long opens;
    const char *before = nullptr;
};

// Runs one row. The info read back from the handle is the caller's record and cannot tell which
// device was opened, so the bus is asked which product has its interface claimed. The list
// attached should therefore name each product that could have been opened by mistake.
void expect_selection(const Selection &test, const std::vector<kvt_emu::ProductId> &attached) {
    const std::string label =
        std::string(test.what) + (test.before != nullptr ? std::string(" (before: ") + test.before + ")" : "");
    kvt_usb_device *dev = nullptr;
    kvt_status status = KVT_OK;
    const std::string err = kvt_test::capture_stderr([&] { status = kvt_usb_device_create(&test.info, &dev); });
    if (test.opens == no_open) {
        EXPECT_EQ(status, KVT_ERR_USB_OPEN) << label;
        EXPECT_EQ(dev, nullptr) << label;
        // The line names the position that was asked for, not the serial number, so a failed
        // search by serial number alone prints bus=0 addr=0.
        EXPECT_EQ(err, "Device not found (VID=0483 PID=5750 bus=" + std::to_string(test.info.bus_number) +
                           " addr=" + std::to_string(test.info.device_address) + ")\n")
            << label;
        for (kvt_emu::ProductId id : attached) EXPECT_EQ(kvt_test::bus().claimed_interfaces(id), 0) << label;
        return;
    }
    ASSERT_EQ(status, KVT_OK) << label;
    EXPECT_EQ(err, "") << label;
    EXPECT_EQ(kvt_usb_device_get_state(dev), KVT_USB_STATE_OPEN) << label;
    for (kvt_emu::ProductId id : attached) {
        // The expected product must have one claim and the others none, which also catches a
        // device that was opened during the search and not released.
        EXPECT_EQ(kvt_test::bus().claimed_interfaces(id), static_cast<long long>(id) == test.opens ? 1 : 0)
            << label << ": product " << id;
    }
    // The record is the caller's, whichever device it led to.
    kvt_device_info copy;
    ASSERT_EQ(kvt_usb_device_get_info(dev, &copy), KVT_OK);
    EXPECT_EQ(std::memcmp(&copy, &test.info, sizeof copy), 0) << label;
    // Releasing the interface lets the next row claim the same product, so the rows do not depend
    // on each other's order.
    kvt_usb_device_destroy(dev);
    for (kvt_emu::ProductId id : attached) EXPECT_EQ(kvt_test::bus().claimed_interfaces(id), 0) << label;
}

// Works on its own copy, so the record passed in is unchanged. Clearing the field keeps its last
// byte zero, which strncpy is not allowed to reach.
kvt_device_info with_product(kvt_device_info info, const std::string &product) {
    std::memset(info.product, 0, sizeof info.product);
    std::strncpy(info.product, product.c_str(), sizeof info.product - 1);
    return info;
}

TEST_F(Transport, SelectsByPositionThenSerialNumberAndNeverAnotherDevice) {
    const std::vector<kvt_emu::ProductId> order = attach_three();
    ASSERT_EQ(order.size(), 3u);
    const auto first = static_cast<long long>(order[0]);
    const auto second = static_cast<long long>(order[1]);
    const auto third = static_cast<long long>(order[2]);
    // The table holds signed ids so that no_open fits; these two helpers turn them back into
    // product ids for the lookups.
    auto serial = [&](long long id) { return serial_of(static_cast<kvt_emu::ProductId>(id)); };
    auto address_of = [&](long long id) { return kvt_test::bus().device_address(static_cast<kvt_emu::ProductId>(id)); };
    const uint8_t bus = kvt_test::bus().bus_number(order[0]);

    // The rows follow the order of decision: position, then usb_serial, then serial_number if
    // usb_serial is empty. The first device is taken only when the record names nothing. For
    // example, the serial number of the first with the address of the second opens the second, but
    // with the unused address 99 the serial number decides again. A record that names something
    // and matches nothing opens nothing.
    const Selection cases[] = {
        {"nothing asked: the first device", record(""), first},
        {"serial number of the second", record(serial(second)), second},
        {"serial number of the third, in serial_number only", record("", serial(third)), third},
        {"usb_serial wins over serial_number", record(serial(third), serial(second)), third},
        {"position of the second beats the serial number of the first",
         record(serial(first), "", bus, address_of(second)), second},
        {"position of the third after the serial number of the second",
         record(serial(second), "", bus, address_of(third)), third},
        {"position alone", record("", "", bus, address_of(second)), second},
        {"the device has moved: its serial number finds it", record(serial(third), "", bus, 99), third},
        {"neither matches", record("SN-NONE", "", bus, 99), no_open, "the first device"},
        {"a serial number that is gone", record("SN-NONE"), no_open, "the first device"},
        {"a position that is empty", record("", "", bus, 99), no_open, "the first device"},
        {"serial numbers compare case-sensitively", record("sn-b"), no_open, "the first device"},
    };
    for (const Selection &test : cases) expect_selection(test, order);
}

// What an open reads of the other devices: nothing when the record's position finds its device
// (before, every device listed earlier was opened and asked for its serial number); without a
// position, the language list and the serial number of each, and the product string of a device
// only once its serial number matched.
TEST_F(Transport, AnOpenReadsOnlyWhatDecides) {
    const std::vector<kvt_emu::ProductId> order = attach_three();
    ASSERT_EQ(order.size(), 3u);
    // The last device in the list is wanted, so that a search going through the list would have to
    // pass the other two and leave its requests on them.
    const kvt_emu::ProductId last = order[2];
    const char *serial = serial_of(last);
    const std::vector<uint8_t> nothing;
    // The numbers are string indexes in the order they are requested: 0 is the language list, 2
    // the product and 3 the serial number.
    const std::vector<uint8_t> serial_only = {0, 3};
    const std::vector<uint8_t> serial_and_product = {0, 3, 2};

    struct Case {
        const char *what;
        kvt_device_info info;
        std::vector<uint8_t> others, wanted;
    };
    const Case cases[] = {
        {"at its position", record(serial, "", kvt_test::bus().bus_number(last), kvt_test::bus().device_address(last)),
         nothing, nothing},
        {"by serial number", record(serial), serial_only, serial_and_product},
    };
    for (const Case &test : cases) {
        // The scan inside attach_three() has already read strings from each product. Without this
        // reset those requests, and those of the previous row, would be counted with the ones of
        // this create.
        for (kvt_emu::ProductId id : order) kvt_test::bus().clear_received(id);
        kvt_usb_device *dev = nullptr;
        ASSERT_EQ(kvt_usb_device_create(&test.info, &dev), KVT_OK) << test.what;
        EXPECT_EQ(kvt_test::bus().claimed_interfaces(last), 1) << test.what;
        kvt_usb_device_destroy(dev);
        EXPECT_EQ(kvt_test::bus().string_requests(order[0]), test.others) << test.what;
        EXPECT_EQ(kvt_test::bus().string_requests(order[1]), test.others) << test.what;
        EXPECT_EQ(kvt_test::bus().string_requests(last), test.wanted) << test.what;
    }
}

// Equal serial numbers, or none at all: the record's product string decides between devices
// that the serial number (or "any device") leaves.
TEST_F(Transport, TheProductStringDecidesBetweenEqualSerialNumbers) {
    // These two entries are built only for their product strings; they are not attached.
    const std::string capture = kvt_emu::catalogue_product(10, "").product;
    const std::string switcher = kvt_emu::catalogue_product(3, "").product;
    // Has the capture product's string but no serial number, so it can be chosen only where the
    // record asks for no serial number.
    kvt_emu::ProductSetup no_serial = kvt_emu::catalogue_product(10, "");
    no_serial.serial.reset();
    const kvt_emu::ProductId none = kvt_test::bus().add(no_serial);
    const kvt_emu::ProductId twin_capture = kvt_test::bus().add(kvt_emu::catalogue_product(10, "SN-TWIN"));
    const kvt_emu::ProductId twin_switcher = kvt_test::bus().add(kvt_emu::catalogue_product(3, "SN-TWIN"));
    const std::vector<kvt_emu::ProductId> order = in_list_order({none, twin_capture, twin_switcher});
    ASSERT_EQ(order.size(), 3u);
    const auto first = static_cast<long long>(order[0]);
    // The expected ids are worked out from the actual listing order. Each rule excludes just one
    // of the three products, so if that one is at place 0, place 1 must qualify. For the order
    // none, switcher, capture, the first twin is the switcher and the first capture product is the
    // one without a serial number.
    const auto first_twin = static_cast<long long>(order[0] != none ? order[0] : order[1]);
    const auto first_capture = static_cast<long long>(order[0] != twin_switcher ? order[0] : order[1]);
    const auto capture_id = static_cast<long long>(twin_capture);
    const auto switcher_id = static_cast<long long>(twin_switcher);

    // The product string ranks the devices that are left but does not rule them out: with "Mystery
    // Box" the first twin is still opened. The texts for the earlier result depend on the listing
    // order, since the earlier rule sometimes hit the right device by position in the list.
    const Selection cases[] = {
        {"twins, the capture product", with_product(record("SN-TWIN"), capture), capture_id,
         first_twin == switcher_id ? "the switcher" : nullptr},
        {"twins, the switcher product", with_product(record("SN-TWIN"), switcher), switcher_id,
         first_twin == switcher_id ? nullptr : "the capture device"},
        {"twins, a product neither has: the first twin", with_product(record("SN-TWIN"), "Mystery Box"), first_twin},
        {"twins, no product: the first twin", with_product(record("SN-TWIN"), ""), first_twin},
        {"any device, the switcher product", with_product(record(""), switcher), switcher_id,
         first == switcher_id ? nullptr : "the first device"},
        {"any device, the capture product", with_product(record(""), capture), first_capture},
        {"any device, no product: the first device", with_product(record(""), ""), first},
    };
    for (const Selection &test : cases) expect_selection(test, {none, twin_capture, twin_switcher});
}

// Serial numbers compare as the UTF-8 that HID records hold, cut as those fields are cut.
TEST_F(Transport, SerialNumbersCompareAsUtf8) {
    const std::string accented = "Cam\xC3\xA9ra-1";
    const std::string long_ascii(70, 'n');
    // 62 letters and a two-byte character make 64 bytes, one more than the field holds. Cutting at
    // 63 would leave half a character, so the whole character is dropped and 62 letters remain.
    const std::string cut_accent = std::string(62, 's') + "\xC3\xA9";  // the 63-byte field keeps the 62 's'
    const kvt_emu::ProductId plain = attach("SN-A");
    const kvt_emu::ProductId utf8 = attach(accented.c_str());
    const kvt_emu::ProductId longer = attach(long_ascii.c_str());
    const kvt_emu::ProductId cut = attach(cut_accent.c_str());
    const std::vector<kvt_emu::ProductId> order = in_list_order({plain, utf8, longer, cut});
    ASSERT_EQ(order.size(), 4u);

    // The '?' form is a reading for display and is not accepted as a serial number. For the long
    // one, both sides are cut to 63 bytes before they are compared, so 63 letters find the device
    // that has 70.
    const Selection cases[] = {
        {"a non-ASCII serial number", record(accented.c_str()), static_cast<long long>(utf8), "the first device"},
        {"its ASCII reading with '?' is not its serial number", record("Cam?ra-1"), no_open, "the accented device"},
        {"a serial number longer than the field, as the field holds it", record(long_ascii.substr(0, 63).c_str()),
         static_cast<long long>(longer)},
        {"a character cut off by the field", record(std::string(62, 's').c_str()), static_cast<long long>(cut),
         "the first device"},
    };
    for (const Selection &test : cases) expect_selection(test, {plain, utf8, longer, cut});
}

// The device the record names cannot be opened: that is the result, not the other device. Each
// way of asking gets fresh products: once its node fails to open, libusb takes the device for gone.
TEST_F(Transport, AWantedDeviceThatCannotBeOpenedIsNotReplaced) {
    // The two passes reach the same refused device by different ways and fail differently: by
    // serial number the search ends with "Device not found", by position the device is found and
    // its open is what fails.
    for (const bool by_position : {false, true}) {
        const kvt_emu::ProductId a = attach("SN-A");
        const kvt_emu::ProductId b = attach("SN-B");
        const std::vector<kvt_emu::ProductId> order = in_list_order({a, b});
        ASSERT_EQ(order.size(), 2u);
        const kvt_emu::ProductId wanted = order[1];  // the other one comes first, where the fallback looked
        const char *serial = wanted == a ? "SN-A" : "SN-B";
        // Set after in_list_order(), whose scan opens the devices, so that the create under test
        // is the first to meet the refusal.
        kvt_test::bus().set_open_refused(wanted, true);

        if (!by_position) {
            // Its serial number cannot be read, so it is not found.
            expect_selection({"by serial number", record(serial), no_open, "the other device"}, {a, b});
        } else {
            // Found at its position, its open fails.
            const kvt_device_info info =
                record(serial, "", kvt_test::bus().bus_number(wanted), kvt_test::bus().device_address(wanted));
            kvt_usb_device *dev = nullptr;
            kvt_status status = KVT_OK;
            const std::string err = kvt_test::capture_stderr([&] { status = kvt_usb_device_create(&info, &dev); });
            EXPECT_EQ(status, KVT_ERR_USB_OPEN);
            EXPECT_EQ(err, "Failed to open device (VID=0483 PID=5750): NO_DEVICE\n");
            // Neither product is claimed: the other device was not opened in place of the wanted
            // one.
            EXPECT_EQ(claimed_by({a, b}), -1);
        }
        // The next pass attaches SN-A and SN-B again. Products left from this pass would be twins
        // of those and could be picked by serial number.
        kvt_test::bus().unplug_all();
    }
}

TEST_F(Transport, NoDeviceWithTheMakersIds) {
    // Nothing attached at all.
    kvt_device_info infos[2];
    // An empty bus is a success with a count of 0, not an error.
    int32_t count = 2;
    ASSERT_EQ(kvt_usb_device_scan(infos, &count), KVT_OK);
    EXPECT_EQ(count, 0);
    const kvt_device_info hid_record = record("SN-FROM-HID");
    kvt_usb_device *none = nullptr;
    kvt_status empty_status = KVT_OK;
    const std::string empty_err =
        kvt_test::capture_stderr([&] { empty_status = kvt_usb_device_create(&hid_record, &none); });
    EXPECT_EQ(empty_status, KVT_ERR_USB_OPEN);
    EXPECT_EQ(empty_err, "Device not found (VID=0483 PID=5750 bus=0 addr=0)\n");

    // Only a device of another maker, even one with the wanted serial number.
    kvt_emu::ProductSetup foreign;
    // Only the vendor differs from the maker's product; the product ID keeps its default. The IDs
    // are thus checked ahead of the serial number, which would match in the second row.
    foreign.vendor_id = 0x1234;
    foreign.serial = "SN-A";
    kvt_test::bus().add(foreign);

    struct Case {
        kvt_device_info info;
        const char *line;
    };
    // The last row uses large values to show that bus and address are printed as decimal numbers,
    // although they are stored in single bytes.
    const Case cases[] = {
        {record(""), "Device not found (VID=0483 PID=5750 bus=0 addr=0)\n"},
        {record("SN-A", "", 1, 2), "Device not found (VID=0483 PID=5750 bus=1 addr=2)\n"},
        {record("", "", 255, 127), "Device not found (VID=0483 PID=5750 bus=255 addr=127)\n"},
    };
    for (const Case &test : cases) {
        kvt_usb_device *dev = nullptr;
        kvt_status status = KVT_OK;
        const std::string err = kvt_test::capture_stderr([&] { status = kvt_usb_device_create(&test.info, &dev); });
        EXPECT_EQ(status, KVT_ERR_USB_OPEN);
        EXPECT_EQ(dev, nullptr);
        EXPECT_EQ(err, test.line);
    }
}

// The two stages of a create report different statuses, so a caller can tell a device that does
// not open from one whose interface is held elsewhere.
TEST_F(Transport, OpenAndClaimFailures) {
    struct Case {
        bool open_refused;
        bool claim_busy;
        kvt_status status;
        const char *line;
    };
    const Case cases[] = {
        {true, false, KVT_ERR_USB_OPEN, "Failed to open device (VID=0483 PID=5750): NO_DEVICE\n"},
        {false, true, KVT_ERR_USB_CLAIM, "Failed to claim interface: BUSY\n"},
    };
    for (const Case &test : cases) {
        kvt_emu::ProductSetup setup;
        setup.open_refused = test.open_refused;
        const kvt_emu::ProductId id = kvt_test::bus().add(setup);
        kvt_emu::Faults faults;
        faults.claim_busy = test.claim_busy;
        kvt_test::bus().set_faults(id, faults);

        const kvt_device_info info = record("");
        kvt_usb_device *dev = nullptr;
        kvt_status status = KVT_OK;
        const std::string err = kvt_test::capture_stderr([&] { status = kvt_usb_device_create(&info, &dev); });
        EXPECT_EQ(status, test.status);
        EXPECT_EQ(dev, nullptr);
        EXPECT_EQ(err, test.line);
        // After a failed claim the product must be left unclaimed, and no handle is handed out
        // that the caller would have to destroy.
        EXPECT_EQ(kvt_test::bus().claimed_interfaces(id), 0);
        // Each row opens the first device, so the product of the previous row must be gone before
        // the next one is attached.
        kvt_test::bus().unplug(id);
    }
}

// Interface 0 belongs to one open device at a time: a second create of the same device fails to
// claim it until the first is destroyed.
TEST_F(Transport, ASecondOpenOfTheSameDeviceFindsItClaimed) {
    // Opened with an empty record, while the second create names the serial number SN-1. Both lead
    // to the same product.
    kvt_usb_device *first = open_one();
    ASSERT_NE(first, nullptr);
    const kvt_device_info info = record("SN-1");
    kvt_usb_device *second = nullptr;
    kvt_status status = KVT_OK;
    const std::string err = kvt_test::capture_stderr([&] { status = kvt_usb_device_create(&info, &second); });
    EXPECT_EQ(status, KVT_ERR_USB_CLAIM);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(err, "Failed to claim interface: BUSY\n");
    // The failed attempt must not release the claim of the handle that is still open.
    EXPECT_EQ(kvt_test::bus().claimed_interfaces(product_), 1);

    kvt_usb_device_destroy(first);
    // The first handle is already destroyed and must leave the list before TearDown runs. Clearing
    // comes before the next open(), which puts the new handle on the list.
    open_.clear();
    EXPECT_EQ(kvt_test::bus().claimed_interfaces(product_), 0);
    EXPECT_NE(open(info), nullptr);
    EXPECT_EQ(kvt_test::bus().claimed_interfaces(product_), 1);
}

TEST_F(Transport, ExchangesFramesWithShortAndOverlongAnswers) {
    kvt_emu::Faults faults;
    // The answer is shorter than the buffer offered. A receive does not wait for a full frame: it
    // returns what arrived and sets the length to 13.
    faults.answer_length = 13;
    kvt_usb_device *dev = open_one(faults);
    ASSERT_NE(dev, nullptr);

    const std::vector<uint8_t> frame = packed(&kvt_usb_pack_query_dev_info);
    ASSERT_EQ(kvt_usb_device_send(dev, frame.data(), static_cast<int32_t>(frame.size()), 0), KVT_OK);
    uint8_t answer[KVT_FRAME_SIZE];
    int32_t len = sizeof answer;
    ASSERT_EQ(kvt_usb_device_receive(dev, answer, &len, 0), KVT_OK);
    EXPECT_EQ(len, 13);
    const uint8_t magic[] = {0xF5, 0xA5, 0x6C, 0x5F};
    EXPECT_EQ(std::memcmp(answer, magic, sizeof magic), 0);

    const std::vector<kvt_emu::ReceivedFrame> received = kvt_test::bus().received(product_);
    // The bus keeps what it received, so the sent frame can be compared byte for byte and is known
    // to have gone out once.
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].error, kvt_emu::FrameError::none);
    EXPECT_EQ(received[0].command, KVT_CMD_QUERY_DEV_INFO);
    EXPECT_EQ(received[0].bytes, frame);

    // An answer longer than the receive buffer is an overflow, as the host controller reports
    // it: a failure with its line, and the length left alone.
    faults.answer_length = 100;
    // The faults of an attached product can be changed while it is open and apply from the next
    // command on.
    kvt_test::bus().set_faults(product_, faults);
    ASSERT_EQ(kvt_usb_device_send(dev, frame.data(), static_cast<int32_t>(frame.size()), 0), KVT_OK);
    // Offers 64 bytes for an answer of 100. The length is an output only when the receive
    // succeeds, so it must still read 64 afterwards.
    len = 64;
    kvt_status status = KVT_OK;
    const std::string err = kvt_test::capture_stderr([&] { status = kvt_usb_device_receive(dev, answer, &len, 0); });
    EXPECT_EQ(status, KVT_ERR_USB_IO);
    EXPECT_EQ(err, "Receive failed: OVERFLOW\n");
    EXPECT_EQ(len, 64);
}

TEST_F(Transport, TimeOutRule) {
    kvt_emu::Faults faults;
    // The two faults cover one direction each: without an answer the receive runs out of time, and
    // with a hanging OUT endpoint the send does.
    faults.no_answer = true;
    faults.out_hangs = true;
    kvt_usb_device *dev = open_one(faults);
    ASSERT_NE(dev, nullptr);
    const uint8_t data[4] = {1, 2, 3, 4};

    struct Case {
        int32_t timeout_ms;
        long long low, high;  // bounds of the time the transfer may take
    };
    // Never early; the upper bounds leave room for a loaded machine while still telling 250 ms
    // from the 1000 ms default.
    const Case cases[] = {{0, 995, 3000}, {-5, 995, 3000}, {250, 245, 900}};
    // Zero and negative time-outs both mean the 1000 ms default, not "wait for ever" or "return at
    // once". The lower bounds allow 5 ms for rounding. The 900 ms limit of the last row lies under
    // the default, so a transfer that ignored its 250 ms would fail there.
    for (const Case &test : cases) {
        kvt_status status = KVT_OK;
        auto start = Clock::now();
        std::string err =
            kvt_test::capture_stderr([&] { status = kvt_usb_device_send(dev, data, 4, test.timeout_ms); });
        long long took = elapsed_ms(start);
        EXPECT_EQ(status, KVT_ERR_USB_IO) << test.timeout_ms;
        // A send that times out prints a line, whereas a receive does not. Both return the same
        // status as other transfer errors, so the status alone does not identify a time-out.
        EXPECT_EQ(err, "Send failed: TIMEOUT\n");
        EXPECT_GE(took, test.low) << "send " << test.timeout_ms;
        EXPECT_LE(took, test.high) << "send " << test.timeout_ms;

        // A receive time-out is silent and leaves the length alone.
        uint8_t buf[KVT_FRAME_SIZE];
        int32_t len = sizeof buf;
        start = Clock::now();
        err = kvt_test::capture_stderr([&] { status = kvt_usb_device_receive(dev, buf, &len, test.timeout_ms); });
        took = elapsed_ms(start);
        EXPECT_EQ(status, KVT_ERR_USB_IO);
        EXPECT_EQ(err, "");
        EXPECT_EQ(len, static_cast<int32_t>(sizeof buf));
        EXPECT_GE(took, test.low) << "receive " << test.timeout_ms;
        EXPECT_LE(took, test.high) << "receive " << test.timeout_ms;
    }
    // Six time-outs later the handle is still open; a time-out does not close the device, and the
    // caller may try again.
    EXPECT_EQ(kvt_usb_device_get_state(dev), KVT_USB_STATE_OPEN);
}

TEST_F(Transport, UnpluggedInTheMiddleOfAnExchange) {
    kvt_emu::Faults faults;
    // The product takes one command and then leaves the bus, so the send succeeds and the loss
    // shows up in the receive that follows.
    faults.unplug_after_commands = 1;
    kvt_usb_device *dev = open_one(faults);
    ASSERT_NE(dev, nullptr);

    const std::vector<uint8_t> frame = packed(&kvt_usb_pack_get_device_name);
    ASSERT_EQ(kvt_usb_device_send(dev, frame.data(), static_cast<int32_t>(frame.size()), 500), KVT_OK);
    uint8_t buf[KVT_FRAME_SIZE];
    int32_t len = sizeof buf;
    kvt_status status = KVT_OK;
    std::string err = kvt_test::capture_stderr([&] { status = kvt_usb_device_receive(dev, buf, &len, 500); });
    EXPECT_EQ(status, KVT_ERR_USB_IO);
    // Unlike a time-out, a lost device makes the receive print a line, and it fails with the same
    // status.
    EXPECT_EQ(err, "Receive failed: NO_DEVICE\n");
    EXPECT_EQ(len, static_cast<int32_t>(sizeof buf));

    err = kvt_test::capture_stderr([&] { status = kvt_usb_device_send(dev, frame.data(), 576, 500); });
    EXPECT_EQ(status, KVT_ERR_USB_IO);
    EXPECT_EQ(err, "Send failed: NO_DEVICE\n");
    // The state describes the handle, not the cable: it stays open after the product has gone.
    // Callers learn of the loss from the failing transfers and still have to destroy the handle.
    EXPECT_EQ(kvt_usb_device_get_state(dev), KVT_USB_STATE_OPEN);
}

// The handle is open and working, so each refusal comes from the argument under test and not from
// the state of the device.
TEST_F(Transport, RefusesBadArguments) {
    kvt_usb_device *dev = open_one();
    ASSERT_NE(dev, nullptr);
    uint8_t buf[8] = {0};
    // A capacity of 0 is refused like a null pointer, so the length must be set before each
    // receive.
    int32_t len = 0;
    EXPECT_EQ(kvt_usb_device_send(nullptr, buf, 8, 0), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_usb_device_send(dev, nullptr, 8, 0), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_usb_device_send(dev, buf, 0, 0), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_usb_device_send(dev, buf, -1, 0), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_usb_device_receive(dev, buf, &len, 0), KVT_ERR_INVALID_PARAM);
    len = 8;
    EXPECT_EQ(kvt_usb_device_receive(nullptr, buf, &len, 0), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_usb_device_receive(dev, nullptr, &len, 0), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_usb_device_receive(dev, buf, nullptr, 0), KVT_ERR_INVALID_PARAM);
    kvt_device_info info;
    EXPECT_EQ(kvt_usb_device_get_info(nullptr, &info), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_usb_device_get_info(dev, nullptr), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_usb_device_create(nullptr, &dev), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_usb_device_create(&info, nullptr), KVT_ERR_INVALID_PARAM);
    // A null handle has no status to return here and reads as closed; destroying one does nothing.
    EXPECT_EQ(kvt_usb_device_get_state(nullptr), KVT_USB_STATE_CLOSED);
    kvt_usb_device_destroy(nullptr);
    // The refusals happen before anything reaches the bus: the product has seen no frame.
    EXPECT_TRUE(kvt_test::bus().received(product_).empty());
}

// The clean-up closes what is still open (before, the next send or destroy crashed inside
// libusb and the state still read 2): every call on such a device is then refused, and its
// destroy only frees it.
TEST_F(Transport, CleanupClosesTheDevicesStillOpen) {
    const kvt_emu::ProductId one = attach("SN-1");
    const kvt_emu::ProductId two = attach("SN-2");
    kvt_usb_device *devices[] = {open(record("SN-1")), open(record("SN-2"))};
    ASSERT_NE(devices[0], nullptr);
    ASSERT_NE(devices[1], nullptr);
    ASSERT_EQ(kvt_test::bus().claimed_interfaces(one) + kvt_test::bus().claimed_interfaces(two), 2);

    // Closes the devices but does not free the handles. They remain valid to pass to the other
    // calls, and the caller still owes each of them a destroy.
    kvt_usb_phy_cleanup();
    EXPECT_EQ(kvt_test::bus().claimed_interfaces(one) + kvt_test::bus().claimed_interfaces(two), 0);
    const std::vector<uint8_t> frame = packed(&kvt_usb_pack_query_dev_info);
    for (kvt_usb_device *dev : devices) {
        EXPECT_EQ(kvt_usb_device_get_state(dev), KVT_USB_STATE_CLOSED);
        uint8_t buf[KVT_FRAME_SIZE];
        int32_t len = sizeof buf;
        kvt_status sent = KVT_OK;
        kvt_status received = KVT_OK;
        const std::string err = kvt_test::capture_stderr([&] {
            sent = kvt_usb_device_send(dev, frame.data(), static_cast<int32_t>(frame.size()), 0);
            received = kvt_usb_device_receive(dev, buf, &len, 0);
        });
        // The arguments are valid, so the answer is "not ready" and not "invalid parameter". It
        // comes without a line on stderr and leaves the length as it was.
        EXPECT_EQ(sent, KVT_ERR_NOT_READY);
        EXPECT_EQ(received, KVT_ERR_NOT_READY);
        EXPECT_EQ(len, static_cast<int32_t>(sizeof buf));
        EXPECT_EQ(err, "");
        kvt_device_info info;
        // The info is the record kept in the handle, so it can still be read when the device is
        // closed.
        EXPECT_EQ(kvt_usb_device_get_info(dev, &info), KVT_OK);
        EXPECT_STREQ(info.usb_serial, dev == devices[0] ? "SN-1" : "SN-2");
    }
    EXPECT_TRUE(kvt_test::bus().received(one).empty());
    EXPECT_TRUE(kvt_test::bus().received(two).empty());

    // Destroyed after the clean-up (one of them here, the other at tear-down), then libusb starts
    // again for the next open.
    kvt_usb_device_destroy(devices[0]);
    // The first entry is devices[0], because the elements of a braced list are evaluated from left
    // to right. It has to go, or TearDown would destroy it again.
    open_.erase(open_.begin());
    // No explicit init is needed after the clean-up: the create starts libusb itself and finds the
    // product, whose interface was released.
    kvt_usb_device *again = open(record("SN-1"));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(kvt_usb_device_get_state(again), KVT_USB_STATE_OPEN);
    EXPECT_EQ(kvt_test::bus().claimed_interfaces(one), 1);
}

// Last in the file: it stops libusb, which the next scan or create starts again.
TEST_F(Transport, CleanupWaitsOnlyWhenLibusbRuns) {
    // Starts libusb explicitly, so that the first clean-up has something to stop whatever ran
    // before this test.
    ASSERT_EQ(kvt_usb_phy_init(), KVT_OK);
    auto start = Clock::now();
    kvt_usb_phy_cleanup();
    // Stopping a running libusb takes about half a second, which callers must allow for. The
    // second call finds nothing to stop and must return without that wait.
    EXPECT_GE(elapsed_ms(start), 495);
    start = Clock::now();
    kvt_usb_phy_cleanup();
    EXPECT_LT(elapsed_ms(start), 100);

    // Attached while libusb is stopped, so the scan has to start it again and find a product that
    // arrived in between.
    attach("SN-AGAIN");
    kvt_device_info infos[2];
    int32_t count = 2;
    ASSERT_EQ(kvt_usb_device_scan(infos, &count), KVT_OK);
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(infos[0].usb_serial, "SN-AGAIN");
}

}  // namespace
