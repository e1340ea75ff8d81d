// Command frames byte for byte (with the frame tag fixed through the internal hook) and the two
// response parsers.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kvt_comm.h"
#include "support/reference_version_texts.h"
#include "usb/frame_tag.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes &part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

Bytes zeros(size_t count) { return Bytes(count, 0); }

// The fixed header bytes up to the command number: sync, length, 81 01 03 and nine zeros.
Bytes header(uint8_t length_lo, uint8_t length_hi) {
    return concat({{0xA5, 0x6C, length_lo, length_hi, 0x81, 0x01, 0x03}, zeros(9)});
}

Bytes frame_of(size_t length, const uint8_t *frame) { return Bytes(frame, frame + length); }

using Packer = kvt_status (*)(uint8_t *frame, uint32_t *frame_len);

kvt_status pack_version_query(uint8_t *frame, uint32_t *frame_len) {
    return kvt_usb_pack_cmd_packet(KVT_CMD_GET_VERSION_INFO, nullptr, 0, frame, frame_len);
}

TEST(CommandFrame, FixedFramesWithTagZero) {
    struct Case {
        const char *what;
        Packer pack;
        Bytes expected;
    };
    const Case cases[] = {
        {"device information query", kvt_usb_pack_query_dev_info,
         concat({header(0x18, 0x02), {0x14, 0, 0, 0, 0}, zeros(512), {0xC4, 0x01, 0xAE}, zeros(40)})},
        // The same as the query but for the command byte, which adds 6 to the sum.
        {"device name query", kvt_usb_pack_get_device_name,
         concat({header(0x18, 0x02), {0x1A, 0, 0, 0, 0}, zeros(512), {0xCA, 0x01, 0xAE}, zeros(40)})},
        {"version query without payload", pack_version_query,
         concat({header(0x18, 0x00), {0x16, 0, 0, 0, 0}, {0xC4, 0x01, 0xAE}, zeros(552)})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.expected.size(), 576U);
        std::array<uint8_t, KVT_FRAME_SIZE> frame;
        frame.fill(0xCC);
        uint32_t length = 0;
        kvt::fix_next_frame_tag_for_test(0);
        ASSERT_EQ(c.pack(frame.data(), &length), KVT_OK);
        EXPECT_EQ(length, 576U);
        EXPECT_EQ(frame_of(576, frame.data()), c.expected);
    }
}

TEST(CommandFrame, TagIsStoredLeastSignificantByteFirstAndCountsInChecksum) {
    std::array<uint8_t, KVT_FRAME_SIZE> frame{};
    uint32_t length = 0;
    kvt::fix_next_frame_tag_for_test(300);
    ASSERT_EQ(kvt_usb_pack_query_dev_info(frame.data(), &length), KVT_OK);
    EXPECT_EQ(frame_of(4, frame.data() + 17), (Bytes{0x2C, 0x01, 0x00, 0x00}));
    EXPECT_EQ(frame_of(3, frame.data() + 533), (Bytes{0xF1, 0x01, 0xAE}));
}

TEST(CommandFrame, SetDeviceNameCarriesTheNameInA24ByteField) {
    struct Case {
        const char *name;
        Bytes field;
    };
    const std::string thirty = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123";
    const Case cases[] = {
        {"AB", concat({{0x41, 0x42}, zeros(22)})},
        {"", zeros(24)},
        {thirty.c_str(), Bytes(thirty.begin(), thirty.begin() + 24)},
        {"ABCDEFGHIJKLMNOPQRSTUVWX", Bytes(thirty.begin(), thirty.begin() + 24)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::array<uint8_t, KVT_FRAME_SIZE> frame;
        frame.fill(0xCC);
        uint32_t length = 0;
        kvt::fix_next_frame_tag_for_test(0);
        ASSERT_EQ(kvt_usb_pack_set_device_name(c.name, frame.data(), &length), KVT_OK);
        EXPECT_EQ(length, 576U);
        EXPECT_EQ(frame_of(2, frame.data() + 2), (Bytes{0x30, 0x00}));
        EXPECT_EQ(frame[16], KVT_CMD_SET_DEVICE_NAME);
        EXPECT_EQ(frame_of(24, frame.data() + 21), c.field);
        EXPECT_EQ(frame[47], 0xAE);
        EXPECT_EQ(frame_of(576 - 48, frame.data() + 48), zeros(576 - 48));
    }
    // The checksum of the AB frame, as the device expects it.
    std::array<uint8_t, KVT_FRAME_SIZE> frame{};
    uint32_t length = 0;
    kvt::fix_next_frame_tag_for_test(0);
    ASSERT_EQ(kvt_usb_pack_set_device_name("AB", frame.data(), &length), KVT_OK);
    EXPECT_EQ(frame_of(2, frame.data() + 45), (Bytes{0x62, 0x02}));
}

TEST(CommandFrame, LargePayloadsEndAtTheEndByteWithoutFill) {
    struct Case {
        uint16_t payload_len;
        uint32_t frame_len;
    };
    for (const Case c : {Case{552, 576}, Case{553, 577}, Case{1000, 1024}, Case{65511, 65535}}) {
        SCOPED_TRACE(c.payload_len);
        const Bytes payload(c.payload_len, 0x01);
        Bytes frame(c.frame_len + 8, 0xCC);
        uint32_t length = 0;
        kvt::fix_next_frame_tag_for_test(0);
        ASSERT_EQ(kvt_usb_pack_cmd_packet(0x42, payload.data(), c.payload_len, frame.data(), &length), KVT_OK);
        EXPECT_EQ(length, c.frame_len);
        const uint32_t field = frame[2] | (frame[3] << 8);
        EXPECT_EQ(field, c.payload_len + 24U);
        const uint32_t sum = 0xA5 + 0x6C + (field & 0xFF) + (field >> 8) + 0x81 + 0x01 + 0x03 + 0x42 + c.payload_len;
        EXPECT_EQ(frame[21 + c.payload_len], sum & 0xFF);
        EXPECT_EQ(frame[22 + c.payload_len], (sum >> 8) & 0xFF);
        EXPECT_EQ(frame[23 + c.payload_len], 0xAE);
        // Nothing is written past the frame.
        EXPECT_EQ(frame[c.frame_len], 0xCC);
    }
}

// A null payload with a length once packed a frame or short packet counting bytes never written
// (the short packet then failed its own verify); both packers now refuse it with
// KVT_ERR_INVALID_PARAM (-1) and write nothing. Each packer reports the bytes packed, or -1.
TEST(NullPayloadWithALength, BothPackersRefuseItAndWriteNothing) {
    struct Case {
        const char *what;
        int32_t (*pack)(uint16_t payload_len, uint8_t *out, size_t out_size);
        int32_t empty_len;  // bytes packed for a null payload without a length
    };
    const Case cases[] = {
        {"command frame",
         [](uint16_t payload_len, uint8_t *out, size_t) {
             uint32_t length = 7;
             const kvt_status status = kvt_usb_pack_cmd_packet(0x10, nullptr, payload_len, out, &length);
             if (status == KVT_OK) return static_cast<int32_t>(length);
             return length == 7 ? status : -100;  // a refusal leaves the length alone too
         },
         KVT_FRAME_SIZE},
        {"short packet",
         [](uint16_t payload_len, uint8_t *out, size_t out_size) {
             return kvt_usb_pack_packet(0x10, nullptr, payload_len, out, out_size);
         },
         6},
    };
    for (const Case &c : cases) {
        for (const uint16_t payload_len : {1, 3, 552}) {
            SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(payload_len) + " bytes");
            Bytes out(KVT_FRAME_SIZE, 0xCC);
            EXPECT_EQ(c.pack(payload_len, out.data(), out.size()), KVT_ERR_INVALID_PARAM);
            EXPECT_EQ(out, Bytes(KVT_FRAME_SIZE, 0xCC));
        }
        SCOPED_TRACE(c.what);
        Bytes out(KVT_FRAME_SIZE, 0xCC);
        EXPECT_EQ(c.pack(0, out.data(), out.size()), c.empty_len);
    }
}

TEST(CommandFrame, PackersRefuseMissingBuffers) {
    std::array<uint8_t, KVT_FRAME_SIZE> frame;
    frame.fill(0xCC);
    uint32_t length = 7;
    EXPECT_EQ(kvt_usb_pack_query_dev_info(nullptr, &length), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_usb_pack_query_dev_info(frame.data(), nullptr), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_usb_pack_get_device_name(nullptr, &length), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_usb_pack_get_device_name(frame.data(), nullptr), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_usb_pack_set_device_name(nullptr, frame.data(), &length), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_usb_pack_set_device_name("A", nullptr, &length), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_usb_pack_set_device_name("A", frame.data(), nullptr), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_usb_pack_cmd_packet(1, nullptr, 0, nullptr, &length), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_usb_pack_cmd_packet(1, nullptr, 0, frame.data(), nullptr), KVT_ERR_INVALID_PARAM);
    // 65512 + 24 bytes do not fit the 16-bit length field.
    std::vector<uint8_t> large(65536 + 24, 0xCC);
    EXPECT_EQ(kvt_usb_pack_cmd_packet(1, nullptr, 65512, large.data(), &length), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_usb_pack_cmd_packet(1, nullptr, 65535, large.data(), &length), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(large, std::vector<uint8_t>(65536 + 24, 0xCC));
    EXPECT_EQ(length, 7U);
    EXPECT_EQ(frame_of(KVT_FRAME_SIZE, frame.data()), Bytes(KVT_FRAME_SIZE, 0xCC));
}

TEST(FrameTagSequence, StaysWithinFifteenBitsAndFollowsItsFormula) {
    // First value from seed 0: state 1013904223 = 0x3C6EF35F, bits 16..30 = 0x3C6E.
    kvt::FrameTagSequence sequence(0);
    EXPECT_EQ(sequence.next(), 0x3C6EU);
    sequence.seed(1'766'000'000U);
    std::array<int, 8> top_bits{};
    for (int i = 0; i < 100000; ++i) {
        const uint32_t tag = sequence.next();
        ASSERT_LE(tag, kvt::frame_tag_max);
        ++top_bits[tag >> 12];
    }
    // Every eighth of the range is reached.
    for (const int count : top_bits) EXPECT_GT(count, 10000);
}

// A response buffer with the magic number and the given data bytes from offset 8.
Bytes response(const Bytes &data, size_t length = KVT_FRAME_SIZE) {
    Bytes out(std::max(length, data.size() + 8), 0);
    out[0] = 0xF5;
    out[1] = 0xA5;
    out[2] = 0x6C;
    out[3] = 0x5F;
    std::copy(data.begin(), data.end(), out.begin() + 8);
    out.resize(length);
    return out;
}

TEST(DevInfoResponse, FormatsTheFiveVersions) {
    const Bytes bytes = response({1, 2, 0xAA, 0xBB, 3, 4, 5, 0, 6, 7, 8, 9, 0, 0, 1, 0, 2, 0, 0, 0});
    kvt_version_info info;
    std::memset(&info, 0xCC, sizeof info);
    ASSERT_EQ(kvt_usb_parse_dev_info_response(bytes.data(), bytes.size(), &info), KVT_OK);
    const char *expected[] = {"V1.2", "V3.4.5", "V6.7.8.9", "V0.0.1", "V2.0"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_STREQ(info.version[i], expected[i]);
        // The rest of each field is zero, not left over.
        const size_t used = std::strlen(expected[i]);
        EXPECT_EQ(Bytes(info.version[i] + used, info.version[i] + 16), zeros(16 - used));
    }
    EXPECT_EQ(info.extra[0], 0xAA);
    EXPECT_EQ(info.extra[1], 0xBB);
    EXPECT_EQ(info.controllable, 1);
}

TEST(DevInfoResponse, OnlyTheLastNonZeroPartDecidesHowManyArePrinted) {
    struct Case {
        Bytes group;
        const char *v2;  // group as version 2
        const char *v5;  // group as version 5
    };
    const Case cases[] = {
        {{2, 1, 3, 0}, "V2.1.3", "V2.1.3"},
        {{2, 1, 0, 4}, "V2.1.0.4", "V2.1.0.4"},
        {{1, 2, 0, 7}, "V1.2.0.7", "V1.2.0.7"},
        {{1, 2, 0, 0}, "V1.2.0", "V1.2"},
        {{0, 0, 0, 0}, "V0.0.0", "V0.0"},
        // 16 characters: the bounded formatter keeps 15.
        {{255, 255, 255, 255}, "V255.255.255.25", "V255.255.255.25"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.v2);
        Bytes data(20, 0);
        std::copy(c.group.begin(), c.group.end(), data.begin() + 4);
        std::copy(c.group.begin(), c.group.end(), data.begin() + 16);
        const Bytes bytes = response(data);
        kvt_version_info info;
        ASSERT_EQ(kvt_usb_parse_dev_info_response(bytes.data(), bytes.size(), &info), KVT_OK);
        EXPECT_STREQ(info.version[1], c.v2);
        EXPECT_STREQ(info.version[4], c.v5);
        EXPECT_EQ(info.version[4][15], '\0');
    }
}

// The texts are written without printf: they must be the bytes printf writes, for part values
// of every width and every choice of how many parts are printed.
TEST(DevInfoResponse, TextsAreTheBytesPrintfWrites) {
    std::mt19937 random(576);
    const uint8_t edges[] = {0, 1, 9, 10, 99, 100, 199, 255};
    for (int i = 0; i < 20000; ++i) {
        Bytes data(20);
        for (uint8_t &byte : data) {
            byte = (random() & 1) ? edges[random() % sizeof edges] : static_cast<uint8_t>(random());
            if (random() % 4 == 0) byte = 0;  // zero parts decide how many are printed
        }
        const Bytes bytes = response(data);
        kvt_version_info info;
        std::memset(&info, 0xCC, sizeof info);
        ASSERT_EQ(kvt_usb_parse_dev_info_response(bytes.data(), bytes.size(), &info), KVT_OK);
        char expected[5][16];
        kvt_reference::version_texts(bytes.data(), expected);
        ASSERT_EQ(std::memcmp(info.version, expected, sizeof expected), 0) << info.version[0] << " " << info.version[4];
    }
}

TEST(DevInfoResponse, ControlLockCountsOnlyInResponsesAbove30Bytes) {
    struct Case {
        size_t length;
        uint8_t lock;
        uint8_t controllable;
    };
    for (const Case c :
         {Case{31, 1, 0}, Case{576, 1, 0}, Case{30, 1, 1}, Case{576, 2, 1}, Case{576, 0, 1}, Case{28, 0, 1}}) {
        SCOPED_TRACE(testing::Message() << c.length << " bytes, lock " << int{c.lock});
        Bytes data(22, 0);
        data[21] = c.lock;  // response byte 29
        const Bytes bytes = response(data, c.length);
        kvt_version_info info;
        ASSERT_EQ(kvt_usb_parse_dev_info_response(bytes.data(), bytes.size(), &info), KVT_OK);
        EXPECT_EQ(info.controllable, c.controllable);
    }
}

TEST(DevInfoResponse, Refusals) {
    Bytes bytes = response({1, 2});
    kvt_version_info info;
    std::memset(&info, 0xCC, sizeof info);
    const kvt_version_info untouched = info;
    EXPECT_EQ(kvt_usb_parse_dev_info_response(nullptr, bytes.size(), &info), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_usb_parse_dev_info_response(bytes.data(), bytes.size(), nullptr), KVT_ERR_INVALID_PARAM);
    // Too short for the version fields: refused before the magic number is looked at.
    EXPECT_EQ(kvt_usb_parse_dev_info_response(bytes.data(), 27, &info), KVT_ERR_BAD_RESPONSE);
    EXPECT_EQ(kvt_usb_parse_dev_info_response(bytes.data(), 0, &info), KVT_ERR_BAD_RESPONSE);
    const Bytes garbage(8, 0x00);
    EXPECT_EQ(kvt_usb_parse_dev_info_response(garbage.data(), garbage.size(), &info), KVT_ERR_BAD_RESPONSE);
    // The magic bytes in the other order.
    bytes[0] = 0x5F;
    bytes[1] = 0x6C;
    bytes[2] = 0xA5;
    bytes[3] = 0xF5;
    EXPECT_EQ(kvt_usb_parse_dev_info_response(bytes.data(), bytes.size(), &info), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(std::memcmp(&info, &untouched, sizeof info), 0);
}

// A name response whose field (offset 8) holds text; the rest of the buffer stays 0.
Bytes name_response(const std::string &text, size_t length = KVT_FRAME_SIZE) {
    return response(Bytes(text.begin(), text.end()), length);
}

TEST(NameResponse, TrimsTrailingSpacesAndNulsAndFitsTheBuffer) {
    struct Case {
        Bytes field;
        int32_t name_size;
        const char *expected;
    };
    const std::string studio = "Studio A" + std::string(16, ' ');
    const Case cases[] = {
        {Bytes(studio.begin(), studio.end()), 64, "Studio A"},
        {Bytes(studio.begin(), studio.end()), 5, "Stud"},
        {{0x41, 0x42, 0x20, 0x20, 0x43}, 4, "AB"},
        {{0x41, 0x42, 0x20, 0x20, 0x43}, 64, "AB  C"},
        {{'X'}, 1, ""},
        // Bytes 8 to 10 all 0: no name, whatever follows.
        {{0, 0, 0, 'Z', 'Z'}, 64, ""},
        // 24 characters with no terminator in the field, and a byte after the field.
        {Bytes(25, 'N'), 64, "NNNNNNNNNNNNNNNNNNNNNNNN"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected);
        const Bytes bytes = response(c.field);
        std::vector<char> name(static_cast<size_t>(c.name_size), 'x');
        ASSERT_EQ(kvt_usb_parse_get_device_name_response(bytes.data(), bytes.size(), name.data(), c.name_size), KVT_OK);
        EXPECT_STREQ(name.data(), c.expected);
        // Everything after the kept text is zero, and the last byte is the terminator.
        EXPECT_EQ(name.back(), '\0');
    }
    // An interior NUL survives the trim; what follows it is still the device's.
    const Bytes inner = response({0x41, 0x00, 0x20, 0x42});
    char name[8];
    ASSERT_EQ(kvt_usb_parse_get_device_name_response(inner.data(), inner.size(), name, sizeof name), KVT_OK);
    EXPECT_EQ(std::string(name, 4), std::string("A\0 B", 4));
}

TEST(NameResponse, CopiesNothingBeyondTheResponse) {
    // A short response in a larger buffer: the bytes after response_len must not be taken.
    Bytes buffer = name_response("Cam", KVT_FRAME_SIZE);
    std::fill(buffer.begin() + 11, buffer.end(), 'Q');
    char name[32];
    ASSERT_EQ(kvt_usb_parse_get_device_name_response(buffer.data(), 11, name, sizeof name), KVT_OK);
    EXPECT_STREQ(name, "Cam");
    ASSERT_EQ(kvt_usb_parse_get_device_name_response(buffer.data(), 13, name, sizeof name), KVT_OK);
    EXPECT_STREQ(name, "CamQQ");
}

TEST(NameResponse, Refusals) {
    Bytes bytes = name_response("Cam");
    char name[8];
    std::memset(name, 'x', sizeof name);
    EXPECT_EQ(kvt_usb_parse_get_device_name_response(nullptr, bytes.size(), name, 8), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_usb_parse_get_device_name_response(bytes.data(), bytes.size(), nullptr, 8), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_usb_parse_get_device_name_response(bytes.data(), bytes.size(), name, 0), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_usb_parse_get_device_name_response(bytes.data(), bytes.size(), name, -3), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_usb_parse_get_device_name_response(bytes.data(), 10, name, 8), KVT_ERR_BAD_RESPONSE);
    bytes[3] = 0x5E;
    EXPECT_EQ(kvt_usb_parse_get_device_name_response(bytes.data(), bytes.size(), name, 8), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(std::string(name, sizeof name), std::string(8, 'x'));
}

}  // namespace
