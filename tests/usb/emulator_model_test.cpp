// The emulated products' own frame decoder and answers, checked against frames built by the
// library's packers and by hand, so device tests can rely on what the emulator records.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "kvt_comm.h"
#include "kvt_emulator.h"
#include "product_model.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The buffer starts at KVT_FRAME_SIZE plus the payload size, then shrinks to the length the packer
// reports. An empty payload goes in as a null pointer with size 0. A packing error is recorded as
// a non-fatal failure, so the caller still gets a vector back.
Bytes command_frame(uint8_t command, const Bytes &payload) {
    Bytes frame(KVT_FRAME_SIZE + payload.size(), 0);
    uint32_t len = 0;
    EXPECT_EQ(kvt_usb_pack_cmd_packet(command, payload.empty() ? nullptr : payload.data(),
                                      static_cast<uint16_t>(payload.size()), frame.data(), &len),
              KVT_OK);
    frame.resize(len);
    return frame;
}

kvt_emu::ReceivedFrame decode(const Bytes &frame) { return kvt_emu::decode_frame(frame.data(), frame.size()); }

TEST(EmulatorDecoder, AcceptsTheLibrarysFrames) {
    const Bytes payload = {1, 12};
    const kvt_emu::ReceivedFrame frame = decode(command_frame(KVT_CMD_SET_CODEC_VOLUME, payload));
    EXPECT_EQ(frame.error, kvt_emu::FrameError::none);
    EXPECT_EQ(frame.command, KVT_CMD_SET_CODEC_VOLUME);
    EXPECT_EQ(frame.payload, payload);
    // Tags change from frame to frame, so an upper bound is checked instead of a value.
    EXPECT_LE(frame.tag, 32767u);

    // The hand-built frame of command 22 with tag 0: checksum C4 01.
    Bytes by_hand(KVT_FRAME_SIZE, 0);
    // Bytes 2 and 3 are the frame length, low byte first: 0x0018 is 24, the size of a frame
    // without payload, whose end byte sits at index 23.
    const uint8_t head[] = {0xA5, 0x6C, 0x18, 0x00, 0x81, 0x01, 0x03};
    std::memcpy(by_hand.data(), head, sizeof head);
    by_hand[16] = 0x16;
    // The checksum is the sum of the bytes before it, low byte first: 165 + 108 + 24 + 0 + 129 + 1
    // + 3 for the head plus 22 for the command gives 452, or 0x01C4. The tag bytes at 17 to 20
    // stay zero and add nothing.
    by_hand[21] = 0xC4;
    by_hand[22] = 0x01;
    by_hand[23] = 0xAE;
    const kvt_emu::ReceivedFrame v = decode(by_hand);
    EXPECT_EQ(v.error, kvt_emu::FrameError::none);
    EXPECT_EQ(v.command, 0x16);
    EXPECT_TRUE(v.payload.empty());
}

TEST(EmulatorDecoder, RefusesEachBrokenPart) {
    // The 512 payload bytes sit at indexes 21 to 532, which puts the checksum at 533 and 534 and
    // the end byte at 535. The offsets in the cases below depend on this size.
    const Bytes good = command_frame(KVT_CMD_GET_DEVICE_NAME, Bytes(512, 0));
    struct Case {
        const char *what;
        std::function<void(Bytes &)> damage;
        kvt_emu::FrameError error;
    };
    // Some damage also upsets a later check, so the expected errors fix an order too. Changing
    // 0xA5 to 0xA4 alters the byte sum as well, yet bad_sync must be reported, not bad_checksum.
    const Case cases[] = {
        {"23 bytes", [](Bytes &f) { f.resize(23); }, kvt_emu::FrameError::too_short},
        {"first sync byte", [](Bytes &f) { f[0] = 0xA4; }, kvt_emu::FrameError::bad_sync},
        {"second sync byte", [](Bytes &f) { f[1] = 0x6D; }, kvt_emu::FrameError::bad_sync},
        {"length beyond the bytes", [](Bytes &f) { f.resize(500); }, kvt_emu::FrameError::bad_length},
        {"length below a header",
         [](Bytes &f) {
             // Both length bytes are written, because a high byte left over from the 512-byte
             // payload would add at least 256 to the 23.
             f[2] = 23;
             f[3] = 0;
         },
         kvt_emu::FrameError::bad_length},
        {"payload byte", [](Bytes &f) { f[100] ^= 1; }, kvt_emu::FrameError::bad_checksum},
        {"checksum high byte", [](Bytes &f) { f[21 + 512 + 1] ^= 0x80; }, kvt_emu::FrameError::bad_checksum},
        {"end byte", [](Bytes &f) { f[23 + 512] = 0xAF; }, kvt_emu::FrameError::bad_end_byte},
    };
    for (const Case &test : cases) {
        Bytes frame = good;
        test.damage(frame);
        const kvt_emu::ReceivedFrame decoded = decode(frame);
        EXPECT_EQ(decoded.error, test.error) << test.what << ": " << kvt_emu::frame_error_name(decoded.error);
        // A refused frame keeps its raw bytes, so a test can still inspect what was sent.
        EXPECT_EQ(decoded.bytes, frame) << test.what;
    }
    // The zero fill after the end byte is not part of the frame.
    Bytes filled = good;
    filled.back() = 0x55;
    EXPECT_EQ(decode(filled).error, kvt_emu::FrameError::none);
}

// Calls kvt_emu::answer_command directly, without a testbed. gtest builds a new fixture for each
// test, so state_ starts from its defaults, while the ask calls within one test act on the same
// state.
class EmulatorAnswers : public testing::Test {
protected:
    // An empty optional means that the product gives no answer. The capture flag chooses whether
    // the product answers as the capture model.
    std::optional<Bytes> ask(uint8_t command, const Bytes &payload = {}, bool capture = true) {
        return kvt_emu::answer_command(state_, capture, decode(command_frame(command, payload)));
    }
    kvt_emu::ProductState state_;
};

TEST_F(EmulatorAnswers, DeviceInformationAndNameFromState) {
    state_.control_lock = 1;
    // The lock and the first version byte are moved off their defaults, so an answer with fixed
    // contents would fail.
    state_.version_bytes[0] = 9;
    const std::optional<Bytes> info = ask(KVT_CMD_QUERY_DEV_INFO, Bytes(512, 0));
    ASSERT_TRUE(info);
    ASSERT_EQ(info->size(), kvt_emu::default_answer_length);
    const uint8_t magic[] = {0xF5, 0xA5, 0x6C, 0x5F};
    EXPECT_EQ(std::memcmp(info->data(), magic, 4), 0);
    // The answer's data starts at offset 8: the 20 version bytes fill 8 to 27, and the control
    // lock is at 29.
    EXPECT_EQ(Bytes(info->begin() + 8, info->begin() + 28),
              Bytes(state_.version_bytes.begin(), state_.version_bytes.end()));
    EXPECT_EQ((*info)[29], 1);

    // Eight characters leave 16 zero bytes in the 24-byte field, and the stored name must not
    // include them.
    Bytes name(24, 0);
    std::memcpy(name.data(), "Studio A", 8);
    ASSERT_TRUE(ask(KVT_CMD_SET_DEVICE_NAME, name));
    EXPECT_EQ(state_.name, "Studio A");
    const std::optional<Bytes> got = ask(KVT_CMD_GET_DEVICE_NAME, Bytes(512, 0));
    ASSERT_TRUE(got);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(got->data() + 8)), "Studio A");

    // A 24-character name carries no terminator and is kept whole.
    const std::string full(24, 'N');
    ASSERT_TRUE(ask(KVT_CMD_SET_DEVICE_NAME, Bytes(full.begin(), full.end())));
    EXPECT_EQ(state_.name, full);
}

TEST_F(EmulatorAnswers, CodecCommandsChangeTheStateTheyReport) {
    ASSERT_TRUE(ask(KVT_CMD_SET_CODEC_VOLUME, {1, 12}));
    ASSERT_TRUE(ask(KVT_CMD_SET_CODEC_VOLUME, {2, 20}));
    ASSERT_TRUE(ask(KVT_CMD_SET_CODEC_VOLUME, {3, 7}));
    ASSERT_TRUE(ask(KVT_CMD_SET_CODEC_MUTE, {2, 1}));
    ASSERT_TRUE(ask(KVT_CMD_SET_CODEC_MUTE, {3, 1}));
    // Channel 3 is muted and then unmuted, which leaves channel 2 as the muted one and the flags
    // at 0x02.
    ASSERT_TRUE(ask(KVT_CMD_SET_CODEC_MUTE, {3, 0}));
    ASSERT_TRUE(ask(KVT_CMD_SET_CODEC_MIXER, {0x05, 0x04}));
    const std::optional<Bytes> codec = ask(KVT_CMD_GET_CODEC_VOLUME);
    ASSERT_TRUE(codec);
    // From offset 8 come the volume steps of channels 1 to 3, then the mute flags, then the mixer
    // byte.
    EXPECT_EQ(Bytes(codec->begin() + 8, codec->begin() + 13), (Bytes{12, 20, 7, 0x02, 0x04}));

    ASSERT_TRUE(ask(KVT_CMD_FACTORY_RESET_CODEC));
    // A freshly built CodecState supplies the expected values, so the test follows a change of the
    // defaults.
    const kvt_emu::CodecState defaults;
    EXPECT_EQ(state_.codec.hp_step, defaults.hp_step);
    EXPECT_EQ(state_.codec.mute_flags, defaults.mute_flags);
    EXPECT_EQ(state_.codec.mixer, defaults.mixer);

    EXPECT_FALSE(ask(KVT_CMD_SET_CODEC_VOLUME, {9, 1}));  // no such channel
    EXPECT_FALSE(ask(KVT_CMD_SET_CODEC_MUTE, {1}));       // payload too short
}

TEST_F(EmulatorAnswers, OnlyTheCaptureModelAnswersItsCommands) {
    for (uint8_t command : {KVT_CMD_GET_VERSION_INFO, KVT_CMD_GET_CODEC_VOLUME, KVT_CMD_FACTORY_RESET_CODEC}) {
        EXPECT_TRUE(ask(command, {}, true)) << int(command);
        EXPECT_FALSE(ask(command, {}, false)) << int(command);
    }
    // Device information is shared between the models, so a product that is not the capture model
    // answers it too.
    EXPECT_TRUE(ask(KVT_CMD_QUERY_DEV_INFO, Bytes(512, 0), false));
    EXPECT_FALSE(ask(0x99));
    // A frame that fails to decode gets no answer, even though its command is one the product
    // knows.
    Bytes broken = command_frame(KVT_CMD_QUERY_DEV_INFO, Bytes(512, 0));
    broken[0] = 0;
    EXPECT_FALSE(kvt_emu::answer_command(state_, true, decode(broken)));
}

TEST(EmulatorFaults, ShapeTheAnswers) {
    const Bytes answer = {0xF5, 0xA5, 0x6C, 0x5F, 22, 0, 0, 0, 1, 2};
    struct Case {
        kvt_emu::Faults faults;
        Bytes expected;
    };
    // The answer is 10 bytes long, so a length of 6 cuts it and a length of 12 appends two zeros.
    // The wrong magic is the right one with its four bytes reversed. Default faults leave the
    // answer unchanged.
    kvt_emu::Faults magic;
    magic.wrong_magic = true;
    kvt_emu::Faults cut;
    cut.answer_length = 6;
    kvt_emu::Faults padded;
    padded.answer_length = 12;
    const Case cases[] = {
        {{}, answer},
        {magic, {0x5F, 0x6C, 0xA5, 0xF5, 22, 0, 0, 0, 1, 2}},
        {cut, {0xF5, 0xA5, 0x6C, 0x5F, 22, 0}},
        {padded, {0xF5, 0xA5, 0x6C, 0x5F, 22, 0, 0, 0, 1, 2, 0, 0}},
    };
    for (const Case &test : cases) {
        Bytes shaped = answer;
        kvt_emu::apply_answer_faults(test.faults, shaped);
        EXPECT_EQ(shaped, test.expected);
    }
}

// String descriptors carry UTF-16LE as a real device sends them, so libusb's ASCII reading
// turns each non-ASCII character (not each UTF-8 byte) into one '?'.
TEST(EmulatorStrings, DescriptorsAreUtf16) {
    // bLength is a single byte that counts itself, the type byte and two bytes per unit. 126 units
    // give 254, while 127 would give 256 and overflow it. 125 letters plus a surrogate pair make
    // 127 units, so the pair is dropped whole and 125 remain.
    const std::string a125(125, 'a');
    Bytes a125_units;
    for (int i = 0; i < 125; ++i) a125_units.insert(a125_units.end(), {'a', 0});
    Bytes a126_units = a125_units;
    a126_units.insert(a126_units.end(), {'a', 0});
    struct Case {
        const char *what;
        std::string text;
        Bytes units;  // after bLength and the type byte
    };
    // Malformed UTF-8 becomes U+FFFD, stored as FD FF, once per bad byte: the two bytes E2 82 give
    // two replacements. For the pair, U+1F3A5 less 0x10000 is 0xF3A5, which splits into D83C and
    // DFA5.
    const Case cases[] = {
        {"ascii", "AB", {'A', 0, 'B', 0}},
        {"empty", "", {}},
        {"two-byte character", "\xC3\xA9", {0xE9, 0x00}},
        {"three-byte character", "\xE2\x82\xAC", {0xAC, 0x20}},
        {"four-byte character as a surrogate pair", "\xF0\x9F\x8E\xA5", {0x3C, 0xD8, 0xA5, 0xDF}},
        {"stray continuation byte", "\x80Z", {0xFD, 0xFF, 'Z', 0}},
        {"truncated sequence", "\xE2\x82", {0xFD, 0xFF, 0xFD, 0xFF}},
        {"overlong form", "\xC0\xAF", {0xFD, 0xFF, 0xFD, 0xFF}},
        {"cut to 126 units", std::string(130, 'a'), a126_units},
        {"a pair that would not fit whole", a125 + "\xF0\x9F\x8E\xA5", a125_units},
    };
    for (const Case &c : cases) {
        const Bytes got = kvt_emu::string_descriptor(c.text);
        // Stops the test before the two header bytes are read from a shorter vector.
        ASSERT_GE(got.size(), 2u) << c.what;
        EXPECT_EQ(got[0], 2 + c.units.size()) << c.what;
        EXPECT_EQ(got[1], 3) << c.what;
        EXPECT_EQ(Bytes(got.begin() + 2, got.end()), c.units) << c.what;
    }
}

// What sysfs shows (and hidapi reads) is the descriptor's text again, with its cut and its
// replacement characters.
TEST(EmulatorStrings, SysfsShowsTheDescriptorsText) {
    struct Case {
        std::string text;
        std::string shown;
    };
    // A stray byte comes back as EF BF BD, the UTF-8 form of U+FFFD. The cuts match the
    // descriptor's: 130 letters show as 126, and a pair after 125 letters disappears.
    const Case cases[] = {
        {"TP7704", "TP7704"},
        {"Cam\xC3\xA9ra \xE2\x82\xAC \xF0\x9F\x8E\xA5", "Cam\xC3\xA9ra \xE2\x82\xAC \xF0\x9F\x8E\xA5"},
        {"\x80Z", "\xEF\xBF\xBDZ"},
        {std::string(130, 'a'), std::string(126, 'a')},
        {std::string(125, 'a') + "\xF0\x9F\x8E\xA5", std::string(125, 'a')},
    };
    for (const Case &c : cases) EXPECT_EQ(kvt_emu::descriptor_text(c.text), c.shown) << c.text;
}

}  // namespace
