// What Wine's HID bus asks of an emulated product's hidraw node, checked on Linux where it can be
// watched: the hidraw driver's ioctls, the HID device's uevent reached through the node's device
// link, and the manufacturer attribute on the node.
#include <fcntl.h>
#include <linux/hidraw.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kvt_emulator.h"

namespace {

std::string read_file(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    EXPECT_TRUE(file.good()) << path;
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The value of KEY= in a uevent file; empty when it is not there.
std::string uevent_value(const std::string &uevent, const std::string &key) {
    const std::string start = key + "=";
    std::size_t at = 0;
    while (at < uevent.size()) {
        const std::size_t end = uevent.find('\n', at);
        const std::string line = uevent.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (line.rfind(start, 0) == 0) return line.substr(start.size());
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return {};
}

class HidrawNode : public testing::Test {
protected:
    void SetUp() override {
        kvt_emu::ProductSetup setup;
        setup.manufacturer = "KVT Vid\xC3\xA9o";
        setup.serial = "TP7704-000009";
        testbed_.add(setup);  // a testbed's first product has hidraw0
        fd_ = open("/dev/hidraw0", O_RDWR);
        ASSERT_GE(fd_, 0) << errno;
    }
    void TearDown() override {
        if (fd_ >= 0) close(fd_);
    }

    kvt_emu::Testbed testbed_;
    int fd_ = -1;
    const std::string class_dir_ = "/sys/class/hidraw/hidraw0";
};

TEST_F(HidrawNode, ReportDescriptorIoctlsGiveWhatTheHidDeviceHolds) {
    const std::string sysfs = read_file(class_dir_ + "/device/report_descriptor");
    ASSERT_FALSE(sysfs.empty());
    int size = 0;
    ASSERT_EQ(ioctl(fd_, HIDIOCGRDESCSIZE, &size), 0);
    EXPECT_EQ(static_cast<std::size_t>(size), sysfs.size());

    hidraw_report_descriptor descriptor{};
    descriptor.size = static_cast<__u32>(size);
    ASSERT_EQ(ioctl(fd_, HIDIOCGRDESC, &descriptor), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(descriptor.value), descriptor.size), sysfs);

    // Fewer bytes asked for: only those; more than any descriptor may have: refused.
    hidraw_report_descriptor part{};
    part.size = 4;
    ASSERT_EQ(ioctl(fd_, HIDIOCGRDESC, &part), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(part.value), 4), sysfs.substr(0, 4));
    EXPECT_EQ(part.value[4], 0);
    part.size = HID_MAX_DESCRIPTOR_SIZE;
    EXPECT_EQ(ioctl(fd_, HIDIOCGRDESC, &part), -1);
    EXPECT_EQ(errno, EINVAL);
}

TEST_F(HidrawNode, InfoNameAndSerialComeFromTheProduct) {
    hidraw_devinfo info{};
    ASSERT_EQ(ioctl(fd_, HIDIOCGRAWINFO, &info), 0);
    EXPECT_EQ(info.bustype, BUS_USB);
    EXPECT_EQ(static_cast<std::uint16_t>(info.vendor), kvt_emu::maker_vendor_id);
    EXPECT_EQ(static_cast<std::uint16_t>(info.product), kvt_emu::maker_product_id);

    char text[256] = {};
    EXPECT_GT(ioctl(fd_, HIDIOCGRAWNAME(sizeof text), text), 0);
    EXPECT_STREQ(text, "KVT Vid\xC3\xA9o TP7704-4K HDMI USB Capture");
    char uniq[64] = {};
    EXPECT_GT(ioctl(fd_, HIDIOCGRAWUNIQ(sizeof uniq), uniq), 0);
    EXPECT_STREQ(uniq, "TP7704-000009");
}

// Wine asks every hidraw node whether it is an input device; hidraw refuses such requests.
TEST_F(HidrawNode, OtherDriversRequestsAreRefused) {
    unsigned long bits[4] = {};
    EXPECT_EQ(ioctl(fd_, EVIOCGBIT(EV_ABS, sizeof bits), bits), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(ioctl(fd_, EVIOCGBIT(EV_KEY, sizeof bits), bits), -1);
    EXPECT_EQ(errno, EINVAL);
    char feature[8] = {};
    EXPECT_EQ(ioctl(fd_, HIDIOCGFEATURE(sizeof feature), feature), -1);
    EXPECT_EQ(errno, ENOTTY);
}

TEST_F(HidrawNode, HidDeviceAndNodeDescribeTheProductAsWineReadsThem) {
    const std::string uevent = read_file(class_dir_ + "/device/uevent");
    EXPECT_EQ(uevent_value(uevent, "HID_ID"), "0003:00000483:00005750");
    EXPECT_EQ(uevent_value(uevent, "HID_NAME"), "KVT Vid\xC3\xA9o TP7704-4K HDMI USB Capture");
    EXPECT_EQ(uevent_value(uevent, "HID_UNIQ"), "TP7704-000009");
    EXPECT_EQ(read_file(class_dir_ + "/manufacturer"), "KVT Vid\xC3\xA9o\n");
}

// The driver's name field keeps 127 bytes: a long product string is cut, here before a
// character that would not fit whole.
TEST(HidrawNodeName, LongNamesAreCutWithinTheDriversField) {
    kvt_emu::Testbed testbed;
    kvt_emu::ProductSetup setup;
    setup.manufacturer = "KVT";
    setup.product = std::string(122, 'p') + "\xE2\x82\xAC";  // "KVT " + 122 bytes, then 3 that do not fit
    testbed.add(setup);
    const std::string uevent = read_file("/sys/class/hidraw/hidraw0/device/uevent");
    EXPECT_EQ(uevent_value(uevent, "HID_NAME"), "KVT " + std::string(122, 'p'));
}

}  // namespace
