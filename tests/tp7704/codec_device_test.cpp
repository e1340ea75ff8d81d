// The capture model's codec and firmware commands against an emulated capture device, through
// the public library only, as a host program uses them: the frames the device receives, byte for
// byte, and the decoding of what it answers.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "usb/emulated_bus.h"
#include "kvt_comm.h"
#include "support/german_locale.h"

namespace {

using kvt_test::bus;
using Bytes = std::vector<uint8_t>;

// The command frame as the device must see it, built here independently of the library.
Bytes expected_frame(uint8_t command, uint32_t tag, const Bytes &payload) {
    // The frame has a fixed size and stays zero wherever nothing is written, including bytes 7 to
    // 15 and the rest after the end byte.
    Bytes frame(KVT_FRAME_SIZE, 0);
    const size_t n = payload.size();
    // 21 bytes before the payload, two of checksum and one end byte. The payload {1, 12} gives
    // length 26, its checksum at bytes 23 and 24 and the end byte at 25.
    const size_t length = n + 24;
    const uint8_t header[] = {0xA5, 0x6C, static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8), 0x81,
                              0x01, 0x03};
    std::memcpy(frame.data(), header, sizeof header);
    frame[16] = command;
    // The tag is little-endian in bytes 17 to 20, like the length and the checksum.
    for (int i = 0; i < 4; ++i) frame[17 + i] = static_cast<uint8_t>(tag >> (8 * i));
    std::copy(payload.begin(), payload.end(), frame.begin() + 21);
    uint32_t sum = 0;
    // The sum covers everything before the checksum, header included, and its low 16 bits are
    // kept. With no payload, command 0 and tag 0 it is 430, or 0x01AE, stored as AE 01.
    for (size_t i = 0; i < 21 + n; ++i) sum += frame[i];
    frame[21 + n] = static_cast<uint8_t>(sum);
    frame[22 + n] = static_cast<uint8_t>(sum >> 8);
    frame[23 + n] = 0xAE;
    return frame;
}

// Holds no tag: the library chooses it, so expect_frames() takes it from the received frame.
struct SentCommand {
    uint8_t command;
    Bytes payload;
};

// Gives each test one emulated capture device, attached and opened by serial number. Tests set the
// device's state or faults through the bus, call the public library, then check the frames and the
// state that result.
class CodecDevice : public kvt_test::EmulatedBusTest {
protected:
    void SetUp() override {
        kvt_test::EmulatedBusTest::SetUp();
        product_ = kvt_test::attach_capture("SN-CODEC");
        ASSERT_EQ(kvt_model_open_by_sn("SN-CODEC", &handle_), KVT_OK);
    }
    void TearDown() override {
        // The handle goes before the base class takes down the environment it was opened in.
        kvt_model_destroy(handle_);
        kvt_test::EmulatedBusTest::TearDown();
    }

    // Replaces the codec part only and writes the rest of the product state back as read. Fields
    // left out of a designated initializer take CodecState's defaults, not the device's current
    // values.
    void set_codec(const kvt_emu::CodecState &codec) {
        kvt_emu::ProductState state = bus().state(product_);
        state.codec = codec;
        bus().set_state(product_, state);
    }
    void answer_with_length(size_t length) { bus().set_faults(product_, kvt_emu::Faults{.answer_length = length}); }

    // Every frame received since the last call equals the expected frame of each command.
    void expect_frames(const std::vector<SentCommand> &sent) {
        const auto frames = kvt_test::take_frames(product_);
        // Fatal, because the loop indexes frames by the position in sent.
        ASSERT_EQ(frames.size(), sent.size());
        for (size_t i = 0; i < sent.size(); ++i) {
            // The tag cannot be predicted, so only its range is checked here; the comparison below
            // then checks its place in the frame and its share of the checksum.
            EXPECT_LT(frames[i].tag, 32768u);
            EXPECT_EQ(frames[i].bytes, expected_frame(sent[i].command, frames[i].tag, sent[i].payload))
                << "frame " << i << ", command " << int(sent[i].command);
        }
    }

    kvt_emu::ProductId product_ = 0;
    kvt_model_handle *handle_ = nullptr;
};

TEST_F(CodecDevice, HostSessionSendsExactlyTheDescribedFrames) {
    set_codec({.hp_step = 0, .line_step = 8, .mic_gain = 4, .mute_flags = 0x07, .mixer = 0x00});

    kvt_version_info version;
    ASSERT_EQ(kvt_tp7704_get_version_info(handle_, &version), KVT_OK);
    kvt_test::expect_default_versions(version);

    kvt_tp7704_codec_parsed parsed;
    ASSERT_EQ(kvt_tp7704_get_codec_parsed(handle_, &parsed), KVT_OK);
    // The level is 8 minus the step, and each level is 1.5 dB: step 0 gives level 8 and 12 dB,
    // step 8 gives level 0 and 0 dB.
    EXPECT_EQ(parsed.hp_level, 8);
    EXPECT_EQ(parsed.hp_db, 12.0f);
    EXPECT_STREQ(parsed.hp_db_text, "12.0dB");
    EXPECT_EQ(parsed.line_level, 0);
    EXPECT_EQ(parsed.line_db, 0.0f);
    EXPECT_STREQ(parsed.line_db_text, "0.0dB");
    EXPECT_EQ(parsed.mic_gain, 4);
    EXPECT_STREQ(parsed.mic_gain_text, "+35dB");
    EXPECT_EQ(parsed.hp_mute, 1);
    EXPECT_EQ(parsed.line_mute, 1);
    EXPECT_EQ(parsed.mic_mute, 1);
    // A set mixer bit turns its input off, so mixer 0x00 means all five are on.
    for (uint8_t on : parsed.mixer_on) EXPECT_EQ(on, 1);

    // The reverse conversion: -6 dB is level -4, so step 12; -18 dB is level -12, so step 20.
    ASSERT_EQ(kvt_tp7704_set_hp_volume_db(handle_, -6.0f), KVT_OK);
    ASSERT_EQ(kvt_tp7704_set_line_volume_db(handle_, -18.0f), KVT_OK);
    ASSERT_EQ(kvt_tp7704_set_mic_volume(handle_, 7), KVT_OK);
    ASSERT_EQ(kvt_tp7704_set_codec_mute(handle_, KVT_CODEC_CHANNEL_LINE, 0), KVT_OK);
    ASSERT_EQ(kvt_tp7704_set_codec_mixer(handle_, 0x04, 0x04), KVT_OK);
    // Copied before the factory reset, which overwrites these values. Unmuting the line clears bit
    // 1 only, so 0x07 becomes 0x05.
    const kvt_emu::CodecState changed = bus().state(product_).codec;
    EXPECT_EQ(changed.hp_step, 12);
    EXPECT_EQ(changed.line_step, 20);
    EXPECT_EQ(changed.mic_gain, 7);
    EXPECT_EQ(changed.mute_flags, 0x05);
    EXPECT_EQ(changed.mixer, 0x04);
    ASSERT_EQ(kvt_tp7704_factory_reset_codec(handle_), KVT_OK);

    // One frame per call, in call order. This must run before the volume query below, which would
    // add a ninth frame.
    expect_frames({{KVT_CMD_GET_VERSION_INFO, {}},
                   {KVT_CMD_GET_CODEC_VOLUME, {}},
                   {KVT_CMD_SET_CODEC_VOLUME, {1, 12}},
                   {KVT_CMD_SET_CODEC_VOLUME, {2, 20}},
                   {KVT_CMD_SET_CODEC_VOLUME, {3, 7}},
                   {KVT_CMD_SET_CODEC_MUTE, {2, 0}},
                   {KVT_CMD_SET_CODEC_MIXER, {0x04, 0x04}},
                   {KVT_CMD_FACTORY_RESET_CODEC, {}}});
    const kvt_emu::CodecState reset = bus().state(product_).codec;
    EXPECT_EQ(reset.hp_step, kvt_emu::CodecState{}.hp_step);
    EXPECT_EQ(reset.mixer, kvt_emu::CodecState{}.mixer);
    kvt_tp7704_codec_volume after_reset;
    ASSERT_EQ(kvt_tp7704_get_codec_volume(handle_, &after_reset), KVT_OK);
    // Worked out from the emulator's own default step, so the check follows if that default
    // changes.
    EXPECT_EQ(after_reset.hp_level, 8 - kvt_emu::CodecState{}.hp_step);
    EXPECT_EQ(after_reset.hp_mute, 0);
    EXPECT_EQ(after_reset.mixer, kvt_emu::CodecState{}.mixer);
}

// These setters check no range: 0xFF goes out as a microphone gain although
// kvt_tp7704_set_mic_volume() refuses 8, and the mute value 0x80 is not reduced to 1.
TEST_F(CodecDevice, SetCommandsPassTheirBytesUnchanged) {
    ASSERT_EQ(kvt_tp7704_set_codec_volume(handle_, KVT_CODEC_CHANNEL_MIC, 0xFF), KVT_OK);
    ASSERT_EQ(kvt_tp7704_set_codec_mute(handle_, KVT_CODEC_CHANNEL_MIC, 0x80), KVT_OK);
    ASSERT_EQ(kvt_tp7704_set_codec_mixer(handle_, 0xFF, 0xA5), KVT_OK);
    expect_frames({{KVT_CMD_SET_CODEC_VOLUME, {3, 0xFF}},
                   {KVT_CMD_SET_CODEC_MUTE, {3, 0x80}},
                   {KVT_CMD_SET_CODEC_MIXER, {0xFF, 0xA5}}});
}

TEST_F(CodecDevice, DecibelVolumesAreSentAsSteps) {
    struct Case {
        float db;
        uint8_t step;
    };
    // The step is 8 - db / 1.5, rounded and held within 0 to 255. -0.75 dB gives 8.5 and is sent
    // as 9, -6.7 dB gives about 12.47 and is sent as 12; 20 dB would be negative and becomes 0,
    // -400 dB would be about 274.7 and becomes 255.
    const Case cases[] = {{20.0f, 0},  {12.0f, 0},  {0.0f, 8},      {-0.75f, 9},
                          {-6.0f, 12}, {-6.7f, 12}, {-370.5f, 255}, {-400.0f, 255}};
    std::vector<SentCommand> sent;
    for (const Case &c : cases) {
        ASSERT_EQ(kvt_tp7704_set_hp_volume_db(handle_, c.db), KVT_OK);
        ASSERT_EQ(kvt_tp7704_set_line_volume_db(handle_, c.db), KVT_OK);
        // Queued in the order of the two calls above, since the frames are compared by position
        // after the loop.
        sent.push_back({KVT_CMD_SET_CODEC_VOLUME, {KVT_CODEC_CHANNEL_HEADPHONE, c.step}});
        sent.push_back({KVT_CMD_SET_CODEC_VOLUME, {KVT_CODEC_CHANNEL_LINE, c.step}});
    }
    expect_frames(sent);
}

// A level that is not a number converts to step 0, the loudest; earlier versions sent it. Both
// decibel setters refuse it and send nothing, while the conversion itself stays as it is.
TEST_F(CodecDevice, LevelThatIsNotANumberIsRefusedWithoutAnExchange) {
    const float not_a_number = std::nanf("");
    EXPECT_EQ(kvt_tp7704_codec_db_to_raw(not_a_number), 0);
    // Starts from step 20 so that a step 0 sent by mistake would show in the state below.
    set_codec({.hp_step = 20, .line_step = 20});
    EXPECT_EQ(kvt_tp7704_set_hp_volume_db(handle_, not_a_number), KVT_ERR_INVALID_PARAM);
    // Negated, to cover a NaN with the other sign bit as well.
    EXPECT_EQ(kvt_tp7704_set_line_volume_db(handle_, -not_a_number), KVT_ERR_INVALID_PARAM);
    EXPECT_TRUE(bus().received(product_).empty());
    EXPECT_EQ(bus().state(product_).codec.hp_step, 20);
    EXPECT_EQ(bus().state(product_).codec.line_step, 20);
    // Infinite levels are numbers: they saturate as before.
    ASSERT_EQ(kvt_tp7704_set_hp_volume_db(handle_, INFINITY), KVT_OK);
    ASSERT_EQ(kvt_tp7704_set_line_volume_db(handle_, -INFINITY), KVT_OK);
    expect_frames({{KVT_CMD_SET_CODEC_VOLUME, {KVT_CODEC_CHANNEL_HEADPHONE, 0}},
                   {KVT_CMD_SET_CODEC_VOLUME, {KVT_CODEC_CHANNEL_LINE, 255}}});
}

TEST_F(CodecDevice, MicrophoneGainEightIsRefusedWithoutAnExchange) {
    // 7 is the highest gain accepted, so 8 is the first value refused. The valid call further down
    // shows that the handle still works after a refusal.
    EXPECT_EQ(kvt_tp7704_set_mic_volume(handle_, 8), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_tp7704_set_mic_volume(handle_, 200), KVT_ERR_INVALID_PARAM);
    EXPECT_TRUE(bus().received(product_).empty());
    ASSERT_EQ(kvt_tp7704_set_mic_volume(handle_, 0), KVT_OK);
    expect_frames({{KVT_CMD_SET_CODEC_VOLUME, {KVT_CODEC_CHANNEL_MIC, 0}}});
}

TEST_F(CodecDevice, CodecStateDecoding) {
    struct Case {
        const char *what;
        kvt_emu::CodecState codec;
        // Filled by position: level, decibels and mute for headphone and then line, followed by
        // the microphone's gain, a float that is 0.0 in each case here, its mute, the mixer and
        // the reserved bytes.
        kvt_tp7704_codec_volume expected;
    };
    const Case cases[] = {
        {"all muted, full volume",
         {.hp_step = 0, .line_step = 8, .mic_gain = 4, .mute_flags = 0x07, .mixer = 0x00},
         {8, 12.0f, 1, 0, 0.0f, 1, 4, 0.0f, 1, 0x00, {}}},
        {"mute bits 3 to 7 ignored",
         {.hp_step = 20, .line_step = 16, .mic_gain = 0, .mute_flags = 0xF8, .mixer = 0x1F},
         {-12, -18.0f, 0, -8, -12.0f, 0, 0, 0.0f, 0, 0x1F, {}}},
        {"lowest step",
         {.hp_step = 255, .line_step = 255, .mic_gain = 7, .mute_flags = 0x02, .mixer = 0xE5},
         {-247, -370.5f, 0, -247, -370.5f, 1, 7, 0.0f, 0, 0xE5, {}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        set_codec(c.codec);
        kvt_tp7704_codec_volume volume;
        // The getter does not write the reserved bytes, so without this the byte-wise comparison
        // would see whatever was on the stack.
        std::memset(&volume, 0, sizeof volume);
        ASSERT_EQ(kvt_tp7704_get_codec_volume(handle_, &volume), KVT_OK);
        EXPECT_EQ(std::memcmp(&volume, &c.expected, sizeof volume), 0);
    }

    // Reads the state the last case left in the device: step 255, gain 7, only the line muted,
    // mixer 0xE5. Reordering the cases changes what is expected here.
    kvt_tp7704_codec_parsed parsed;
    ASSERT_EQ(kvt_tp7704_get_codec_parsed(handle_, &parsed), KVT_OK);
    EXPECT_STREQ(parsed.hp_db_text, "-370.5dB");
    EXPECT_STREQ(parsed.mic_gain_text, "+50dB");
    EXPECT_EQ(parsed.line_mute, 1);
    const uint8_t mixer_on[5] = {0, 1, 0, 1, 1};  // 0xE5: inputs 0 and 2 off
    EXPECT_EQ(std::memcmp(parsed.mixer_on, mixer_on, 5), 0);
    // parsed was not cleared beforehand, so these zeros come from the library.
    EXPECT_EQ(parsed.reserved[0] | parsed.reserved[1] | parsed.reserved[2], 0);
}

// The decibel texts have a point whatever decimal separator the host's locale sets; earlier versions'
// "%.1fdB" gave "-6,0dB" under a German locale.
TEST_F(CodecDevice, DecibelTextsIgnoreTheHostsLocale) {
    // A named object, so that it lives until the texts have been made and checked.
    const kvt_test::GermanLocale german;
    if (german.name().empty()) GTEST_SKIP() << "no German locale on this host";
    set_codec({.hp_step = 12, .line_step = 255});
    kvt_tp7704_codec_parsed parsed;
    ASSERT_EQ(kvt_tp7704_get_codec_parsed(handle_, &parsed), KVT_OK);
    EXPECT_STREQ(parsed.hp_db_text, "-6.0dB") << german.name();
    EXPECT_STREQ(parsed.line_db_text, "-370.5dB") << german.name();
}

TEST_F(CodecDevice, CodecStateNeedsThirteenBytes) {
    set_codec({.hp_step = 3, .line_step = 4, .mic_gain = 5, .mute_flags = 0x01, .mixer = 0x02});
    kvt_tp7704_codec_volume volume;
    // A pattern unlikely to be written by the getter, so that a partial write on failure would
    // show.
    std::memset(&volume, 0x5A, sizeof volume);
    const kvt_tp7704_codec_volume untouched = volume;

    answer_with_length(12);
    EXPECT_EQ(kvt_tp7704_get_codec_volume(handle_, &volume), KVT_ERR_BAD_RESPONSE);
    // The two getters differ on failure: this one leaves the caller's structure as it was, while
    // the parsed one below clears it.
    EXPECT_EQ(std::memcmp(&volume, &untouched, sizeof volume), 0);
    kvt_tp7704_codec_parsed parsed;
    std::memset(&parsed, 0x5A, sizeof parsed);
    EXPECT_EQ(kvt_tp7704_get_codec_parsed(handle_, &parsed), KVT_ERR_BAD_RESPONSE);
    const kvt_tp7704_codec_parsed zero = {};
    EXPECT_EQ(std::memcmp(&parsed, &zero, sizeof parsed), 0);

    answer_with_length(13);
    ASSERT_EQ(kvt_tp7704_get_codec_volume(handle_, &volume), KVT_OK);
    // Step 3 gives level 8 - 3 = 5 and step 4 gives level 4; mute flags 0x01 mute the headphone
    // only.
    EXPECT_EQ(volume.hp_level, 5);
    EXPECT_EQ(volume.line_level, 4);
    EXPECT_EQ(volume.mic_gain, 5);
    EXPECT_EQ(volume.hp_mute, 1);
    EXPECT_EQ(volume.mixer, 0x02);
    EXPECT_EQ(volume.reserved[0], 0x5A);  // bytes after the mixer are not written
}

TEST_F(CodecDevice, VersionQueryNeedsTwentyEightBytesAndTheMagic) {
    kvt_version_info version;
    answer_with_length(27);
    EXPECT_EQ(kvt_tp7704_get_version_info(handle_, &version), KVT_ERR_BAD_RESPONSE);
    answer_with_length(28);
    ASSERT_EQ(kvt_tp7704_get_version_info(handle_, &version), KVT_OK);
    EXPECT_STREQ(version.version[4], "V2.0");
    EXPECT_EQ(version.controllable, 1);
    // This Faults sets no answer length, so the magic alone causes the failure. It has a status of
    // its own, unlike an answer that is too short.
    bus().set_faults(product_, kvt_emu::Faults{.wrong_magic = true});
    EXPECT_EQ(kvt_tp7704_get_version_info(handle_, &version), KVT_ERR_INVALID_PARAM);
}

TEST_F(CodecDevice, SilentDeviceFailsTheExchange) {
    bus().set_faults(product_, kvt_emu::Faults{.no_answer = true});
    kvt_tp7704_codec_parsed parsed;
    std::memset(&parsed, 0x5A, sizeof parsed);
    // A steady clock, so that a change of the system time during the wait cannot upset the limits.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(kvt_tp7704_get_codec_parsed(handle_, &parsed), KVT_ERR_USB_IO);
    // The answer is waited for 2000 ms.
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(1900));
    // The lower limit allows the wait to end 100 ms early. The upper one leaves room for a slow
    // host yet still fails if the library waits a second time, which would take 4000 ms.
    EXPECT_LT(waited, std::chrono::milliseconds(3500));
    const kvt_tp7704_codec_parsed zero = {};
    EXPECT_EQ(std::memcmp(&parsed, &zero, sizeof parsed), 0);
}

// Runs without the fixture, so it initializes the library and cleans up itself. The device is
// attached once and stays plugged in over the four rounds, so an interface left claimed by one
// round would show in the counts.
TEST(CodecDeviceReopen, SameDeviceOpensAndReleasesRepeatedly) {
    ASSERT_EQ(kvt_comm_init(), KVT_OK);
    const kvt_emu::ProductId id = kvt_test::attach_capture("SN-REOPEN");
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        kvt_model_handle *handle = nullptr;
        ASSERT_EQ(kvt_model_open_by_sn("SN-REOPEN", &handle), KVT_OK);
        kvt_tp7704_codec_volume volume;
        EXPECT_EQ(kvt_tp7704_get_codec_volume(handle, &volume), KVT_OK);
        // Counted after an exchange and again after the destroy: the open handle holds one
        // interface, and destroying it must give that back before the next round opens the device.
        EXPECT_EQ(bus().claimed_interfaces(id), 1);
        kvt_model_destroy(handle);
        EXPECT_EQ(bus().claimed_interfaces(id), 0);
    }
    // The emulated bus is shared, so the device is removed to keep later tests from finding it.
    bus().unplug_all();
    kvt_comm_cleanup();
}

}  // namespace
