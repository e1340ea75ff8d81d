// HID enumeration on Linux against emulated products: what hidapi reports of each interface
// reaches the records, with the bus position of the USB device the interface belongs to.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "kvt_comm.h"
#include "kvt_emulator.h"

namespace {

TEST(HidDevices, ListsTheMakersInterfacesWithTheirStrings) {
    kvt_emu::Testbed testbed;
    const kvt_emu::ProductId capture = testbed.add(kvt_emu::catalogue_product(10, "SN-CAPTURE"));
    // This product has no serial number descriptor at all, and its product string is empty. The
    // chosen bus and address differ from what the other product gets, so mixed-up positions would
    // show.
    kvt_emu::ProductSetup no_serial = kvt_emu::catalogue_product(2, "");
    no_serial.serial.reset();
    no_serial.product = "";
    no_serial.bus = 3;
    no_serial.address = 77;
    const kvt_emu::ProductId nameless = testbed.add(no_serial);
    kvt_emu::ProductSetup foreign;
    foreign.vendor_id = 0x1234;
    foreign.product = "Keyboard";
    foreign.serial = "K1";
    testbed.add(foreign);

    kvt_device_info infos[8];
    int32_t count = 8;
    ASSERT_EQ(kvt_hid_scan_devices(KVT_USB_VID, KVT_USB_PID, infos, &count), KVT_OK);
    ASSERT_EQ(count, 2);
    std::set<std::string> names;
    for (int32_t i = 0; i < count; ++i) {
        names.insert(infos[i].name);
        EXPECT_EQ(infos[i].vendor_id, KVT_USB_VID);
        EXPECT_EQ(infos[i].product_id, KVT_USB_PID);
        EXPECT_STREQ(infos[i].serial_number, infos[i].usb_serial);
        // The records are told apart by name, because the scan promises no order.
        const bool is_capture = std::strcmp(infos[i].name, "TP7704-4K HDMI USB Capture") == 0;
        if (is_capture) {
            EXPECT_STREQ(infos[i].manufacturer, "KVT Video");
            EXPECT_STREQ(infos[i].serial_number, "SN-CAPTURE");
        } else {
            EXPECT_STREQ(infos[i].serial_number, "");
        }
        // The numbers libusb reports for the USB device behind the interface.
        const kvt_emu::ProductId id = is_capture ? capture : nameless;
        EXPECT_EQ(infos[i].bus_number, testbed.bus_number(id)) << infos[i].name;
        EXPECT_EQ(infos[i].device_address, testbed.device_address(id)) << infos[i].name;
    }
    // Without a product string the name falls back to the vendor and product ids in hex.
    EXPECT_EQ(names, (std::set<std::string>{"TP7704-4K HDMI USB Capture", "0483:5750"}));

    // The first scan overwrote count with 2, so the capacity has to be restored. Zero ids match
    // any vendor and product, which adds the keyboard as the third record.
    count = 8;
    ASSERT_EQ(kvt_hid_scan_devices(0, 0, infos, &count), KVT_OK);
    EXPECT_EQ(count, 3);
}

TEST(HidDevices, StringsArriveAsUtf8CutAtACharacterWithinTheField) {
    kvt_emu::Testbed testbed;
    kvt_emu::ProductSetup setup;
    // Characters of two, three and four UTF-8 bytes must survive the way through the UTF-16
    // descriptor.
    setup.product = "Cam\xC3\xA9ra \xE2\x82\xAC 4K \xF0\x9F\x8E\xA5";
    setup.manufacturer = std::string(125, 'm') + "\xE2\x82\xAC";  // the three-byte character does not fit
    setup.serial = std::string(62, 's') + "\xC3\xA9";             // the serial field keeps 63 bytes
    testbed.add(setup);

    kvt_device_info info;
    int32_t count = 1;
    ASSERT_EQ(kvt_hid_scan_devices(KVT_USB_VID, KVT_USB_PID, &info, &count), KVT_OK);
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(info.product, "Cam\xC3\xA9ra \xE2\x82\xAC 4K \xF0\x9F\x8E\xA5");
    EXPECT_STREQ(info.name, info.product);
    // The manufacturer is 126 UTF-16 units and fits its descriptor, so the cut happens in the
    // record: 125 + 3 bytes are too many, and the whole character goes.
    EXPECT_EQ(std::string(info.manufacturer), std::string(125, 'm'));
    // 62 + 2 bytes would be 64, one more than the field keeps. Cutting at 63 would leave half a
    // character, so the result ends at 62.
    EXPECT_EQ(std::string(info.serial_number), std::string(62, 's'));
    EXPECT_STREQ(info.usb_serial, info.serial_number);
}

}  // namespace
