// A chip SDK without one of its core entry points (openPort): the loader refuses it, releases it,
// keeps the loaded flag clear and tries again, from the first strategy, at the next open.
#include <string>

#include <gtest/gtest.h>

#include "chip_support.h"
#include "support/capture.h"

namespace {

TEST(ChipLoadNoCore, RefusedReleasedAndRetried) {
    for (int round = 0; round < 2; ++round) {
        kvt_status status = KVT_OK;
        const std::string out = kvt_test::capture_stdout([&] { status = kvt_tp7704_rtice_open_by_sn("EMU-0001"); });
        EXPECT_EQ(status, KVT_ERR_CHIP_SDK);

        // The handle is gone with the module; its trace line is compared up to the value.
        const std::string tried = chip_test::tried_lines(3);
        ASSERT_EQ(out.substr(0, tried.size()), tried) << "round " << round;
        const std::string rest = out.substr(tried.size());
        const std::string handle_prefix = "[RTICE] DLL loaded, handle=";
        ASSERT_EQ(rest.substr(0, handle_prefix.size()), handle_prefix);
        const std::string after_handle = rest.substr(rest.find('\n') + 1);
        EXPECT_EQ(after_handle,
                  "[RTICE] Warning: failed to resolve openPort\n"
                  "[RTICE] Core functions missing, cannot proceed\n");

        EXPECT_EQ(chip_test::loaded_sdk(), nullptr) << "the refused module stays loaded";
        EXPECT_EQ(kvt_tp7704_rtice_restore_to_default(chip_test::any_handle()), KVT_ERR_NOT_READY);
    }
}

}  // namespace
