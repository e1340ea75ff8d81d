// The full restore without a USB connection: its order shows in where it stops.
#include <string>

#include <gtest/gtest.h>

#include "chip_support.h"
#include "support/capture.h"

namespace {

using ChipRestore = chip_test::ConnectedChip;

TEST_F(ChipRestore, NullHandleIsRefused) {
    EXPECT_EQ(kvt_tp7704_full_restore(nullptr), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(emulator_.journal(), "");
}

TEST_F(ChipRestore, FailedChipStepStopsEverything) {
    const chip_test::SerialHandle serial_handle(chip_test::ConnectedChip::chip_serial);
    emulator_.force_result("AT_RestoreToDefault", 5, 0);
    EXPECT_EQ(kvt_tp7704_full_restore(serial_handle.get()), KVT_ERR_CHIP_SDK);
    EXPECT_EQ(emulator_.journal(), "AT_RestoreToDefault()\n");
}

TEST_F(ChipRestore, HandleWithoutUsbStopsAtTheCodecReset) {
    // The chip is restored first; the codec reset then needs the USB connection the handle lacks,
    // and the configuration data is not written.
    const chip_test::SerialHandle serial_handle(chip_test::ConnectedChip::chip_serial);
    emulator_.chip()->uac_gain = 9;
    EXPECT_EQ(kvt_tp7704_full_restore(serial_handle.get()), KVT_ERR_NOT_READY);
    EXPECT_EQ(emulator_.journal(), "AT_RestoreToDefault()\n");
    EXPECT_EQ(emulator_.chip()->uac_gain, 0);
}

}  // namespace
