// No chip SDK anywhere: every strategy is tried and traced, the load is tried again by the next
// open, and every chip operation reports the SDK as not ready without calling anything.
#include <string>
#include <vector>
#include <functional>

#include <gtest/gtest.h>

#include "chip_support.h"
#include "support/capture.h"

namespace {

// Builds the trace expected from a failed load, which the first test compares with two opens in a
// row. Only an open with a usable serial number starts a load; the other chip operations just
// report that no SDK is loaded. The tests thereby pin the order of the checks in each function:
// whether a bad argument or the missing SDK is reported when both apply. Nothing here ever loads,
// so the tests do not depend on each other's order.
std::string failed_load_lines() { return chip_test::tried_lines(3) + "[RTICE] All load strategies failed\n"; }

TEST(ChipLoadNowhere, EveryStrategyFailsAndIsRetriedByTheNextOpen) {
    // The second round must give the full trace again. If the library remembered the failure, or
    // took the SDK for loaded, lines would be missing from it.
    for (int round = 0; round < 2; ++round) {
        kvt_status status = KVT_OK;
        const std::string out = kvt_test::capture_stdout([&] { status = kvt_tp7704_rtice_open_by_sn("EMU-0001"); });
        EXPECT_EQ(status, KVT_ERR_CHIP_SDK);
        EXPECT_EQ(out, failed_load_lines()) << "round " << round;
    }
}

TEST(ChipLoadNowhere, BadSerialNumbersAreRefusedBeforeAnyLoad) {
    // The last two are not empty as passed but become empty once trailing blanks and control
    // characters are cut, so the emptiness test has to follow the cleaning. The cast gives the
    // list one element type; a bare nullptr beside string literals would not compile.
    for (const char *serial : {static_cast<const char *>(nullptr), "", "   ", " \t\r\n"}) {
        kvt_status status = KVT_OK;
        const std::string out = kvt_test::capture_stdout([&] { status = kvt_tp7704_rtice_open_by_sn(serial); });
        EXPECT_EQ(status, KVT_ERR_INVALID_PARAM);
        // Silence shows that the loader was not reached, since it traces each strategy it tries.
        EXPECT_EQ(out, "");
    }
}

TEST(ChipLoadNowhere, EveryChipOperationIsNotReady) {
    // Larger than every size passed below, so the sizes are honest even if a call did write.
    uint8_t bytes[1024] = {};
    char text[256] = {};
    char names[KVT_TP7704_EDID_NAME_LIST_SIZE] = {};
    int16_t gain = 0;
    uint16_t mask = 0;
    uint32_t mode = 0;
    uint8_t value = 0;
    uint16_t version = 0;
    uint32_t length = 0;
    kvt_tp7704_timing_info timing;
    // Each operation runs with a handle and with null and must answer the same both times. This
    // holds only if the SDK check comes before the handle check; the other way round, null would
    // give KVT_ERR_INVALID_PARAM.
    for (kvt_model_handle *handle : {chip_test::any_handle(), static_cast<kvt_model_handle *>(nullptr)}) {
        // The lambdas hold references to handle and to the buffers, so the list is built anew for
        // each handle and used up within the same pass. A new chip operation needs an entry here
        // to be covered.
        const std::vector<std::function<kvt_status()>> calls = {
            [&] { return kvt_tp7704_rtice_get_customer_version(handle, text, 256); },
            [&] { return kvt_tp7704_rtice_get_usb_iproduct(handle, text, 256); },
            [&] { return kvt_tp7704_rtice_get_uvc_name(handle, text, 256); },
            [&] { return kvt_tp7704_rtice_get_uac_name(handle, text, 256); },
            [&] { return kvt_tp7704_rtice_get_uac_out2_name(handle, text, 256); },
            [&] { return kvt_tp7704_rtice_get_uac_in_name(handle, text, 256); },
            [&] { return kvt_tp7704_rtice_get_hdmirx_timing(handle, &timing); },
            [&] { return kvt_tp7704_rtice_get_hdmidprx_gain(handle, &gain); },
            [&] { return kvt_tp7704_rtice_set_hdmidprx_gain(handle, 0); },
            [&] { return kvt_tp7704_rtice_get_uac_gain(handle, &gain); },
            [&] { return kvt_tp7704_rtice_set_uac_gain(handle, 0); },
            [&] { return kvt_tp7704_rtice_get_i2sout_mixer_src(handle, &mask); },
            [&] { return kvt_tp7704_rtice_set_i2sout_mixer_src(handle, 1); },
            [&] { return kvt_tp7704_rtice_get_uacout2_mixer_src(handle, &mask); },
            [&] { return kvt_tp7704_rtice_set_uacout2_mixer_src(handle, 1); },
            [&] { return kvt_tp7704_rtice_get_edid_mode(handle, &mode); },
            [&] { return kvt_tp7704_rtice_set_edid_mode(handle, 1); },
            [&] { return kvt_tp7704_rtice_get_color_range(handle, 0, &value); },
            [&] { return kvt_tp7704_rtice_set_color_range(handle, 1); },
            [&] { return kvt_tp7704_rtice_get_edid_ddc_rx(handle, bytes, 512); },
            [&] { return kvt_tp7704_rtice_set_edid_ddc_rx(handle, bytes, 128); },
            [&] { return kvt_tp7704_rtice_get_edid_flash_table(handle, 0, bytes, 512); },
            [&] { return kvt_tp7704_rtice_set_edid_flash_table(handle, 0, bytes, 128); },
            [&] { return kvt_tp7704_rtice_get_edid_flash_default(handle, &value); },
            [&] { return kvt_tp7704_rtice_set_edid_flash_default(handle, 0); },
            [&] { return kvt_tp7704_rtice_get_customer_proprietary(handle, bytes, 32); },
            [&] { return kvt_tp7704_rtice_set_customer_proprietary(handle, bytes, 32); },
            [&] { return kvt_tp7704_rtice_restore_to_default(handle); },
            [&] { return kvt_tp7704_rtice_get_edid_flash_name_list(handle, names); },
            [&] { return kvt_tp7704_rtice_set_edid_flash_name_list(handle, names); },
            [&] { return kvt_tp7704_rtice_get_config_data(handle, bytes, 27, &length, &version); },
            [&] { return kvt_tp7704_rtice_set_config_data(handle, bytes, 2); },
        };
        for (std::size_t i = 0; i < calls.size(); ++i) {
            // The index is the operation's place in the list, counted from 0; with the null note
            // it is what identifies the failing call.
            EXPECT_EQ(calls[i](), KVT_ERR_NOT_READY) << "operation " << i << (handle ? "" : ", null handle");
        }
    }
    // The full restore checks its handle first, unlike the operations in the list: the same
    // missing SDK gives KVT_ERR_NOT_READY with a handle but KVT_ERR_INVALID_PARAM with null.
    EXPECT_EQ(kvt_tp7704_full_restore(chip_test::any_handle()), KVT_ERR_NOT_READY);
    EXPECT_EQ(kvt_tp7704_full_restore(nullptr), KVT_ERR_INVALID_PARAM);
    // Import and export test their own arguments first, then report through what they call.
    EXPECT_EQ(kvt_tp7704_rtice_import_edid_flash(nullptr, 1, "x", bytes, 128, nullptr), KVT_ERR_INVALID_PARAM);
    // The same arguments with a handle pass the import's own checks, and the missing SDK is what
    // remains to report.
    EXPECT_EQ(kvt_tp7704_rtice_import_edid_flash(chip_test::any_handle(), 1, "x", bytes, 128, nullptr),
              KVT_ERR_NOT_READY);
    // One byte short of the 512 that the export asks for. The next call passes exactly 512 and
    // gets as far as the SDK check, which puts the limit between the two.
    EXPECT_EQ(kvt_tp7704_rtice_export_edid_flash(chip_test::any_handle(), 0, bytes, 511, &length),
              KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_tp7704_rtice_export_edid_flash(chip_test::any_handle(), 0, bytes, 512, &length),
              KVT_ERR_NOT_READY);
}

}  // namespace
