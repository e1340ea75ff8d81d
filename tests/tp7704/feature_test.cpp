// The chip feature calls against the emulated SDK: argument refusals, the form in which each entry
// point is called, success rules and what is copied out.
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chip_support.h"
#include "support/capture.h"

namespace {

using ChipFeature = chip_test::ConnectedChip;

// ---- texts ---------------------------------------------------------------------------------------

using TextRead = kvt_status (*)(kvt_model_handle *, char *, int32_t);

// One row per text reader. The entry string does double duty: it is the name looked for in the
// journal and the key under which a result is forced. The field function reaches the emulated
// chip's own buffer, so a test can plant a text without going through the library.
struct TextCase {
    const char *entry;
    TextRead read;
    bool nonzero_is_success;
    char *(*field)(emu_rtice_chip *);
};

// The lambdas capture nothing, so they convert to plain function pointers. The rows disagree on
// the result rule: the UVC and UAC names succeed on zero, the other three on a nonzero result, so
// one shared check in the library could not serve them all.
const TextCase text_cases[] = {
    {"AT_USB_Get_iProduct", kvt_tp7704_rtice_get_usb_iproduct, true, [](emu_rtice_chip *c) { return c->usb_iproduct; }},
    {"AT_Get_UVC_Name", kvt_tp7704_rtice_get_uvc_name, false, [](emu_rtice_chip *c) { return c->uvc_name; }},
    {"AT_Get_UAC_Name", kvt_tp7704_rtice_get_uac_name, false, [](emu_rtice_chip *c) { return c->uac_name; }},
    {"AT_UAC_Get_UAC_OUT2_Name", kvt_tp7704_rtice_get_uac_out2_name, true,
     [](emu_rtice_chip *c) { return c->uac_out2_name; }},
    {"AT_UAC_Get_UAC_IN_Name", kvt_tp7704_rtice_get_uac_in_name, true,
     [](emu_rtice_chip *c) { return c->uac_in_name; }},
};

TEST_F(ChipFeature, TextsComeStraightIntoTheCallersBufferWithItsSize) {
    for (const TextCase &c : text_cases) {
        SCOPED_TRACE(c.entry);
        // The text goes straight into the chip's state, and the journal is emptied afterwards, so
        // the exact comparison below covers this one read.
        std::strcpy(c.field(chip_), "Capture Name");
        emulator_.clear_journal();
        char text[40];
        // With the buffer full of 'x', a terminator found later must have been written by the
        // call.
        std::memset(text, 'x', sizeof text);
        EXPECT_EQ(c.read(handle_, text, sizeof text), KVT_OK);
        EXPECT_STREQ(text, "Capture Name");
        EXPECT_EQ(emulator_.journal(), std::string(c.entry) + "(40)\n");

        // The SDK fills a small buffer to the brim; the last byte becomes the terminator.
        EXPECT_EQ(c.read(handle_, text, 8), KVT_OK);
        // Eight bytes take "Capture " including its space; the space at index 7 gives way to the
        // terminator, which leaves the seven letters. Cutting a text short still counts as
        // success.
        EXPECT_STREQ(text, "Capture");
        EXPECT_EQ(c.read(handle_, text, 1), KVT_OK);
        // A size of 1 is the smallest accepted one: there is room for the terminator alone, and
        // the result is an empty string, not a refusal.
        EXPECT_EQ(text[0], '\0');

        // Starting from an empty journal lets the last check of the loop prove that none of the
        // four refusals got as far as the SDK.
        emulator_.clear_journal();
        EXPECT_EQ(c.read(handle_, text, 0), KVT_ERR_INVALID_PARAM);
        EXPECT_EQ(c.read(handle_, text, -5), KVT_ERR_INVALID_PARAM);
        EXPECT_EQ(c.read(handle_, nullptr, 40), KVT_ERR_INVALID_PARAM);
        EXPECT_EQ(c.read(nullptr, text, 40), KVT_ERR_INVALID_PARAM);
        EXPECT_EQ(emulator_.journal(), "");
    }
}

// The last argument of force_result is the number of calls let through before the forced result
// applies, so 0 affects the very next call and 1 the one after it.
TEST_F(ChipFeature, TextSuccessRulesFollowEachEntryPoint) {
    for (const TextCase &c : text_cases) {
        SCOPED_TRACE(c.entry);
        char text[16] = {};
        // The result that means success for this entry point, then the one that means failure.
        emulator_.force_result(c.entry, c.nonzero_is_success ? 1 : 0, 0);
        std::memset(text, 'x', sizeof text);
        EXPECT_EQ(c.read(handle_, text, sizeof text), KVT_OK);
        // The terminator is expected at index 15, the last byte of the caller's 16, even though
        // the SDK's result was dictated by the test.
        EXPECT_EQ(text[sizeof text - 1], '\0');
        // The same two numbers now trade places. A reader that applied its neighbour's rule would
        // report success here for a failed call.
        emulator_.force_result(c.entry, c.nonzero_is_success ? 0 : 1, 0);
        EXPECT_EQ(c.read(handle_, text, sizeof text), KVT_ERR_CHIP_SDK);
    }
}

TEST_F(ChipFeature, CustomerVersionComesThroughA128ByteBuffer) {
    std::strcpy(chip_->customer_version, "CV 2.4.1");
    char text[300];
    std::memset(text, 'x', sizeof text);
    EXPECT_EQ(kvt_tp7704_rtice_get_customer_version(handle_, text, sizeof text), KVT_OK);
    EXPECT_STREQ(text, "CV 2.4.1");
    // The rest of the caller's buffer is cleared, not just terminated: indices 8 to 299 must all
    // be zero. ASSERT ends the test at the first wrong byte instead of reporting each one.
    for (std::size_t i = std::strlen("CV 2.4.1"); i < sizeof text; ++i) ASSERT_EQ(text[i], '\0') << i;
    EXPECT_EQ(emulator_.journal(), "AT2_Get_Customer_Ver_Example()\n");

    // A version that fills all 128 bytes keeps its 128 characters; a small buffer cuts it.
    std::memset(chip_->customer_version, 'V', sizeof chip_->customer_version);
    EXPECT_EQ(kvt_tp7704_rtice_get_customer_version(handle_, text, sizeof text), KVT_OK);
    // The chip's field is now full and has no terminator of its own, so the one that ends this
    // string at index 128 has to come from the library.
    EXPECT_EQ(std::string(text), std::string(128, 'V'));
    EXPECT_EQ(kvt_tp7704_rtice_get_customer_version(handle_, text, 5), KVT_OK);
    EXPECT_STREQ(text, "VVVV");

    // Any text already in the caller's buffer must survive a failed read, so the result has to be
    // checked before anything is copied or cleared.
    emulator_.force_result("AT2_Get_Customer_Ver_Example", 2, 0);
    std::strcpy(text, "kept");
    EXPECT_EQ(kvt_tp7704_rtice_get_customer_version(handle_, text, sizeof text), KVT_ERR_CHIP_SDK);
    EXPECT_STREQ(text, "kept");
    EXPECT_EQ(kvt_tp7704_rtice_get_customer_version(handle_, text, 0), KVT_ERR_INVALID_PARAM);
}

// ---- input timing --------------------------------------------------------------------------------

TEST_F(ChipFeature, InputTimingIsUnpackedIntoTheRecord) {
    uint8_t *raw = chip_->raw_timing;
    std::memset(raw, 0, 40);
    // In binary 0xB5 is 1011 0101. Split from the low end into 1, 010, 11 and 10 it gives the 1,
    // 2, 3 and 2 expected in the first four fields.
    raw[0] = 0xB5;  // interlaced, then 2, 3, 2 in the next three bytes
    raw[1] = 2;     // VRR type
    // The multi-byte values are stored low byte first: 0x70 then 0x08 is 0x0870, or 2160. In the
    // same way 0x00, 0x0F is 3840 and 0x6A, 0x17 is 5994.
    raw[6] = 0x70;  // v_active 2160 (the third 16-bit value)
    raw[7] = 0x08;
    raw[8] = 0x00;  // h_active 3840
    raw[9] = 0x0F;
    raw[14] = 0x6A;  // refresh 5994
    raw[15] = 0x17;
    raw[18] = 3;     // HDR type
    raw[23] = 1;     // port type
    raw[24] = 2;     // bit depth
    raw[25] = 1;     // colour format
    raw[26] = 1;     // colour range
    raw[29] = 4;     // HDCP
    raw[32] = 0x78;  // first 32-bit value 0x12345678
    raw[33] = 0x56;
    raw[34] = 0x34;
    raw[35] = 0x12;
    kvt_tp7704_timing_info timing;
    // A fill of 0xEE makes an unwritten field stand out from one that was set to zero. Both the
    // padding check and the failure check further down depend on it.
    std::memset(&timing, 0xEE, sizeof timing);
    EXPECT_EQ(kvt_tp7704_rtice_get_hdmirx_timing(handle_, &timing), KVT_OK);
    EXPECT_EQ(timing.interlaced, 1);
    EXPECT_EQ(timing.aux_1, 2);
    EXPECT_EQ(timing.aux_2, 3);
    EXPECT_EQ(timing.aux_3, 2);
    EXPECT_EQ(timing.vrr_type, 2);
    EXPECT_EQ(timing.reserved_5, 0xEE);  // padding is not written
    EXPECT_EQ(timing.v_active, 2160);
    EXPECT_EQ(timing.h_active, 3840);
    EXPECT_EQ(timing.refresh, 5994);
    EXPECT_EQ(timing.hdr_type, 3);
    EXPECT_EQ(timing.port_type, 1);
    EXPECT_EQ(timing.bit_depth, 2);
    EXPECT_EQ(timing.color_format, 1);
    EXPECT_EQ(timing.color_range, 1);
    EXPECT_EQ(timing.hdcp, 4);
    EXPECT_EQ(timing.aux_40, 0x12345678U);
    // A single SDK call supplies the whole record, so its fields all describe the same moment.
    EXPECT_EQ(emulator_.journal(), "AT_HdmiRX_GetRawTimingInfo()\n");

    // The record formats as the chip's input.
    kvt_tp7704_timing_text text;
    EXPECT_EQ(kvt_tp7704_format_timing(&timing, &text), KVT_OK);
    EXPECT_STREQ(text.resolution, "3840x2160");
    EXPECT_EQ(text.scan, 'i');

    emulator_.force_result("AT_HdmiRX_GetRawTimingInfo", 1, 0);
    std::memset(&timing, 0xEE, sizeof timing);
    EXPECT_EQ(kvt_tp7704_rtice_get_hdmirx_timing(handle_, &timing), KVT_ERR_CHIP_SDK);
    // The first field still holds the fill, so a failed read is not unpacked into the record.
    EXPECT_EQ(timing.interlaced, 0xEE);
    EXPECT_EQ(kvt_tp7704_rtice_get_hdmirx_timing(handle_, nullptr), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_tp7704_rtice_get_hdmirx_timing(nullptr, &timing), KVT_ERR_INVALID_PARAM);
}

// ---- gains, mixer sources, EDID mode -------------------------------------------------------------

struct GainCase {
    // Only the setter's name is kept, since the journal check at the end of the loop looks for the
    // setter's call with its argument.
    const char *setter_entry;
    kvt_status (*set)(kvt_model_handle *, int16_t);
    kvt_status (*get)(kvt_model_handle *, int16_t *);
    // A pointer to member lets the loop look at the stored gain directly. Without it, a setter and
    // getter that were wrong in matching ways would still agree with each other.
    int16_t emu_rtice_chip::*field;
};

TEST_F(ChipFeature, GainsFromMinus72To30ArePassedOn) {
    const GainCase cases[] = {
        {"AT_Audio_Set_HdmiDPRX_VolumeGain", kvt_tp7704_rtice_set_hdmidprx_gain, kvt_tp7704_rtice_get_hdmidprx_gain,
         &emu_rtice_chip::hdmidprx_gain},
        {"AT_Audio_Set_UAC_VolumeGain", kvt_tp7704_rtice_set_uac_gain, kvt_tp7704_rtice_get_uac_gain,
         &emu_rtice_chip::uac_gain},
    };
    for (const GainCase &c : cases) {
        SCOPED_TRACE(c.setter_entry);
        emulator_.clear_journal();
        // Both limits belong to the accepted range. The braces give each literal the type int16_t,
        // so the list has one element type.
        for (const int16_t gain : {int16_t{-72}, int16_t{30}, int16_t{0}}) {
            EXPECT_EQ(c.set(handle_, gain), KVT_OK);
            // 99 lies outside the accepted range, so a getter that wrote nothing could not match
            // by chance.
            int16_t read = 99;
            EXPECT_EQ(c.get(handle_, &read), KVT_OK);
            EXPECT_EQ(read, gain);
            EXPECT_EQ(chip_->*c.field, gain);
        }
        // This snapshot is the yardstick for the refusals below: any call that slipped through
        // would make the journal longer than it.
        const std::string passed = emulator_.journal();
        // The first two values miss the limits by one; the other two are the extremes of int16_t,
        // where a narrowing or a sign slip would show.
        for (const int16_t gain : {int16_t{-73}, int16_t{31}, int16_t{-32768}, int16_t{32767}}) {
            EXPECT_EQ(c.set(handle_, gain), KVT_ERR_INVALID_PARAM) << gain;
        }
        EXPECT_EQ(c.set(nullptr, 0), KVT_ERR_INVALID_PARAM);
        EXPECT_EQ(c.get(handle_, nullptr), KVT_ERR_INVALID_PARAM);
        EXPECT_EQ(emulator_.journal(), passed) << "a refused gain reached the SDK";
        // The exact text "(-72)" shows that the gain reaches the SDK with its sign and without
        // scaling.
        EXPECT_NE(passed.find(std::string(c.setter_entry) + "(-72)\n"), std::string::npos) << passed;
    }
}

TEST_F(ChipFeature, MixerSourcesAndEdidModeRoundTrip) {
    uint16_t mask = 0;
    // The mask has its top bit set, so it must be handled as unsigned throughout: 0xA5C3 appears
    // in the journal as 42435, not as a negative number.
    EXPECT_EQ(kvt_tp7704_rtice_set_i2sout_mixer_src(handle_, 0xA5C3), KVT_OK);
    EXPECT_EQ(chip_->i2sout_mixer, 0xA5C3);
    EXPECT_EQ(kvt_tp7704_rtice_get_i2sout_mixer_src(handle_, &mask), KVT_OK);
    EXPECT_EQ(mask, 0xA5C3);
    EXPECT_EQ(kvt_tp7704_rtice_set_uacout2_mixer_src(handle_, 0xFFFF), KVT_OK);
    EXPECT_EQ(chip_->uacout2_mixer, 0xFFFF);
    EXPECT_EQ(kvt_tp7704_rtice_get_uacout2_mixer_src(handle_, &mask), KVT_OK);
    EXPECT_EQ(mask, 0xFFFF);

    uint32_t mode = 0;
    EXPECT_EQ(kvt_tp7704_rtice_set_edid_mode(handle_, 9), KVT_OK);  // any value is passed on
    EXPECT_EQ(chip_->edid_mode, 9U);
    EXPECT_EQ(kvt_tp7704_rtice_get_edid_mode(handle_, &mode), KVT_OK);
    EXPECT_EQ(mode, 9U);
    // The journal is compared whole and was not cleared first, so connecting in the fixture must
    // leave it empty and each library call must make exactly one SDK call.
    EXPECT_EQ(emulator_.journal(),
              "AT_Audio_Set_I2SOut_MixerSource(42435)\nAT_Audio_Get_I2SOut_MixerSource()\n"
              "AT_Audio_Set_UacOut2_MixerSource(65535)\nAT_Audio_Get_UacOut2_MixerSource()\n"
              "AT_EDID_Set_EDID_mode(9)\nAT_EDID_Get_EDID_mode()\n");
}

TEST_F(ChipFeature, FailedReadsLeaveTheOutValueAlone) {
    for (const char *entry :
         {"AT_Audio_Get_HdmiDPRX_VolumeGain", "AT_Audio_Get_UAC_VolumeGain", "AT_Audio_Get_I2SOut_MixerSource",
          "AT_Audio_Get_UacOut2_MixerSource", "AT_EDID_Get_EDID_mode", "AT_Get_ColorRange"}) {
        // Forced results are held per entry point, so all six stay in effect together. For each of
        // these a result of 1 means failure.
        emulator_.force_result(entry, 1, 0);
    }
    // 77 is planted in every out value beforehand; finding it again afterwards shows that nothing
    // was stored, not even a zero.
    int16_t hdmi_gain = 77, uac_gain = 77;
    uint16_t i2s_mask = 77, uac_mask = 77;
    uint32_t mode = 77;
    uint8_t range = 77;
    EXPECT_EQ(kvt_tp7704_rtice_get_hdmidprx_gain(handle_, &hdmi_gain), KVT_ERR_CHIP_SDK);
    EXPECT_EQ(kvt_tp7704_rtice_get_uac_gain(handle_, &uac_gain), KVT_ERR_CHIP_SDK);
    EXPECT_EQ(kvt_tp7704_rtice_get_i2sout_mixer_src(handle_, &i2s_mask), KVT_ERR_CHIP_SDK);
    EXPECT_EQ(kvt_tp7704_rtice_get_uacout2_mixer_src(handle_, &uac_mask), KVT_ERR_CHIP_SDK);
    EXPECT_EQ(kvt_tp7704_rtice_get_edid_mode(handle_, &mode), KVT_ERR_CHIP_SDK);
    EXPECT_EQ(kvt_tp7704_rtice_get_color_range(handle_, 0, &range), KVT_ERR_CHIP_SDK);
    EXPECT_EQ(hdmi_gain, 77);
    EXPECT_EQ(uac_gain, 77);
    EXPECT_EQ(i2s_mask, 77);
    EXPECT_EQ(uac_mask, 77);
    EXPECT_EQ(mode, 77U);
    EXPECT_EQ(range, 77);
}

// ---- colour range --------------------------------------------------------------------------------

TEST_F(ChipFeature, ColourRangeIsSetForBothSelectors) {
    // One library call turns into two SDK calls with the same value, selector 0 first and then
    // selector 1.
    EXPECT_EQ(kvt_tp7704_rtice_set_color_range(handle_, 2), KVT_OK);
    EXPECT_EQ(emulator_.journal(), "AT_Set_ColorRange(0,2)\nAT_Set_ColorRange(1,2)\n");
    EXPECT_EQ(chip_->color_range[0], 2);
    EXPECT_EQ(chip_->color_range[1], 2);

    // The selector read is the caller's, unchanged.
    chip_->color_range[7] = 5;
    uint8_t range = 0;
    emulator_.clear_journal();
    EXPECT_EQ(kvt_tp7704_rtice_get_color_range(handle_, 7, &range), KVT_OK);
    // Selector 7 was not touched by the setter, so the 5 can come only from the entry planted
    // above. The getter does not confine itself to selectors 0 and 1.
    EXPECT_EQ(range, 5);
    EXPECT_EQ(emulator_.journal(), "AT_Get_ColorRange(7)\n");
    EXPECT_EQ(kvt_tp7704_rtice_get_color_range(handle_, 7, nullptr), KVT_ERR_INVALID_PARAM);
}

TEST_F(ChipFeature, ColourRangeStopsAtTheFirstFailedCall) {
    emulator_.force_result("AT_Set_ColorRange", 1, 0);
    EXPECT_EQ(kvt_tp7704_rtice_set_color_range(handle_, 1), KVT_ERR_CHIP_SDK);
    // With the first call failing, no call for selector 1 may follow.
    EXPECT_EQ(emulator_.journal(), "AT_Set_ColorRange(0,1)\n");

    emulator_.clear_journal();
    emulator_.force_result("AT_Set_ColorRange", 1, 1);  // the second call fails
    EXPECT_EQ(kvt_tp7704_rtice_set_color_range(handle_, 1), KVT_ERR_CHIP_SDK);
    // The journal ends after the failed second call. Nothing is sent to put selector 0 back, so
    // after such an error the two selectors can hold different values.
    EXPECT_EQ(emulator_.journal(), "AT_Set_ColorRange(0,1)\nAT_Set_ColorRange(1,1)\n");
}

// ---- EDIDs and the customer area -----------------------------------------------------------------

TEST_F(ChipFeature, EdidReadsAlwaysAskFor512Bytes) {
    // The two tables get different patterns, multiples of 7 and of 3 cut to a byte, so a read from
    // the wrong table would be noticed.
    for (int i = 0; i < EMU_RTICE_TABLE_SIZE; ++i) {
        chip_->ddc_rx[i] = static_cast<uint8_t>(i * 7);
        chip_->flash[5][i] = static_cast<uint8_t>(i * 3);
    }
    // The buffer is twice the size of a table. The spare half shows whether a read writes past 512
    // bytes when the caller offers more.
    std::vector<uint8_t> buffer(1024, 0xEE);
    EXPECT_EQ(kvt_tp7704_rtice_get_edid_ddc_rx(handle_, buffer.data(), 1024), KVT_OK);
    EXPECT_EQ(std::memcmp(buffer.data(), chip_->ddc_rx, 512), 0);
    EXPECT_EQ(buffer[512], 0xEE);
    EXPECT_EQ(kvt_tp7704_rtice_get_edid_flash_table(handle_, 5, buffer.data(), 1024), KVT_OK);
    EXPECT_EQ(std::memcmp(buffer.data(), chip_->flash[5], 512), 0);
    // The SDK is asked for 512 bytes although the caller offered 1024: the caller's size serves
    // only as a minimum.
    EXPECT_EQ(emulator_.journal(), "AT_EDID_DDC_Get_RX_table(512)\nAT_EDID_Flash_Get_table(5,512)\n");

    emulator_.clear_journal();
    EXPECT_EQ(kvt_tp7704_rtice_get_edid_ddc_rx(handle_, buffer.data(), 511), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_tp7704_rtice_get_edid_ddc_rx(handle_, nullptr, 512), KVT_ERR_INVALID_PARAM);
    // Slots run from 0 to 5. Table 6 is refused here because the library keeps its name list
    // there, which has calls of its own.
    EXPECT_EQ(kvt_tp7704_rtice_get_edid_flash_table(handle_, 6, buffer.data(), 512), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_tp7704_rtice_get_edid_flash_table(handle_, 0, buffer.data(), 511), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(emulator_.journal(), "");
}

TEST_F(ChipFeature, EdidWritesTakeOneToFourBlocks) {
    // 640 bytes are five blocks, so even the longest size tried below stays within this vector.
    std::vector<uint8_t> edid(640);
    for (std::size_t i = 0; i < edid.size(); ++i) edid[i] = static_cast<uint8_t>(i + 1);
    for (const int32_t size : {128, 256, 384, 512}) {
        EXPECT_EQ(kvt_tp7704_rtice_set_edid_ddc_rx(handle_, edid.data(), size), KVT_OK) << size;
        EXPECT_EQ(kvt_tp7704_rtice_set_edid_flash_table(handle_, 5, edid.data(), size), KVT_OK) << size;
    }
    // The sizes run upwards, so the last write covered all 512 bytes and the whole table can be
    // compared.
    EXPECT_EQ(std::memcmp(chip_->flash[5], edid.data(), 512), 0);
    const std::string passed = emulator_.journal();
    EXPECT_NE(passed.find("AT_EDID_DDC_Set_RX_table(384)\nAT_EDID_Flash_Set_table(5,384)\n"), std::string::npos);
    // Each size breaks the rule in its own way: 127, 200 and 300 are not multiples of 128, while
    // 0, 640 and -128 are multiples but lie outside one to four blocks. A remainder check alone
    // would let those three through.
    for (const int32_t size : {0, 127, 200, 300, 640, -128}) {
        EXPECT_EQ(kvt_tp7704_rtice_set_edid_ddc_rx(handle_, edid.data(), size), KVT_ERR_INVALID_PARAM) << size;
        EXPECT_EQ(kvt_tp7704_rtice_set_edid_flash_table(handle_, 0, edid.data(), size), KVT_ERR_INVALID_PARAM) << size;
    }
    // The size is valid here, so the refusal is due to the table number alone. It keeps an EDID
    // from overwriting the name list.
    EXPECT_EQ(kvt_tp7704_rtice_set_edid_flash_table(handle_, 6, edid.data(), 384), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_tp7704_rtice_set_edid_ddc_rx(handle_, nullptr, 128), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(emulator_.journal(), passed);
}

TEST_F(ChipFeature, DefaultTableIsPassedOnUnchanged) {
    // Unlike the table number of an EDID read or write, this one is not checked against the slot
    // count; 200 goes to the chip as given.
    EXPECT_EQ(kvt_tp7704_rtice_set_edid_flash_default(handle_, 200), KVT_OK);
    EXPECT_EQ(chip_->default_table, 200);
    uint8_t table = 0;
    EXPECT_EQ(kvt_tp7704_rtice_get_edid_flash_default(handle_, &table), KVT_OK);
    EXPECT_EQ(table, 200);
    EXPECT_EQ(kvt_tp7704_rtice_get_edid_flash_default(handle_, nullptr), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(emulator_.journal(), "AT_EDID_Flash_Set_Default_table(200)\nAT_EDID_Flash_Get_Default_table()\n");
}

TEST_F(ChipFeature, CustomerAreaIsExactly32Bytes) {
    uint8_t area[64];
    for (int i = 0; i < 64; ++i) area[i] = static_cast<uint8_t>(0x80 + i);
    // Writing demands exactly 32 bytes, so one byte less and one more are both refused. Reading,
    // further down, only needs room for at least 32.
    EXPECT_EQ(kvt_tp7704_rtice_set_customer_proprietary(handle_, area, 31), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_tp7704_rtice_set_customer_proprietary(handle_, area, 33), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_tp7704_rtice_set_customer_proprietary(handle_, nullptr, 32), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(emulator_.journal(), "");
    EXPECT_EQ(kvt_tp7704_rtice_set_customer_proprietary(handle_, area, 32), KVT_OK);
    EXPECT_EQ(std::memcmp(chip_->customer_area, area, 32), 0);

    uint8_t read[64];
    std::memset(read, 0xEE, sizeof read);
    EXPECT_EQ(kvt_tp7704_rtice_get_customer_proprietary(handle_, read, 64), KVT_OK);
    EXPECT_EQ(std::memcmp(read, area, 32), 0);
    // The caller offered 64 bytes, yet the byte just after the area keeps its fill: only 32 are
    // copied out.
    EXPECT_EQ(read[32], 0xEE);
    EXPECT_EQ(kvt_tp7704_rtice_get_customer_proprietary(handle_, read, 31), KVT_ERR_INVALID_PARAM);
}

TEST_F(ChipFeature, RestoreToDefaultAsksTheChip) {
    // A nonzero gain is planted first, since otherwise the zero after the restore would prove
    // nothing.
    chip_->uac_gain = 12;
    EXPECT_EQ(kvt_tp7704_rtice_restore_to_default(handle_), KVT_OK);
    EXPECT_EQ(chip_->uac_gain, 0);
    EXPECT_EQ(emulator_.journal(), "AT_RestoreToDefault()\n");
    emulator_.force_result("AT_RestoreToDefault", 4, 0);
    EXPECT_EQ(kvt_tp7704_rtice_restore_to_default(handle_), KVT_ERR_CHIP_SDK);
    EXPECT_EQ(kvt_tp7704_rtice_restore_to_default(nullptr), KVT_ERR_INVALID_PARAM);
}

TEST_F(ChipFeature, ChipStateIsKeptInTheNamedFile) {
    // The emulator keeps the chip in the file KVT_EMU_CHIP_STATE names, so that the next program
    // sees the same chip: a header of two 32-bit words, then the state.
    const std::string path = chip_test::environment("KVT_EMU_CHIP_STATE");
    // An unset variable would give an empty path, so the test stops here instead of failing later
    // with a confusing file error.
    ASSERT_FALSE(path.empty());
    ASSERT_EQ(kvt_tp7704_rtice_set_uac_gain(handle_, -12), KVT_OK);
    ASSERT_EQ(kvt_tp7704_rtice_set_edid_mode(handle_, 3), KVT_OK);
    // The handle is still open at this point, so the emulator must have saved the state during the
    // set calls and not on closing.
    std::FILE *file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr) << path;
    uint32_t header[2] = {};
    emu_rtice_chip saved{};
    // Both reads are gathered into one flag so that the file is closed before ASSERT_TRUE can
    // leave the test.
    const bool read = std::fread(header, sizeof header, 1, file) == 1 && std::fread(&saved, sizeof saved, 1, file) == 1;
    std::fclose(file);
    ASSERT_TRUE(read);
    // The second header word is the size of the state. It has to match this program's structure,
    // or the bytes read into it would not line up with its fields.
    EXPECT_EQ(header[1], sizeof(emu_rtice_chip));
    EXPECT_EQ(saved.uac_gain, -12);
    EXPECT_EQ(saved.edid_mode, 3U);
}

TEST_F(ChipFeature, NullHandleIsRefusedBeforeAnyCall) {
    uint8_t bytes[512] = {};
    char text[8];
    // These values are left unset on purpose: every call below must return before it reads or
    // writes them.
    int16_t gain;
    uint16_t mask;
    uint32_t mode;
    uint8_t value;
    // The calls differ in signature, so each is wrapped to take no arguments and return a status.
    // The last three pass a good handle with a null out pointer, which must be refused in the same
    // way.
    const std::vector<std::function<kvt_status()>> calls = {
        [&] { return kvt_tp7704_rtice_get_customer_version(nullptr, text, 8); },
        [&] { return kvt_tp7704_rtice_get_hdmidprx_gain(nullptr, &gain); },
        [&] { return kvt_tp7704_rtice_get_uac_gain(nullptr, &gain); },
        [&] { return kvt_tp7704_rtice_set_uac_gain(nullptr, 0); },
        [&] { return kvt_tp7704_rtice_get_i2sout_mixer_src(nullptr, &mask); },
        [&] { return kvt_tp7704_rtice_set_i2sout_mixer_src(nullptr, 1); },
        [&] { return kvt_tp7704_rtice_get_uacout2_mixer_src(nullptr, &mask); },
        [&] { return kvt_tp7704_rtice_set_uacout2_mixer_src(nullptr, 1); },
        [&] { return kvt_tp7704_rtice_get_edid_mode(nullptr, &mode); },
        [&] { return kvt_tp7704_rtice_set_edid_mode(nullptr, 1); },
        [&] { return kvt_tp7704_rtice_get_color_range(nullptr, 0, &value); },
        [&] { return kvt_tp7704_rtice_set_color_range(nullptr, 1); },
        [&] { return kvt_tp7704_rtice_get_edid_ddc_rx(nullptr, bytes, 512); },
        [&] { return kvt_tp7704_rtice_get_edid_flash_table(nullptr, 0, bytes, 512); },
        [&] { return kvt_tp7704_rtice_set_edid_flash_table(nullptr, 0, bytes, 128); },
        [&] { return kvt_tp7704_rtice_get_edid_flash_default(nullptr, &value); },
        [&] { return kvt_tp7704_rtice_set_edid_flash_default(nullptr, 0); },
        [&] { return kvt_tp7704_rtice_get_customer_proprietary(nullptr, bytes, 32); },
        [&] { return kvt_tp7704_rtice_set_customer_proprietary(nullptr, bytes, 32); },
        [&] { return kvt_tp7704_rtice_get_i2sout_mixer_src(handle_, nullptr); },
        [&] { return kvt_tp7704_rtice_get_uacout2_mixer_src(handle_, nullptr); },
        [&] { return kvt_tp7704_rtice_get_edid_mode(handle_, nullptr); },
    };
    // The lambdas have no names, so a failure reports the position in the list, counted from zero:
    // "call 3" is the UAC gain setter.
    for (std::size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(calls[i](), KVT_ERR_INVALID_PARAM) << "call " << i;
    // One check after the loop is enough, because a single SDK call from any entry would leave a
    // line in the journal.
    EXPECT_EQ(emulator_.journal(), "");
}

}  // namespace
