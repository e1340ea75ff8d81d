// The HID scan's logic over an in-memory interface list put in place of the platform's (filters,
// record filling, the cut of each string to its field, capacity, name fallback, the failure
// line) and the libusb error names. Runs in every lane.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kvt_comm.h"
#include "support/capture.h"
#include "usb/hid_enum.h"
#include "usb/usb_record_text.h"
#include "usb/usb_transport.h"

namespace {

using kvt::hid::HidString;

// Runs the library's HID scan against interfaces kept in global vectors, so no device or platform
// call is involved. A test fills g_interfaces, and g_positions where bus numbers matter, then
// calls scan(). The scan reaches the fake through the function table that SetUp substitutes; those
// functions walk the vector by index and count opens and closes in g_log. TearDown withdraws the
// table and checks that lists opened and closed balance. The last two tests call the text
// conversions and the error names directly and need no fake.
struct FakeInterface {
    // When false, open_current_fake refuses the interface, and the scan is expected to pass over
    // it without failing as a whole.
    bool opens;
    uint16_t vendor_id;
    uint16_t product_id;
    const wchar_t *manufacturer;  // null: the interface has no such string
    const wchar_t *product;
    const wchar_t *serial;
};

// The USB position the platform reports for an interface (by index; none past the end).
struct FakePosition {
    // When false, the platform reports nothing even if the two numbers below are filled in, so a
    // test can show that they do not leak into the record.
    bool known;
    unsigned long bus_number;
    unsigned long device_address;
};

// opened counts successful opens alone. Equal opened and closed counts therefore mean that what
// was opened was closed again, and a refused interface adds to neither.
struct FakeLog {
    int opened = 0;
    int closed = 0;
    int lists_opened = 0;
    int lists_closed = 0;
    // Starts at a value no test filters by, so a filter of 0 that was really handed over can be
    // told from a list that was never opened.
    uint16_t hinted_vendor = 0xFFFF;  // the filter the list was opened with
    uint16_t hinted_product = 0xFFFF;
};

// The function table holds plain functions with no object behind them, so what they serve and what
// they record has to be global. SetUp resets all three.
std::vector<FakeInterface> g_interfaces;
std::vector<FakePosition> g_positions;
FakeLog g_log;

// The fake list: where the walk stands. The platform's own list type is opaque to the scan, so
// the fake hands out its own record behind that pointer.
struct FakeWalk {
    // Stands one before the first interface: the first increment wraps the unsigned value to 0.
    // With two interfaces next_fake then returns true at 0 and 1, and false at 2.
    std::size_t index = static_cast<std::size_t>(-1);
};

// Valid only for a pointer that open_fake returned, since the cast goes back to the type that was
// really allocated there.
FakeWalk &walk(kvt::hid::InterfaceList *list) { return *reinterpret_cast<FakeWalk *>(list); }

// Records the filter but does not apply it, so the walk still offers interfaces with other IDs and
// the scan has to reject them itself.
kvt::hid::InterfaceList *open_fake(uint16_t vendor_id, uint16_t product_id, kvt::PlatformError &) {
    g_log.hinted_vendor = vendor_id;
    g_log.hinted_product = product_id;
    ++g_log.lists_opened;
    // The caller owns the walk until it passes it to close_fake; leaving that out shows up as an
    // imbalance in TearDown.
    return reinterpret_cast<kvt::hid::InterfaceList *>(new FakeWalk);
}

// Leaves lists_opened at 0. A scan that went on to close the null list would call close_fake and
// upset the balance checked in TearDown.
kvt::hid::InterfaceList *open_failing(uint16_t, uint16_t, kvt::PlatformError &error) {
    // The code has to reappear in the line on standard error that
    // ListFailureWritesTheLineAndKeepsTheCount expects.
    error = {1234};
    return nullptr;
}

// The delete goes through walk() because the memory must be released as the FakeWalk it was
// allocated as, not through the opaque list pointer.
void close_fake(kvt::hid::InterfaceList *list) {
    ++g_log.lists_closed;
    delete &walk(list);
}

// Steps first and compares afterwards, so it has to be called once before the current interface is
// used. Until then the index lies outside the vector, and the functions that subscript
// g_interfaces with it do not check.
bool next_fake(kvt::hid::InterfaceList *list) { return ++walk(list).index < g_interfaces.size(); }

bool open_current_fake(kvt::hid::InterfaceList *list, uint16_t &vendor_id, uint16_t &product_id) {
    const FakeInterface &iface = g_interfaces[walk(list).index];
    // Leaves before the count and before the IDs are written, so after a refusal the caller's two
    // variables hold whatever they held before.
    if (!iface.opens) return false;
    ++g_log.opened;
    vendor_id = iface.vendor_id;
    product_id = iface.product_id;
    return true;
}

// The whole string, as long as the buffer holds, as the platforms hand it over.
bool read_string_fake(kvt::hid::InterfaceList *list, HidString which, wchar_t *text, std::size_t units) {
    const FakeInterface &iface = g_interfaces[walk(list).index];
    const wchar_t *source = which == HidString::manufacturer ? iface.manufacturer
                            : which == HidString::product    ? iface.product
                                                             : iface.serial;
    // The buffer stays untouched here; false is the caller's sign that there is no text to
    // convert.
    if (source == nullptr) return false;
    // No terminator is written, neither after a short string nor when the buffer is full. The
    // caller needs a zeroed buffer to find the end of a short string and must stop at units for a
    // long one.
    for (std::size_t i = 0; i < units && source[i] != L'\0'; ++i) text[i] = source[i];
    return true;
}

bool read_position_fake(kvt::hid::InterfaceList *list, unsigned long &bus_number, unsigned long &device_address) {
    const std::size_t index = walk(list).index;
    // The length check lets tests leave g_positions empty: the index then always counts as unknown
    // and the record keeps bus and address 0.
    if (index >= g_positions.size() || !g_positions[index].known) return false;
    bus_number = g_positions[index].bus_number;
    device_address = g_positions[index].device_address;
    return true;
}

// The fake holds nothing per interface, so closing is just a count to set against opened.
void close_current_fake(kvt::hid::InterfaceList *) { ++g_log.closed; }

// Filled by position, so the functions must stay in the order in which HidLayer declares its
// members.
constexpr kvt::hid::HidLayer fake_list{open_fake,        close_fake,         next_fake,         open_current_fake,
                                       read_string_fake, read_position_fake, close_current_fake};
// Differs from fake_list in the open function alone; the rest is the same so that a scan which
// wrongly goes on after the failure is still counted.
constexpr kvt::hid::HidLayer failing_list{open_failing,     close_fake,         next_fake,         open_current_fake,
                                          read_string_fake, read_position_fake, close_current_fake};

// googletest makes a new fixture object for each test, but the globals outlive it. SetUp therefore
// clears them, or interfaces and counts of one test would reach the next.
class HidScanLogic : public testing::Test {
protected:
    void SetUp() override {
        g_interfaces.clear();
        g_positions.clear();
        g_log = FakeLog{};
        // A non-zero fill tells bytes the scan set to zero from bytes it never wrote: reserved
        // bytes inside a record must turn 0, while a record past the count must still begin with
        // 0x5A.
        std::memset(records_, 0x5A, sizeof records_);
        kvt::hid::HidSeam::substitute(&fake_list);
    }
    void TearDown() override {
        // Also runs after a failed ASSERT in the test body, so the fake table does not stay in
        // place for later tests.
        kvt::hid::HidSeam::substitute(nullptr);
        // Holds for the failing list as well, where both counts stay 0.
        EXPECT_EQ(g_log.lists_opened, g_log.lists_closed);
    }
    // count goes in as the capacity and comes back as the number of records. It must not exceed 4,
    // the length of records_.
    kvt_status scan(uint16_t vendor_id, uint16_t product_id, int32_t &count) {
        return kvt_hid_scan_devices(vendor_id, product_id, records_, &count);
    }
    kvt_device_info records_[4];
};

// Longer than the 127 bytes of a text field, as k70 below is longer than the 63 bytes of a serial
// number.
const std::wstring k130(130, L'p');
const std::wstring k70(70, L's');

// Narrows unit by unit, which gives the right bytes for ASCII text alone.
std::string narrow(const std::wstring &ascii) { return std::string(ascii.begin(), ascii.end()); }

// Of the five interfaces the first and the fourth come through. The second has other IDs, the
// third refuses to open, and the fifth shares the vendor but not the product.
TEST_F(HidScanLogic, FillsOneRecordPerMatchingInterface) {
    g_interfaces = {
        {true, 0x0483, 0x5750, L"Maker", L"TP7704 4K Capture", L"SN-1"},
        {true, 0x046D, 0xC077, L"Other", L"Mouse", L"X"},
        {false, 0x0483, 0x5750, L"Maker", L"Unopenable", L"SN-2"},
        {true, 0x0483, 0x5750, nullptr, nullptr, nullptr},
        {true, 0x0483, 0x1234, L"Maker", L"Other product", L"SN-3"},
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
    // The fallback is two groups of four hex digits, so vendor 0x0483 keeps its leading zero.
    EXPECT_STREQ(second.name, "0483:5750");
    EXPECT_STREQ(second.product, "");
    EXPECT_STREQ(second.manufacturer, "");
    EXPECT_STREQ(second.serial_number, "");
    EXPECT_STREQ(second.usb_serial, "");

    for (int i = 0; i < 2; ++i) {
        const auto *bytes = reinterpret_cast<const unsigned char *>(&records_[i]);
        // These ranges are checked by raw offset. As the array was filled with 0x5A, zeros here
        // prove that the scan cleared them and did not just skip them.
        for (int b = 640; b < 666; ++b) EXPECT_EQ(bytes[b], 0) << "record " << i << " byte " << b;
        for (int b = 670; b < 674; ++b) EXPECT_EQ(bytes[b], 0) << "record " << i << " byte " << b;
    }
    // Records past the count are not touched.
    EXPECT_EQ(reinterpret_cast<const unsigned char *>(&records_[2])[0], 0x5A);
    EXPECT_EQ(g_log.opened, g_log.closed);
}

// The fake list ignores the filter, so the names that come back show the scan's own filtering.
// Vendor 0 with product 0x5750, for example, takes A and B although their vendors differ.
TEST_F(HidScanLogic, FiltersOfZeroMatchAnyVendorOrProduct) {
    g_interfaces = {
        {true, 0x0483, 0x5750, L"M", L"A", L"1"},
        {true, 0x046D, 0x5750, L"M", L"B", L"2"},
        {true, 0x0483, 0x0001, L"M", L"C", L"3"},
    };
    struct Case {
        uint16_t vendor_id, product_id;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {0, 0, {"A", "B", "C"}}, {0x0483, 0, {"A", "C"}}, {0, 0x5750, {"A", "B"}},
        {0x0483, 0x5750, {"A"}}, {0x1111, 0, {}},
    };
    for (const Case &c : cases) {
        int32_t count = 4;
        ASSERT_EQ(scan(c.vendor_id, c.product_id, count), KVT_OK);
        std::vector<std::string> names;
        // Records of the previous case are still in the array past count, so reading stops at
        // count.
        for (int32_t i = 0; i < count; ++i) names.emplace_back(records_[i].name);
        EXPECT_EQ(names, c.names) << std::hex << c.vendor_id << ":" << c.product_id;
        // The platform may filter too: it is handed the same IDs.
        EXPECT_EQ(g_log.hinted_vendor, c.vendor_id);
        EXPECT_EQ(g_log.hinted_product, c.product_id);
    }
}

// The position of the interface's USB device, when the platform tells it and the record's bytes
// can hold it; otherwise both stay 0, the record's "unknown".
TEST_F(HidScanLogic, RecordsTheUsbPositionThePlatformReports) {
    struct Case {
        const char *what;
        FakePosition reported;
        uint8_t bus_number, device_address;
    };
    const Case cases[] = {
        {"reported", {true, 3, 7}, 3, 7},
        {"highest that fits", {true, 255, 255}, 255, 255},
        {"not reported (HID class on Windows, not on USB)", {false, 3, 7}, 0, 0},
        {"bus number too large for the record", {true, 256, 7}, 0, 0},
        {"address too large for the record", {true, 3, 300}, 0, 0},
        {"no address 0 on a bus", {true, 3, 0}, 0, 0},
    };
    for (const Case &c : cases) {
        g_interfaces = {{true, 0x0483, 0x5750, L"M", L"A", L"1"}};
        g_positions = {c.reported};
        int32_t count = 4;
        ASSERT_EQ(scan(0, 0, count), KVT_OK) << c.what;
        ASSERT_EQ(count, 1) << c.what;
        // Both fields fall back together: bus 256 with address 7 gives 0 and 0, not 0 and 7. Plain
        // narrowing to a byte would have turned address 300 into 44, a position that looks real.
        EXPECT_EQ(records_[0].bus_number, c.bus_number) << c.what;
        EXPECT_EQ(records_[0].device_address, c.device_address) << c.what;
    }
}

TEST_F(HidScanLogic, StopsBeforeExaminingOnceTheArrayIsFull) {
    g_interfaces = {
        {true, 0x0483, 0x5750, L"M", L"A", L"1"},
        {true, 0x0483, 0x5750, L"M", L"B", L"2"},
        {true, 0x0483, 0x5750, L"M", L"C", L"3"},
    };
    int32_t count = 2;
    ASSERT_EQ(scan(0x0483, 0x5750, count), KVT_OK);
    EXPECT_EQ(count, 2);
    EXPECT_STREQ(records_[1].name, "B");
    // The third interface matches too, so a count of 2 shows that the capacity is tested before
    // the next interface is opened.
    EXPECT_EQ(g_log.opened, 2);
    EXPECT_EQ(reinterpret_cast<const unsigned char *>(&records_[2])[0], 0x5A);
}

// The scan cuts each string to its field itself, the same on every platform: at most 127 bytes
// of UTF-8 (63 for the serial number), never half a character.
TEST_F(HidScanLogic, LongStringsAreCutToTheirFields) {
    // Exactly the limit, as s63 is for the serial number: these two must arrive whole, which
    // catches a cut one byte too early.
    const std::wstring p127(127, L'q');
    const std::wstring s63(63, L'n');
    // 126 letters and the 2-byte accent make 128 bytes, one too many, so 126 remain. The x behind
    // the accent would fit but is dropped, because the text ends at the first character that does
    // not.
    const std::wstring accent_past_127 = std::wstring(126, L'q') + L"\u00E9x";  // the accent takes 2 bytes
    // 62 letters plus 3 bytes make 65, over the limit of 63, so the 62 letters are left.
    const std::wstring euro_past_63 = std::wstring(62, L'n') + L"\u20AC";       // the euro sign takes 3
    const std::wstring fills_buffer(kvt::hid::string_units, L'w');              // no terminator of its own
    g_interfaces = {
        {true, 1, 2, k130.c_str(), k130.c_str(), k70.c_str()},
        {true, 1, 2, L"M", p127.c_str(), s63.c_str()},
        {true, 1, 2, L"M\U0001F3A5", accent_past_127.c_str(), euro_past_63.c_str()},
        {true, 1, 2, fills_buffer.c_str(), nullptr, nullptr},
    };
    int32_t count = 4;
    ASSERT_EQ(scan(0, 0, count), KVT_OK);
    ASSERT_EQ(count, 4);
    EXPECT_EQ(std::string(records_[0].product), narrow(k130.substr(0, 127)));
    EXPECT_EQ(std::string(records_[0].manufacturer), narrow(k130.substr(0, 127)));
    EXPECT_EQ(std::string(records_[0].name), narrow(k130.substr(0, 127)));
    EXPECT_EQ(std::string(records_[0].serial_number), narrow(k70.substr(0, 63)));
    EXPECT_EQ(std::string(records_[0].usb_serial), narrow(k70.substr(0, 63)));
    EXPECT_EQ(std::string(records_[1].product), narrow(p127));
    EXPECT_EQ(std::string(records_[1].serial_number), narrow(s63));
    EXPECT_EQ(std::string(records_[1].usb_serial), narrow(s63));
    EXPECT_EQ(std::string(records_[2].manufacturer), "M\xF0\x9F\x8E\xA5");  // one character, however stored
    EXPECT_EQ(std::string(records_[2].product), std::string(126, 'q'));
    EXPECT_EQ(std::string(records_[2].serial_number), std::string(62, 'n'));
    // The buffer comes back full and without a terminator, so this passes only if the scan bounds
    // its reading by the buffer's size.
    EXPECT_EQ(std::string(records_[3].manufacturer), std::string(127, 'w'));
}

TEST_F(HidScanLogic, RefusesBadArgumentsWithoutTouchingTheCount) {
    g_interfaces = {{true, 1, 2, L"M", L"A", L"1"}};
    for (int32_t capacity : {0, -3}) {
        // Starts from the refused value itself, so the comparison below notices if the scan writes
        // 0 or anything else into it.
        int32_t count = capacity;
        EXPECT_EQ(scan(0, 0, count), KVT_ERR_INVALID_PARAM);
        EXPECT_EQ(count, capacity);
    }
    // A valid capacity, so that the null pointer is the one reason left for the refusal.
    int32_t count = 1;
    EXPECT_EQ(kvt_hid_scan_devices(0, 0, nullptr, &count), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_hid_scan_devices(0, 0, records_, nullptr), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(g_log.opened, 0);
}

TEST_F(HidScanLogic, ListFailureWritesTheLineAndKeepsTheCount) {
    int32_t count = 3;
    kvt_status status = KVT_OK;
    // Replaces the table that SetUp installed; TearDown withdraws this one in the same way.
    kvt::hid::HidSeam::substitute(&failing_list);
    const std::string err = kvt_test::capture_stderr([&] { status = scan(0, 0, count); });
    EXPECT_EQ(status, KVT_ERR_USB_IO);
    // After a failure count still holds the capacity, so a caller must look at the status before
    // reading it as a number of records.
    EXPECT_EQ(count, 3);
    EXPECT_EQ(err, "[HID] SetupDiGetClassDevs failed: 1234\n");
}

// Two calls of init and one of cleanup are deliberately unbalanced: repeating init is no error,
// and the scan depends on neither.
TEST_F(HidScanLogic, ScanWorksAfterCleanupWithoutNewInit) {
    g_interfaces = {{true, 1, 2, L"M", L"A", L"1"}};
    EXPECT_EQ(kvt_hid_scan_init(), KVT_OK);
    EXPECT_EQ(kvt_hid_scan_init(), KVT_OK);
    kvt_hid_scan_cleanup();
    int32_t count = 1;
    EXPECT_EQ(scan(0, 0, count), KVT_OK);
    EXPECT_EQ(count, 1);
}

// The conversions of device strings: UTF-8 for what is compared with HID records, ASCII with
// one '?' per unit for what the transport's scan reports.
TEST(DeviceText, Utf16BecomesUtf8CutAtACharacterAndAsciiWithMarks) {
    struct Case {
        const char *what;
        std::vector<uint16_t> units;
        // Applies to the UTF-8 conversion alone; the ASCII one below runs with a fixed limit of
        // 79.
        std::size_t limit;
        std::string utf8;
        std::string ascii;
    };
    // The pair D83C DFA5 stands for 0x10000 + 0xF000 + 0x3A5 = U+1F3A5, four bytes in UTF-8 but
    // two question marks in ASCII. With limit 4, "ab" and the 3-byte euro sign would need 5 bytes,
    // so the text ends at "ab" and the c is not pulled forward.
    const Case cases[] = {
        {"ASCII", {'S', 'N', '-', '1'}, 63, "SN-1", "SN-1"},
        {"two- and three-byte characters", {'C', 0xE9, 0x20AC}, 63, "C\xC3\xA9\xE2\x82\xAC", "C??"},
        {"a surrogate pair is one character", {0xD83C, 0xDFA5, '.'}, 63, "\xF0\x9F\x8E\xA5.", "??."},
        {"a lone surrogate is dropped", {'a', 0xDC00, 'b', 0xD800}, 63, "ab", "a?b?"},
        {"a character that does not fit whole ends the text", {'a', 'b', 0x20AC, 'c'}, 4, "ab", "ab?c"},
        {"the limit counts bytes", {'a', 'b', 'c', 'd', 'e'}, 3, "abc", "abcde"},
        {"empty", {}, 63, "", ""},
    };
    for (const Case &c : cases) {
        // With 80 zeroed bytes and limits of at most 79, a terminator is there after the longest
        // result; the limits do not count it.
        char utf8[80] = {};
        kvt::utf16_to_utf8(c.units.data(), c.units.size(), utf8, c.limit);
        EXPECT_EQ(std::string(utf8), c.utf8) << c.what;
        char ascii[80] = {};
        const std::size_t n = kvt::utf16_to_ascii(c.units.data(), c.units.size(), ascii, 79);
        EXPECT_EQ(std::string(ascii), c.ascii) << c.what;
        EXPECT_EQ(n, c.ascii.size()) << c.what;
    }
    char cut[8] = {};
    const std::vector<uint16_t> five = {'1', '2', '3', '4', '5'};
    // The return value is the number of bytes written, not the number of units offered.
    EXPECT_EQ(kvt::utf16_to_ascii(five.data(), five.size(), cut, 3), 3u);
    EXPECT_STREQ(cut, "123");
}

TEST(UsbErrorNames, NamesEveryLibusbCodeAndUnknownForTheRest) {
    // Besides the named codes 0 to -12 the table tries -13, just past them, -99, libusb's code for
    // other errors, and a positive number.
    const std::pair<int, const char *> cases[] = {
        {0, "SUCCESS"},         {-1, "IO_ERROR"},  {-2, "INVALID_PARAM"}, {-3, "ACCESS_DENIED"},
        {-4, "NO_DEVICE"},      {-5, "NOT_FOUND"}, {-6, "BUSY"},          {-7, "TIMEOUT"},
        {-8, "OVERFLOW"},       {-9, "PIPE"},      {-10, "INTERRUPTED"},  {-11, "NO_MEMORY"},
        {-12, "NOT_SUPPORTED"}, {-13, "UNKNOWN"},  {-99, "UNKNOWN"},      {1, "UNKNOWN"},
    };
    for (const auto &[code, name] : cases) EXPECT_STREQ(kvt::usb::error_name(code), name) << code;
}

}  // namespace
