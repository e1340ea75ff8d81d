// The HID scan's logic over an in-memory interface list (filters, record filling, capacity, name
// fallback, the failure line) and the libusb error names. Runs in every lane.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kvt_comm.h"
#include "support/capture.h"
#include "usb/hid_enum.h"
#include "usb/usb_transport.h"

namespace {

using kvt::hid::HidString;

struct FakeInterface {
    bool opens;
    uint16_t vendor_id;
    uint16_t product_id;
    const char *manufacturer;  // null: the interface has no such string
    const char *product;
    const char *serial;
};

struct FakeLog {
    int opened = 0;
    int closed = 0;
};

std::vector<FakeInterface> g_interfaces;
FakeLog g_log;

class FakeList final : public kvt::hid::InterfaceList {
public:
    bool next() override { return ++index_ < g_interfaces.size(); }
    bool open_current(uint16_t &vendor_id, uint16_t &product_id) override {
        const FakeInterface &iface = g_interfaces[index_];
        if (!iface.opens) return false;
        ++g_log.opened;
        vendor_id = iface.vendor_id;
        product_id = iface.product_id;
        return true;
    }
    bool read_string(HidString which, char *utf8, std::size_t limit) override {
        const FakeInterface &iface = g_interfaces[index_];
        const char *text = which == HidString::manufacturer ? iface.manufacturer
                           : which == HidString::product    ? iface.product
                                                            : iface.serial;
        if (text == nullptr) return false;
        std::strncpy(utf8, text, limit);
        return true;
    }
    void close_current() override { ++g_log.closed; }

private:
    std::size_t index_ = static_cast<std::size_t>(-1);
};

std::unique_ptr<kvt::hid::InterfaceList> open_fake(unsigned long &) {
    return std::make_unique<FakeList>();
}

std::unique_ptr<kvt::hid::InterfaceList> open_failing(unsigned long &error_code) {
    error_code = 1234;
    return nullptr;
}

class HidScanLogic : public testing::Test {
protected:
    void SetUp() override {
        g_interfaces.clear();
        g_log = FakeLog{};
        std::memset(records_, 0x5A, sizeof records_);
    }
    kvt_status scan(uint16_t vendor_id, uint16_t product_id, int32_t &count) {
        return kvt::hid::scan_devices(&open_fake, vendor_id, product_id, records_, &count);
    }
    kvt_device_info records_[4];
};

const std::string k130(130, 'p');
const std::string k70(70, 's');

TEST_F(HidScanLogic, FillsOneRecordPerMatchingInterface) {
    g_interfaces = {
        {true, 0x0483, 0x5750, "Maker", "TP7704 4K Capture", "SN-1"},
        {true, 0x046D, 0xC077, "Other", "Mouse", "X"},
        {false, 0x0483, 0x5750, "Maker", "Unopenable", "SN-2"},
        {true, 0x0483, 0x5750, nullptr, nullptr, nullptr},
        {true, 0x0483, 0x1234, "Maker", "Other product", "SN-3"},
    };
    int32_t count = 4;
    ASSERT_EQ(scan(KVT_USB_VID, KVT_USB_PID, count), KVT_OK);
    ASSERT_EQ(count, 2);

    const kvt_device_info &first = records_[0];
    EXPECT_STREQ(first.name, "TP7704 4K Capture");
    EXPECT_STREQ(first.product, "TP7704 4K Capture");
    EXPECT_STREQ(first.manufacturer, "Maker");
    EXPECT_STREQ(first.serial_number, "SN-1");
    EXPECT_STREQ(first.usb_serial, "SN-1");
    EXPECT_EQ(first.vendor_id, 0x0483);
    EXPECT_EQ(first.product_id, 0x5750);

    // Without strings: empty fields and the IDs as the name.
    const kvt_device_info &second = records_[1];
    EXPECT_STREQ(second.name, "0483:5750");
    EXPECT_STREQ(second.product, "");
    EXPECT_STREQ(second.manufacturer, "");
    EXPECT_STREQ(second.serial_number, "");
    EXPECT_STREQ(second.usb_serial, "");

    for (int i = 0; i < 2; ++i) {
        const auto *bytes = reinterpret_cast<const unsigned char *>(&records_[i]);
        for (int b = 640; b < 666; ++b) EXPECT_EQ(bytes[b], 0) << "record " << i << " byte " << b;
        for (int b = 670; b < 674; ++b) EXPECT_EQ(bytes[b], 0) << "record " << i << " byte " << b;
    }
    // Records past the count are not touched.
    EXPECT_EQ(reinterpret_cast<const unsigned char *>(&records_[2])[0], 0x5A);
    EXPECT_EQ(g_log.opened, g_log.closed);
}

TEST_F(HidScanLogic, FiltersOfZeroMatchAnyVendorOrProduct) {
    g_interfaces = {
        {true, 0x0483, 0x5750, "M", "A", "1"},
        {true, 0x046D, 0x5750, "M", "B", "2"},
        {true, 0x0483, 0x0001, "M", "C", "3"},
    };
    struct Case {
        uint16_t vendor_id, product_id;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {0, 0, {"A", "B", "C"}},
        {0x0483, 0, {"A", "C"}},
        {0, 0x5750, {"A", "B"}},
        {0x0483, 0x5750, {"A"}},
        {0x1111, 0, {}},
    };
    for (const Case &c : cases) {
        int32_t count = 4;
        ASSERT_EQ(scan(c.vendor_id, c.product_id, count), KVT_OK);
        std::vector<std::string> names;
        for (int32_t i = 0; i < count; ++i) names.emplace_back(records_[i].name);
        EXPECT_EQ(names, c.names) << std::hex << c.vendor_id << ":" << c.product_id;
    }
}

TEST_F(HidScanLogic, StopsBeforeExaminingOnceTheArrayIsFull) {
    g_interfaces = {
        {true, 0x0483, 0x5750, "M", "A", "1"},
        {true, 0x0483, 0x5750, "M", "B", "2"},
        {true, 0x0483, 0x5750, "M", "C", "3"},
    };
    int32_t count = 2;
    ASSERT_EQ(scan(0x0483, 0x5750, count), KVT_OK);
    EXPECT_EQ(count, 2);
    EXPECT_STREQ(records_[1].name, "B");
    EXPECT_EQ(g_log.opened, 2);
    EXPECT_EQ(reinterpret_cast<const unsigned char *>(&records_[2])[0], 0x5A);
}

TEST_F(HidScanLogic, LongStringsAreCutToTheirFields) {
    const std::string p127(127, 'q');
    const std::string s63(63, 'n');
    g_interfaces = {
        {true, 1, 2, k130.c_str(), k130.c_str(), k70.c_str()},
        {true, 1, 2, "M", p127.c_str(), s63.c_str()},
    };
    int32_t count = 4;
    ASSERT_EQ(scan(0, 0, count), KVT_OK);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(std::string(records_[0].product), k130.substr(0, 127));
    EXPECT_EQ(std::string(records_[0].manufacturer), k130.substr(0, 127));
    EXPECT_EQ(std::string(records_[0].name), k130.substr(0, 127));
    EXPECT_EQ(std::string(records_[0].serial_number), k70.substr(0, 63));
    EXPECT_EQ(std::string(records_[0].usb_serial), k70.substr(0, 63));
    EXPECT_EQ(std::string(records_[1].product), p127);
    EXPECT_EQ(std::string(records_[1].serial_number), s63);
    EXPECT_EQ(std::string(records_[1].usb_serial), s63);
}

TEST_F(HidScanLogic, RefusesBadArgumentsWithoutTouchingTheCount) {
    g_interfaces = {{true, 1, 2, "M", "A", "1"}};
    for (int32_t capacity : {0, -3}) {
        int32_t count = capacity;
        EXPECT_EQ(scan(0, 0, count), KVT_ERR_INVALID_PARAM);
        EXPECT_EQ(count, capacity);
    }
    int32_t count = 1;
    EXPECT_EQ(kvt::hid::scan_devices(&open_fake, 0, 0, nullptr, &count), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt::hid::scan_devices(&open_fake, 0, 0, records_, nullptr), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(g_log.opened, 0);
}

TEST_F(HidScanLogic, ListFailureWritesTheLineAndKeepsTheCount) {
    int32_t count = 3;
    kvt_status status = KVT_OK;
    const std::string err = kvt_test::capture_stderr(
        [&] { status = kvt::hid::scan_devices(&open_failing, 0, 0, records_, &count); });
    EXPECT_EQ(status, KVT_ERR_USB_IO);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(err, "[HID] SetupDiGetClassDevs failed: 1234\n");
}

TEST_F(HidScanLogic, ScanWorksAfterCleanupWithoutNewInit) {
    g_interfaces = {{true, 1, 2, "M", "A", "1"}};
    EXPECT_EQ(kvt_hid_scan_init(), KVT_OK);
    EXPECT_EQ(kvt_hid_scan_init(), KVT_OK);
    kvt_hid_scan_cleanup();
    int32_t count = 1;
    EXPECT_EQ(scan(0, 0, count), KVT_OK);
    EXPECT_EQ(count, 1);
}

TEST(UsbErrorNames, NamesEveryLibusbCodeAndUnknownForTheRest) {
    const std::pair<int, const char *> cases[] = {
        {0, "SUCCESS"},        {-1, "IO_ERROR"},     {-2, "INVALID_PARAM"}, {-3, "ACCESS_DENIED"},
        {-4, "NO_DEVICE"},     {-5, "NOT_FOUND"},    {-6, "BUSY"},          {-7, "TIMEOUT"},
        {-8, "OVERFLOW"},      {-9, "PIPE"},         {-10, "INTERRUPTED"},  {-11, "NO_MEMORY"},
        {-12, "NOT_SUPPORTED"}, {-13, "UNKNOWN"},    {-99, "UNKNOWN"},      {1, "UNKNOWN"},
    };
    for (const auto &[code, name] : cases) EXPECT_STREQ(kvt::usb::error_name(code), name) << code;
}

}  // namespace
