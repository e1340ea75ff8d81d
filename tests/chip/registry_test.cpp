// The registry of open serial numbers: 16 entries in the order they were added; a 17th opens but
// is not registered; a close removes its entry and makes room.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chip_support.h"
#include "support/capture.h"

namespace {

std::string serial(int i) { return "REG-" + std::to_string(i); }

TEST(ChipRegistry, SixteenEntriesAndRemoval) {
    std::vector<std::unique_ptr<chip_test::SerialHandle>> handles;
    handles.push_back(nullptr);  // numbered from 1
    for (int i = 1; i <= 17; ++i) handles.push_back(std::make_unique<chip_test::SerialHandle>(serial(i)));
    const auto is_open = [&](int i) { return kvt_tp7704_rtice_is_open(handles[static_cast<std::size_t>(i)]->get()); };
    const auto open = [&](int i) {
        kvt_status status = KVT_ERR_INVALID_PARAM;
        const std::string out =
            kvt_test::capture_stdout([&] { status = kvt_tp7704_rtice_open(handles[static_cast<std::size_t>(i)]->get()); });
        EXPECT_EQ(status, KVT_OK) << serial(i);
        return out;
    };
    const auto close = [&](int i) {
        kvt_test::capture_stdout([&] { kvt_tp7704_rtice_close(handles[static_cast<std::size_t>(i)]->get()); });
    };
    const auto registered = [&] {
        std::string list;
        for (int i = 1; i <= 17; ++i) list += is_open(i) ? "1" : "0";
        return list;
    };

    for (int i = 1; i <= 16; ++i) open(i);
    // A 17th opens successfully, says so, and is not registered.
    EXPECT_NE(open(17).find("[RTICE] open OK, registered sn='REG-17'\n"), std::string::npos);
    EXPECT_EQ(registered(), "11111111111111110");

    // Closing entries at the front, middle and back keeps the others registered.
    close(5);
    EXPECT_EQ(registered(), "11110111111111110");
    close(1);
    close(16);
    EXPECT_EQ(registered(), "01110111111111100");

    // The freed places take new entries, which the registry then knows.
    open(17);
    open(5);
    open(1);
    EXPECT_EQ(registered(), "11111111111111101");
    EXPECT_EQ(open(17), "[RTICE] device 'REG-17' already open, skip re-init\n");
    EXPECT_EQ(open(2), "[RTICE] device 'REG-2' already open, skip re-init\n");
    // Full again: REG-16 opens without being registered.
    open(16);
    EXPECT_EQ(is_open(16), 0);
}

}  // namespace
