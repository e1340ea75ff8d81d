// The chip SDK found through the platform's real loader by the strategy of the scenario this
// program runs in: beside the library, beside the program, or through the loader's search when
// the program's own folder is too long to look in. The loader's other cases run over a substitute
// module layer in chip_loader_test.
#include <string>

#include <gtest/gtest.h>

#include "chip_support.h"
#include "support/capture.h"

namespace {

using chip_test::environment;

TEST(ChipLoad, StopsAtTheFirstStrategyThatFindsTheSdk) {
    const std::string scenario = environment("KVT_TEST_SCENARIO");
    ASSERT_TRUE(scenario == "library_dir" || scenario == "program_dir" || scenario == "long_program_dir");
    ASSERT_EQ(chip_test::loaded_sdk(), nullptr);

    kvt_status status = KVT_ERR_INVALID_PARAM;
    const std::string out = kvt_test::capture_stdout([&] { status = kvt_tp7704_rtice_open_by_sn("EMU-0001"); });
    ASSERT_EQ(status, KVT_OK);

    std::string expected;
    if (scenario == "long_program_dir") {
        // The program's path does not fit the loader's buffer: no "exe dir" strategy at all.
        ASSERT_GE(environment("KVT_TEST_PROGRAM_DIR").size(), 260U);
        expected = chip_test::tried_lines(1) + "[RTICE] Trying DLL name only: " + chip_test::sdk_file_name() + "\n";
    } else {
        expected = chip_test::tried_lines(scenario == "library_dir" ? 1 : 2);
    }
    expected += chip_test::loaded_lines();
    expected +=
        "[RTICE] initialize()...\n"
        "[RTICE] setPort(2, 'EMU-0001')... (attempt 1)\n"
        "[RTICE] openPort()...\n"
        "[RTICE] open OK, registered sn='EMU-0001'\n";
    EXPECT_EQ(out, expected);

    const chip_test::Emulator emulator = chip_test::attach();
    EXPECT_EQ(emulator.journal(), "initialize()\nsetPort(2,EMU-0001)\nopenPort()\n");
    EXPECT_EQ(emulator.port_open(), 1);
}

TEST(ChipLoad, LoadsOnlyOnce) {
    // A second serial number opens the port again but does not look for the SDK again.
    const std::string out =
        kvt_test::capture_stdout([] { EXPECT_EQ(kvt_tp7704_rtice_open_by_sn("EMU-0002"), KVT_OK); });
    EXPECT_EQ(out,
              "[RTICE] initialize()...\n"
              "[RTICE] setPort(2, 'EMU-0002')... (attempt 1)\n"
              "[RTICE] openPort()...\n"
              "[RTICE] open OK, registered sn='EMU-0002'\n");
}

}  // namespace
