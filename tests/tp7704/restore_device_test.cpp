// The full restore of an emulated capture device: the chip's defaults through the emulated chip
// SDK, the codec reset (command 212) over USB, then the factory configuration block.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chip_support.h"
#include "usb/emulated_bus.h"
#include "support/capture.h"

namespace {

constexpr uint8_t codec_reset = 212;

// Every test starts from a handle with the chip connection open, settings moved off their factory
// values, and an empty journal and frame queue. What a test then finds in either record comes from
// the restore alone.
class ChipRestoreDevice : public kvt_test::EmulatedBusTest {
protected:
    void SetUp() override {
        EmulatedBusTest::SetUp();
        product_ = kvt_test::attach_capture("RESTORE-1");
        ASSERT_EQ(kvt_model_open_by_sn("RESTORE-1", &handle_), KVT_OK);
        kvt_test::capture_stdout([&] { ASSERT_EQ(kvt_tp7704_rtice_open(handle_), KVT_OK); });
        emulator_ = chip_test::attach();
        emulator_.reset();
        // Settings and configuration away from their factory values.
        emulator_.chip()->uac_gain = 7;
        // The configuration differs from zero in both bytes, so reading back 0 and 0 after a
        // restore proves that it was replaced.
        const uint8_t data[] = {3, 1};
        ASSERT_EQ(kvt_tp7704_rtice_set_config_data(handle_, data, 2), KVT_OK);
        // The write above is chip traffic too; without clearing both records it would be counted
        // in the exact journal and frame comparisons of the tests.
        emulator_.clear_journal();
        kvt_test::take_frames(product_);
    }

    // The chip connection is closed through the handle, so that comes before the handle is
    // destroyed; the base class takes its part down last, the reverse of SetUp.
    void TearDown() override {
        emulator_.force_result(nullptr, 0, 0);
        kvt_test::capture_stdout([&] { kvt_tp7704_rtice_close(handle_); });
        kvt_model_destroy(handle_);
        EmulatedBusTest::TearDown();
    }

    // Returns a copy of the 32 bytes, so a snapshot taken before a restore stays as it was for the
    // later comparison.
    std::vector<uint8_t> customer_area() const {
        return {emulator_.chip()->customer_area, emulator_.chip()->customer_area + 32};
    }

    kvt_emu::ProductId product_ = 0;
    kvt_model_handle *handle_ = nullptr;
    chip_test::Emulator emulator_;
};

// The last byte is a plain sum: 0xA5 + 0x01 = 0xA6, and the zero configuration bytes between add
// nothing.
std::vector<uint8_t> factory_block() {
    std::vector<uint8_t> block(32, 0);
    block[0] = 0xA5;
    block[1] = 0x01;
    block[31] = 0xA6;  // the checksum of 0xA5 and 0x01
    return block;
}

// The journal orders the two chip calls, but the codec frame is recorded separately. Its place
// between them follows from the failure tests below: no frame after a failed chip step, no flash
// write after a failed codec reset.
TEST_F(ChipRestoreDevice, ChipCodecAndConfigurationInThatOrder) {
    EXPECT_EQ(kvt_tp7704_full_restore(handle_), KVT_OK);
    EXPECT_EQ(emulator_.journal(), "AT_RestoreToDefault()\nAT_Flash_Set_CustomerProprietary()\n");
    EXPECT_EQ(emulator_.chip()->uac_gain, 0);
    EXPECT_EQ(customer_area(), factory_block());
    const auto frames = kvt_test::take_frames(product_);
    ASSERT_EQ(frames.size(), 1U);
    EXPECT_EQ(frames[0].command, codec_reset);
    uint8_t data[27];
    uint32_t length = 0;
    EXPECT_EQ(kvt_tp7704_rtice_get_config_data(handle_, data, 2, &length, nullptr), KVT_OK);
    EXPECT_EQ(data[0], 0);
    EXPECT_EQ(data[1], 0);
}

TEST_F(ChipRestoreDevice, FailedChipStepSendsNoCodecCommand) {
    const std::vector<uint8_t> before = customer_area();
    // The forced SDK result 1 comes back as the library's own chip error, as result 2 does in the
    // last test; the SDK's number is not passed on.
    emulator_.force_result("AT_RestoreToDefault", 1, 0);
    EXPECT_EQ(kvt_tp7704_full_restore(handle_), KVT_ERR_CHIP_SDK);
    EXPECT_TRUE(kvt_test::take_frames(product_).empty());
    EXPECT_EQ(customer_area(), before);
}

TEST_F(ChipRestoreDevice, FailedCodecResetLeavesTheConfigurationAlone) {
    const std::vector<uint8_t> before = customer_area();
    // Unplugging after SetUp leaves the handle and chip connection in place, so the first step
    // still succeeds and only the USB exchange fails.
    kvt_test::bus().unplug(product_);
    // The exchange's own status comes back; the chip is already restored.
    EXPECT_EQ(kvt_tp7704_full_restore(handle_), KVT_ERR_USB_IO);
    EXPECT_EQ(emulator_.journal(), "AT_RestoreToDefault()\n");
    EXPECT_EQ(customer_area(), before);
}

// The last step fails after the first two have taken effect, so the codec frame is still expected.
TEST_F(ChipRestoreDevice, FailedConfigurationWriteIsTheResult) {
    emulator_.force_result("AT_Flash_Set_CustomerProprietary", 2, 0);
    EXPECT_EQ(kvt_tp7704_full_restore(handle_), KVT_ERR_CHIP_SDK);
    const auto frames = kvt_test::take_frames(product_);
    ASSERT_EQ(frames.size(), 1U);
    EXPECT_EQ(frames[0].command, codec_reset);
}

}  // namespace
