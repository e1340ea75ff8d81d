// Opening a device by serial number among 1, 8 and 32 emulated products, beside a raw libusb
// open of the same device in the same run, and `kvtctl list` at the same counts.
//
// Run by hand under umockdev's preload:  umockdev-wrapper build/linux/bin/kvt_open_bench
// Each figure is the median of interleaved rounds; the ratios are what to read.
#include <libusb.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "kvt_comm.h"
#include "kvt_emulator.h"

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int round_count = 15;
constexpr int opens_per_round = 40;
constexpr int list_runs = 7;
constexpr int device_counts[] = {1, 8, 32};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Microseconds per call of body, one round.
double time_round(const std::function<void()> &body, int calls) {
    const auto start = Clock::now();
    for (int i = 0; i < calls; ++i) body();
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / calls;
}

[[noreturn]] void fail(const std::string &what) {
    std::fprintf(stderr, "kvt_open_bench: %s\n", what.c_str());
    std::exit(1);
}

// The maker's device that libusb lists last: the one an open by serial number used to reach
// only after probing every other.
libusb_device *last_listed(libusb_context *context, libusb_device **&list) {
    const ssize_t listed = libusb_get_device_list(context, &list);
    libusb_device *last = nullptr;
    for (ssize_t i = 0; i < listed; ++i) {
        libusb_device_descriptor descriptor;
        if (libusb_get_device_descriptor(list[i], &descriptor) == 0 && descriptor.idVendor == KVT_USB_VID &&
            descriptor.idProduct == KVT_USB_PID) {
            last = list[i];
        }
    }
    return last;
}

std::string serial_at(kvt_emu::Testbed &testbed, const std::vector<kvt_emu::ProductId> &ids,
                      const std::vector<std::string> &serials, libusb_device *device) {
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (testbed.bus_number(ids[i]) == libusb_get_bus_number(device) &&
            testbed.device_address(ids[i]) == libusb_get_device_address(device)) {
            return serials[i];
        }
    }
    fail("the last listed device is not one of the products");
}

// Returns the raw open-and-claim time in microseconds, the emulator's cost of reaching one device.
double bench_open(kvt_emu::Testbed &testbed, const std::vector<kvt_emu::ProductId> &ids,
                  const std::vector<std::string> &serials) {
    libusb_context *context = nullptr;
    if (libusb_init(&context) != 0) fail("libusb_init failed");
    libusb_device **list = nullptr;
    libusb_device *device = last_listed(context, list);
    if (device == nullptr) fail("libusb lists none of the products");
    const std::string serial = serial_at(testbed, ids, serials, device);

    // The model table holds the current scan, as after `kvtctl list` or a host's own scan.
    kvt_model_entry entries[KVT_MODEL_TABLE_SIZE];
    int32_t count = KVT_MODEL_TABLE_SIZE;
    if (kvt_model_scan_devices(entries, &count) != KVT_OK || count != static_cast<int32_t>(ids.size())) {
        fail("the model scan does not list every product");
    }

    auto by_serial = [&] {
        kvt_model_handle *handle = nullptr;
        if (kvt_model_open_by_sn(serial.c_str(), &handle) != KVT_OK) fail("open by serial number failed");
        kvt_model_destroy(handle);  // closes the device it opened
    };
    auto raw_open = [&] {
        libusb_device_handle *handle = nullptr;
        if (libusb_open(device, &handle) != 0) fail("libusb_open failed");
        libusb_close(handle);
    };
    // What a program needs before it can transfer: the open and the claim of interface 0.
    auto raw_open_claim = [&] {
        libusb_device_handle *handle = nullptr;
        if (libusb_open(device, &handle) != 0) fail("libusb_open failed");
        if (libusb_claim_interface(handle, 0) != 0) fail("libusb_claim_interface failed");
        libusb_release_interface(handle, 0);
        libusb_close(handle);
    };

    std::vector<double> ours, raw, raw_claim;
    for (int round = 0; round < round_count; ++round) {
        ours.push_back(time_round(by_serial, opens_per_round));
        raw.push_back(time_round(raw_open, opens_per_round));
        raw_claim.push_back(time_round(raw_open_claim, opens_per_round));
    }
    const double ours_us = median(ours);
    const double raw_us = median(raw);
    const double claim_us = median(raw_claim);
    std::printf(
        "open by serial number, last of %2zu: %8.1f us | libusb open+close %7.1f us (x%.2f) | "
        "libusb open+claim+release+close %7.1f us (x%.2f)\n",
        ids.size(), ours_us, raw_us, ours_us / raw_us, claim_us, ours_us / claim_us);
    libusb_free_device_list(list, 1);
    libusb_exit(context);
    return claim_us;
}

// Wall-clock milliseconds of one `kvtctl list` run, its output discarded.
double run_list(const std::string &kvtctl) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    char *argv[] = {const_cast<char *>(kvtctl.c_str()), const_cast<char *>("list"), nullptr};
    const auto start = Clock::now();
    pid_t child = 0;
    if (posix_spawn(&child, argv[0], &actions, nullptr, argv, environ) != 0) fail("cannot run " + kvtctl);
    int status = 0;
    waitpid(child, &status, 0);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) fail("kvtctl list failed");
    return ms;
}

}  // namespace

int main() {
    if (!kvt_emu::Testbed::preload_active()) fail("run under umockdev-wrapper (umockdev's preload is not active)");
    kvt_emu::Testbed testbed;
    if (kvt_comm_init() != KVT_OK) fail("kvt_comm_init failed");

    std::vector<double> list_ms;
    std::vector<double> raw_claim_us;
    for (const int n : device_counts) {
        std::vector<kvt_emu::ProductId> ids;
        std::vector<std::string> serials;
        for (int i = 0; i < n; ++i) {
            char serial[32];
            std::snprintf(serial, sizeof serial, "BENCH-%02d", i);
            serials.emplace_back(serial);
            ids.push_back(testbed.add(kvt_emu::catalogue_product(10, serial)));
        }
        raw_claim_us.push_back(bench_open(testbed, ids, serials));

        std::vector<double> runs;
        for (int run = 0; run < list_runs; ++run) runs.push_back(run_list(KVT_BENCH_KVTCTL));
        list_ms.push_back(median(runs));
        // The emulator's own cost per request grows with the number of devices it holds (the raw
        // open above does too), so the list is also given in raw opens of that run.
        std::printf("kvtctl list, %2d devices: %8.1f ms (%.1f raw opens+claims per device)\n", n, list_ms.back(),
                    list_ms.back() * 1000.0 / n / raw_claim_us.back());
        testbed.unplug_all();
    }
    // Linear growth: the cost each further device adds is the same from 1 to 8 as from 8 to 32.
    const double per_device_low = (list_ms[1] - list_ms[0]) / (device_counts[1] - device_counts[0]);
    const double per_device_high = (list_ms[2] - list_ms[1]) / (device_counts[2] - device_counts[1]);
    std::printf("kvtctl list, ms per added device: 1->8 %.2f, 8->32 %.2f (x%.2f; 1.00 is linear)\n", per_device_low,
                per_device_high, per_device_high / per_device_low);
    kvt_comm_cleanup();
    kvt_usb_phy_cleanup();
    return 0;
}
