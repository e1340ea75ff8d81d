// A chip SDK without some optional entry points (uninitialize, closePort, AT_USB_Get_iProduct,
// AT_RestoreToDefault): each is warned about, the load succeeds, and nothing ever calls them.
#include <string>

#include <gtest/gtest.h>

#include "chip_support.h"
#include "support/capture.h"

namespace {

// Loads an SDK that lacks four optional entry points and then uses, fails to open and closes a
// connection without them. The tests share one process and rely on their order: this one loads the
// SDK and registers EMU-0001, the later ones attach to that loaded emulator, and the last one
// closes EMU-0001.
TEST(ChipLoadPartial, WarnsAboutEachMissingEntryPointAndLoads) {
    kvt_status status = KVT_ERR_INVALID_PARAM;
    const std::string out = kvt_test::capture_stdout([&] { status = kvt_tp7704_rtice_open_by_sn("EMU-0001"); });
    ASSERT_EQ(status, KVT_OK);
    const std::string tried = chip_test::tried_lines(3);
    const std::string loaded = chip_test::loaded_lines();
    // The warnings come between the handle line and the rest of the loader's lines, so the
    // expected text is split after its first line break.
    const std::string handle_line = loaded.substr(0, loaded.find('\n') + 1);
    EXPECT_EQ(out, tried + handle_line +
                       "[RTICE] Warning: failed to resolve uninitialize\n"
                       "[RTICE] Warning: failed to resolve closePort\n"
                       "[RTICE] Warning: failed to resolve AT_USB_Get_iProduct\n"
                       "[RTICE] Warning: failed to resolve AT_RestoreToDefault\n" +
                       loaded.substr(handle_line.size()) +
                       "[RTICE] initialize()...\n"
                       "[RTICE] setPort(2, 'EMU-0001')... (attempt 1)\n"
                       "[RTICE] openPort()...\n"
                       "[RTICE] open OK, registered sn='EMU-0001'\n");
}

TEST(ChipLoadPartial, OperationsOnMissingEntryPointsFailWithoutACall) {
    const chip_test::Emulator emulator = chip_test::attach();
    emulator.clear_journal();
    char text[64] = "untouched";
    EXPECT_EQ(kvt_tp7704_rtice_get_usb_iproduct(chip_test::any_handle(), text, sizeof text), KVT_ERR_CHIP_SDK);
    EXPECT_STREQ(text, "untouched");
    EXPECT_EQ(kvt_tp7704_rtice_restore_to_default(chip_test::any_handle()), KVT_ERR_CHIP_SDK);
    // A full restore needs the missing AT_RestoreToDefault too, and the journal below shows that
    // it made no other SDK call before failing.
    EXPECT_EQ(kvt_tp7704_full_restore(chip_test::any_handle()), KVT_ERR_CHIP_SDK);
    // What the SDK has still works.
    EXPECT_EQ(kvt_tp7704_rtice_get_uvc_name(chip_test::any_handle(), text, sizeof text), KVT_OK);
    // One entry for four operations: the three failing ones never reached the SDK. The 64 is the
    // size of text, handed through.
    EXPECT_EQ(emulator.journal(), "AT_Get_UVC_Name(64)\n");
}

// EMU-0002 is needed because EMU-0001 is already registered and would be skipped before openPort.
// With a complete SDK the journal would end in uninitialize().
TEST(ChipLoadPartial, FailedOpenSkipsTheMissingUninitialize) {
    const chip_test::Emulator emulator = chip_test::attach();
    emulator.clear_journal();
    emulator.force_result("openPort", 6, 0);
    kvt_test::capture_stdout([] { EXPECT_EQ(kvt_tp7704_rtice_open_by_sn("EMU-0002"), KVT_ERR_CHIP_SDK); });
    // No test here resets the emulator, so the forced result is taken back by hand.
    emulator.force_result(nullptr, 0, 0);
    EXPECT_EQ(emulator.journal(), "initialize()\nsetPort(2,EMU-0002)\nopenPort()\n");
}

// Unregistering does not depend on the SDK calls: the entry goes and the line is written although
// neither closePort nor uninitialize can be called.
TEST(ChipLoadPartial, CloseSkipsTheMissingEntryPoints) {
    const chip_test::Emulator emulator = chip_test::attach();
    const chip_test::SerialHandle handle("EMU-0001");
    emulator.clear_journal();
    const std::string out = kvt_test::capture_stdout([&] { kvt_tp7704_rtice_close(handle.get()); });
    EXPECT_EQ(out, "[RTICE] closed, unregistered sn='EMU-0001'\n");
    EXPECT_EQ(kvt_tp7704_rtice_is_open(handle.get()), 0);
    EXPECT_EQ(emulator.journal(), "");
}

}  // namespace
