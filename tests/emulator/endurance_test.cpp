// An emulated product runs for hours under a launcher: many command exchanges leave the memory
// of the process that holds the testbed (here also the one that talks to it) where it was.
// umockdev takes about 0.7 ms an exchange, so the suite runs 10,000 of them;
// KVT_ENDURANCE_EXCHANGES=100000 runs a longer trial by hand.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "kvt_comm.h"
#include "kvt_emulator.h"

namespace {

// Resident memory of this process in bytes.
long resident_bytes() {
    long size = 0;
    long resident = 0;
    std::FILE *statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr) return -1;
    const int read = std::fscanf(statm, "%ld %ld", &size, &resident);
    std::fclose(statm);
    return read == 2 ? resident * sysconf(_SC_PAGESIZE) : -1;
}

TEST(Endurance, ManyExchangesLeaveMemoryWhereItWas) {
    kvt_emu::Testbed testbed;
    kvt_emu::ProductSetup setup = kvt_emu::catalogue_product(10, "SN-LONG");
    setup.record_requests = false;
    testbed.add(setup);

    ASSERT_EQ(kvt_comm_init(), KVT_OK);
    kvt_device_info info[4];
    int32_t count = 4;
    ASSERT_EQ(kvt_device_scan_usb(info, &count), KVT_OK);
    ASSERT_EQ(count, 1);
    kvt_usb_device *dev = nullptr;
    ASSERT_EQ(kvt_device_open_usb(&info[0], &dev), KVT_OK);

    auto exchange = [dev](int times) {
        kvt_version_info versions;
        for (int i = 0; i < times; ++i) {
            if (kvt_device_get_info(dev, &versions) != KVT_OK) return false;
        }
        return true;
    };
    // The first exchanges fill the allocators' pools and libusb's caches.
    ASSERT_TRUE(exchange(5000));
    const char *asked = std::getenv("KVT_ENDURANCE_EXCHANGES");
    const int exchanges = asked != nullptr ? std::atoi(asked) : 10000;
    const long before = resident_bytes();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(exchange(exchanges));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long after = resident_bytes();
    ASSERT_GT(before, 0);
    std::printf("%d exchanges in %.1f s; resident %ld KiB before, %ld KiB after\n", exchanges, seconds, before / 1024,
                after / 1024);
    // A URB kept per exchange costs about 16 KiB each; allow the allocators some slack.
    EXPECT_LT(after - before, 512L * 1024);

    kvt_device_close(dev);
    kvt_comm_cleanup();
    kvt_usb_phy_cleanup();
}

}  // namespace
