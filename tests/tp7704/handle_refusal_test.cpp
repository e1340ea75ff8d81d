// Codec and firmware commands on handles that cannot reach a device: null arguments, the
// microphone gain range and a serial-number handle. Runs in every lane.
#include <gtest/gtest.h>

#include <cstring>

#include "kvt_comm.h"

namespace {

// Every test gets a fresh handle made from a serial number alone, with no device behind it. The
// status therefore shows how far a call got: KVT_ERR_INVALID_PARAM means the arguments stopped it,
// KVT_ERR_NOT_READY means they passed and the missing connection did.
class CodecRefusals : public testing::Test {
protected:
    // A fatal failure here skips the test body, but TearDown still runs, so handle_ needs its
    // nullptr initializer.
    void SetUp() override { ASSERT_EQ(kvt_model_create_sn_handle("SN-CODEC", &handle_), KVT_OK); }
    void TearDown() override { kvt_model_destroy(handle_); }
    kvt_model_handle *handle_ = nullptr;
};

TEST_F(CodecRefusals, NullArgumentsAreRefused) {
    kvt_tp7704_codec_volume volume;
    kvt_tp7704_codec_parsed parsed;
    kvt_version_info version;
    EXPECT_EQ(kvt_tp7704_get_codec_volume(nullptr, &volume), KVT_ERR_INVALID_PARAM);
    // The handle has no connection either, so this status also pins the order: the output pointer
    // is tested before the connection.
    EXPECT_EQ(kvt_tp7704_get_codec_volume(handle_, nullptr), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_tp7704_get_codec_parsed(nullptr, &parsed), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_tp7704_get_codec_parsed(handle_, nullptr), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_tp7704_get_version_info(nullptr, &version), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_tp7704_get_version_info(handle_, nullptr), KVT_ERR_INVALID_PARAM);
    // The setters get ordinary values, which leaves the null handle as the only reason to refuse.
    EXPECT_EQ(kvt_tp7704_set_codec_volume(nullptr, 1, 0), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_tp7704_set_codec_mute(nullptr, 1, 0), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_tp7704_set_codec_mixer(nullptr, 1, 0), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_tp7704_factory_reset_codec(nullptr), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_tp7704_set_hp_volume_db(nullptr, 0.0f), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_tp7704_set_line_volume_db(nullptr, 0.0f), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_tp7704_set_mic_volume(nullptr, 0), KVT_ERR_INVALID_PARAM);
}

TEST_F(CodecRefusals, SerialNumberHandleHasNoConnection) {
    kvt_tp7704_codec_volume volume;
    // The fill is a non-zero pattern, so both a partial write and a clearing of the struct would
    // show in the comparison below.
    std::memset(&volume, 0x5A, sizeof volume);
    EXPECT_EQ(kvt_tp7704_get_codec_volume(handle_, &volume), KVT_ERR_NOT_READY);
    unsigned char untouched[sizeof volume];
    std::memset(untouched, 0x5A, sizeof untouched);
    EXPECT_EQ(std::memcmp(&volume, untouched, sizeof volume), 0);

    kvt_tp7704_codec_parsed parsed;
    // Unlike the volume query, this one must clear its output even when it fails; the non-zero
    // fill proves that the zeros come from the call.
    std::memset(&parsed, 0x5A, sizeof parsed);
    EXPECT_EQ(kvt_tp7704_get_codec_parsed(handle_, &parsed), KVT_ERR_NOT_READY);
    const unsigned char zeros[sizeof parsed] = {};
    EXPECT_EQ(std::memcmp(&parsed, zeros, sizeof parsed), 0);

    kvt_version_info version;
    EXPECT_EQ(kvt_tp7704_get_version_info(handle_, &version), KVT_ERR_NOT_READY);
    EXPECT_EQ(kvt_tp7704_set_codec_volume(handle_, 1, 0), KVT_ERR_NOT_READY);
    EXPECT_EQ(kvt_tp7704_set_codec_mute(handle_, 2, 1), KVT_ERR_NOT_READY);
    EXPECT_EQ(kvt_tp7704_set_codec_mixer(handle_, 0x1F, 0), KVT_ERR_NOT_READY);
    EXPECT_EQ(kvt_tp7704_factory_reset_codec(handle_), KVT_ERR_NOT_READY);
    EXPECT_EQ(kvt_tp7704_set_hp_volume_db(handle_, -6.0f), KVT_ERR_NOT_READY);
    EXPECT_EQ(kvt_tp7704_set_line_volume_db(handle_, -6.0f), KVT_ERR_NOT_READY);
    EXPECT_EQ(kvt_tp7704_set_mic_volume(handle_, 7), KVT_ERR_NOT_READY);
}

TEST_F(CodecRefusals, MicrophoneGainOutsideTheTableIsRefusedBeforeAnyExchange) {
    // A gain in range reaches the exchange (and fails there for this handle); 8 and above never do.
    EXPECT_EQ(kvt_tp7704_set_mic_volume(handle_, 7), KVT_ERR_NOT_READY);
    // 8 is the first value past the last accepted gain, 7, and 255 is the largest a uint8_t holds.
    for (uint8_t gain : {8, 9, 255}) {
        // The cast makes a failure print the number, since a uint8_t streams as a character.
        EXPECT_EQ(kvt_tp7704_set_mic_volume(handle_, gain), KVT_ERR_INVALID_PARAM) << int(gain);
    }
}

}  // namespace
