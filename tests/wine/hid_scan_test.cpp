// The DLL's HID scan under Wine among emulated products, and the device and model layers above
// it: records as SetupAPI and the HID string functions describe the products (UTF-16 turned
// into UTF-8, cut at the field), the filters, the capacity, model recognition, and the open by
// serial number that finds the product but no USB device (libusb reaches none under Wine).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "kvt_comm.h"
#include "support/capture.h"
#include "wine/emulated_products.h"
#include "wine/products_wait.h"

namespace {

using kvt_wine_test::Product;
using kvt_wine_test::product_table;
using kvt_wine_test::whole_characters;

// Scans the HID devices Wine offers while the products of product_table are attached, and compares
// the records with that table. The environment waits for the products before the first test,
// because Wine brings them up on its own time. The tests then climb from the HID scan through the
// device layer to the model layer, using the scan's result as the reference for the device layer.
// Serial numbers link a record to its product, since several products share the same IDs.
class WineProductsEnvironment : public testing::Environment {
public:
    void SetUp() override {
        // A fatal failure here keeps googletest from running the tests, so missing products are
        // reported once and not as a series of scan errors.
        ASSERT_TRUE(kvt_wine_test::wait_for_products()) << "Wine did not bring up the emulated products";
    }
};

// Registered while globals are initialised, before the tests start. googletest takes ownership of
// the environment, so nothing here deletes it.
const testing::Environment *const g_products = testing::AddGlobalTestEnvironment(new WineProductsEnvironment);

std::vector<kvt_device_info> scan(std::uint16_t vendor_id, std::uint16_t product_id, std::int32_t capacity = 32) {
    std::vector<kvt_device_info> infos(static_cast<std::size_t>(capacity));
    std::int32_t count = capacity;
    // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that returns
    // void.
    EXPECT_EQ(kvt_hid_scan_devices(vendor_id, product_id, infos.data(), &count), KVT_OK);
    // A negative count would turn into a huge size when cast, so it is raised to 0 first.
    infos.resize(static_cast<std::size_t>(std::max<std::int32_t>(count, 0)));
    return infos;
}

// Sorted because the order in which Wine lists the devices need not be that of the table.
std::vector<std::string> sorted_serials(const std::vector<kvt_device_info> &infos) {
    std::vector<std::string> serials;
    for (const kvt_device_info &info : infos) serials.emplace_back(info.serial_number);
    std::sort(serials.begin(), serials.end());
    return serials;
}

// The emulated products a filter lets through, by serial number.
std::vector<std::string> expected_serials(std::uint16_t vendor_id, std::uint16_t product_id) {
    std::vector<std::string> serials;
    for (const Product &product : product_table) {
        // Repeats the scan's rule that 0 matches anything, which lets one function give the
        // expectation for full, partial and empty filters.
        if ((vendor_id == 0 || vendor_id == product.vendor_id) &&
            (product_id == 0 || product_id == product.product_id)) {
            serials.emplace_back(product.serial);
        }
    }
    std::sort(serials.begin(), serials.end());
    return serials;
}

// The result points into infos, so that vector must stay alive and unchanged while it is used;
// null means no such serial number.
const kvt_device_info *find_serial(const std::vector<kvt_device_info> &infos, const char *serial) {
    for (const kvt_device_info &info : infos) {
        if (std::strcmp(info.serial_number, serial) == 0) return &info;
    }
    return nullptr;
}

// A record's text field: terminated within the field, bytes after the terminator zero.
std::string field_text(const char *field, std::size_t size) {
    // strnlen stays within the field even when the terminator is missing, so that case fails the
    // check and is not read past the end.
    const std::size_t length = strnlen(field, size);
    EXPECT_LT(length, size) << "field not terminated";
    for (std::size_t i = length; i < size; ++i) EXPECT_EQ(field[i], '\0') << "byte " << i;
    return std::string(field, length);
}

TEST(WineHidScan, EveryProductIsListedAsItDescribesItself) {
    const std::vector<kvt_device_info> infos = scan(0, 0);
    for (const Product &product : product_table) {
        SCOPED_TRACE(product.serial);
        const kvt_device_info *info = find_serial(infos, product.serial);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->vendor_id, product.vendor_id);
        EXPECT_EQ(info->product_id, product.product_id);
        // Under Wine the product string begins with the manufacturer: the first product reads "KVT
        // Video TP7704-4K HDMI USB Capture".
        const std::string product_string = kvt_wine_test::wine_product_string(product);
        EXPECT_EQ(field_text(info->product, sizeof info->product), product_string);
        EXPECT_EQ(field_text(info->name, sizeof info->name), product_string);
        EXPECT_EQ(field_text(info->manufacturer, sizeof info->manufacturer),
                  whole_characters(product.manufacturer, sizeof info->manufacturer - 1));
        EXPECT_EQ(field_text(info->usb_serial, sizeof info->usb_serial), product.serial);
        EXPECT_EQ(info->bus_number, 0);
        EXPECT_EQ(info->device_address, 0);
    }
    // Wine's own virtual devices are listed too, none with an emulated product's IDs.
    EXPECT_GT(infos.size(), kvt_wine_test::product_count);
}

TEST(WineHidScan, NonAsciiStringsArriveAsUtf8AndLongOnesAreCutAtACharacter) {
    const std::vector<kvt_device_info> infos = scan(KVT_USB_VID, KVT_USB_PID);
    const kvt_device_info *camera = find_serial(infos, "CAM-000004");
    ASSERT_NE(camera, nullptr);
    EXPECT_STREQ(camera->manufacturer, "KVT Vid\xC3\xA9o");
    EXPECT_STREQ(camera->product, "KVT Vid\xC3\xA9o Cam\xC3\xA9ra \xE2\x82\xAC 4K \xF0\x9F\x8E\xA5");

    // 45 euro signs (135 bytes) in a 128-byte field: 42 of them (126 bytes) and the terminator.
    const kvt_device_info *euro = find_serial(infos, "HQ4K-000006");
    ASSERT_NE(euro, nullptr);
    std::string forty_two;
    // A 43rd sign would need 3 bytes, and after 126 just one is left within the limit of 127.
    for (int i = 0; i < 42; ++i) forty_two += "\xE2\x82\xAC";
    EXPECT_EQ(field_text(euro->manufacturer, sizeof euro->manufacturer), forty_two);
    // The joined string starts with the same 45 signs, so its cut falls at the same place and the
    // product name behind them is lost.
    EXPECT_EQ(field_text(euro->product, sizeof euro->product), forty_two);
}

TEST(WineHidScan, FiltersPickVendorAndProduct) {
    struct Filter {
        std::uint16_t vendor_id;
        std::uint16_t product_id;
    };
    // The last pair matches no product, so both lists must be empty there; the two pairs with a 0
    // leave one ID open.
    const Filter filters[] = {
        {KVT_USB_VID, KVT_USB_PID}, {KVT_USB_VID, 0}, {0, KVT_USB_PID}, {0x1209, 0x0001}, {KVT_USB_VID, 0x1234},
    };
    for (const Filter &filter : filters) {
        SCOPED_TRACE(testing::Message() << std::hex << filter.vendor_id << ":" << filter.product_id);
        const std::vector<kvt_device_info> infos = scan(filter.vendor_id, filter.product_id);
        EXPECT_EQ(sorted_serials(infos), expected_serials(filter.vendor_id, filter.product_id));
        for (const kvt_device_info &info : infos) {
            if (filter.vendor_id != 0) {
                EXPECT_EQ(info.vendor_id, filter.vendor_id);
            }
            if (filter.product_id != 0) {
                EXPECT_EQ(info.product_id, filter.product_id);
            }
        }
    }
}

TEST(WineHidScan, CapacityStopsTheScanAndLeavesTheRestOfTheArray) {
    const std::vector<kvt_device_info> all = scan(KVT_USB_VID, KVT_USB_PID);
    // Needed for the capacities below: with 2 records taken there must still be a third match that
    // the scan leaves out.
    ASSERT_GE(all.size(), 3u);
    for (std::int32_t capacity : {1, 2}) {
        SCOPED_TRACE(capacity);
        kvt_device_info infos[3];
        // Any byte the scan fails to write keeps 0xA5 and breaks the comparison with all, whose
        // records started out as zeros.
        std::memset(infos, 0xA5, sizeof infos);
        std::int32_t count = capacity;
        ASSERT_EQ(kvt_hid_scan_devices(KVT_USB_VID, KVT_USB_PID, infos, &count), KVT_OK);
        ASSERT_EQ(count, capacity);
        for (std::int32_t i = 0; i < capacity; ++i) {
            // Compares whole records by position, so two scans in a row must also list the devices
            // in the same order.
            EXPECT_EQ(std::memcmp(&infos[i], &all[static_cast<std::size_t>(i)], sizeof infos[i]), 0) << i;
        }
        const auto *untouched = reinterpret_cast<const unsigned char *>(&infos[capacity]);
        EXPECT_TRUE(
            std::all_of(untouched, untouched + sizeof(kvt_device_info), [](unsigned char b) { return b == 0xA5; }));
    }
    std::int32_t none = 0;
    EXPECT_EQ(kvt_hid_scan_devices(0, 0, nullptr, &none), KVT_ERR_INVALID_PARAM);
}

TEST(WineDeviceLayer, ScanListsTheMakersProductsAsTheHidScanDoes) {
    ASSERT_EQ(kvt_comm_init(), KVT_OK);
    const std::vector<kvt_device_info> hid = scan(KVT_USB_VID, KVT_USB_PID);
    kvt_device_info infos[32];
    std::int32_t count = 32;
    ASSERT_EQ(kvt_device_scan_usb(infos, &count), KVT_OK);
    // Fatal on purpose: the loop below indexes hid by count, which is only valid when the sizes
    // agree.
    ASSERT_EQ(static_cast<std::size_t>(count), hid.size());
    EXPECT_EQ(hid.size(), expected_serials(KVT_USB_VID, KVT_USB_PID).size());
    for (std::int32_t i = 0; i < count; ++i) {
        // Byte for byte, so the device layer may neither reorder nor alter what the HID scan
        // delivers.
        EXPECT_EQ(std::memcmp(&infos[i], &hid[static_cast<std::size_t>(i)], sizeof infos[i]), 0) << i;
    }
    kvt_comm_cleanup();
}

TEST(WineModelLayer, ScanRecognisesModelsByTheirProductStrings) {
    kvt_model_entry entries[32];
    std::int32_t count = 32;
    ASSERT_EQ(kvt_model_scan_devices(entries, &count), KVT_OK);
    std::vector<std::string> found;
    for (std::int32_t i = 0; i < count; ++i) {
        const kvt_model_entry &entry = entries[i];
        found.emplace_back(entry.info.serial_number);
        EXPECT_EQ(entry.info.vendor_id, KVT_USB_VID);
        EXPECT_EQ(entry.info.product_id, KVT_USB_PID);
        // The entry's name field may be shorter than the record's product field, so the
        // expectation is the start of the product string that fits before the terminator.
        EXPECT_EQ(entry.product_name, std::string(entry.info.product).substr(0, sizeof entry.product_name - 1));
        for (const Product &product : product_table) {
            if (std::strcmp(product.serial, entry.info.serial_number) == 0) {
                // A serial number that is not in the table is not checked here; it makes the
                // comparison of the two lists below fail.
                EXPECT_EQ(entry.model_type, product.model_type) << product.serial;
            }
        }
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> recognised;
    for (const Product &product : product_table) {
        // Three products qualify, with types 10, 3 and 9. Of the two named "Heron-Q4K Encoder"
        // only the second counts, because the euro signs of the first push the model name out of
        // the product string.
        if (product.model_type != 0) recognised.emplace_back(product.serial);
    }
    std::sort(recognised.begin(), recognised.end());
    EXPECT_EQ(found, recognised);
}

// The model table finds the product; the USB transport then finds no device to open, says so on
// standard error, and leaves the device layer's last-error text alone.
TEST(WineModelLayer, OpenBySerialNumberFindsTheProductButNoUsbDevice) {
    ASSERT_EQ(kvt_comm_init(), KVT_OK);
    kvt_model_handle *handle = nullptr;
    // An unknown serial number ends in the table lookup with its own status, which separates this
    // case from the transport failure that follows.
    EXPECT_EQ(kvt_model_open_by_sn("NO-SUCH-SERIAL", &handle), KVT_ERR_NOT_FOUND);

    kvt_status status = KVT_OK;
    const std::string err = kvt_test::capture_stderr([&] { status = kvt_model_open_by_sn("TP7704-000001", &handle); });
    EXPECT_EQ(status, KVT_ERR_USB_OPEN);
    EXPECT_EQ(handle, nullptr);
    // Bus and address are 0 because the HID records under Wine carry no USB position.
    EXPECT_EQ(err, "Device not found (VID=0483 PID=5750 bus=0 addr=0)\n");
    char last_error[64];
    kvt_device_get_last_error(last_error, sizeof last_error);
    EXPECT_STREQ(last_error, "");
    kvt_comm_cleanup();
}

}  // namespace
