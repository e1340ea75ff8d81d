// The registry of open serial numbers holds 16: a 17th opens but is not registered.
#include <string>

#include <gtest/gtest.h>

#include "chip_support.h"
#include "support/capture.h"

namespace {

std::string open_traced(const std::string &serial, kvt_status &status) {
    return kvt_test::capture_stdout([&] { status = kvt_tp7704_rtice_open_by_sn(serial.c_str()); });
}

std::string serial(int i) { return "REG-" + std::to_string(i); }

TEST(ChipRegistry, SeventeenthOpenSucceedsUnregistered) {
    kvt_status status = KVT_ERR_INVALID_PARAM;
    for (int i = 1; i <= 16; ++i) {
        open_traced(serial(i), status);
        ASSERT_EQ(status, KVT_OK) << serial(i);
    }
    std::string out = open_traced(serial(17), status);
    EXPECT_EQ(status, KVT_OK);
    EXPECT_NE(out.find("[RTICE] open OK, registered sn='REG-17'\n"), std::string::npos) << out;

    // The 17th opens the port again each time; the first 16 are known.
    const chip_test::Emulator emulator = chip_test::attach();
    emulator.clear_journal();
    out = open_traced(serial(17), status);
    EXPECT_EQ(status, KVT_OK);
    EXPECT_EQ(emulator.journal(), "initialize()\nsetPort(2,REG-17)\nopenPort()\n");
    for (int i = 1; i <= 16; ++i) {
        EXPECT_EQ(open_traced(serial(i), status), "[RTICE] device '" + serial(i) + "' already open, skip re-init\n");
    }
}

}  // namespace
