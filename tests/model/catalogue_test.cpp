// Model detection from USB product strings and the display-name table.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "kvt_comm.h"

namespace {

// Checks two calls that work in opposite directions: one finds a model key inside a USB product
// string, the other writes the display name of a type into the caller's buffer. Tables pin the
// results of each, and a round trip over types 0 to 10 ties them together, so a display name that
// is detected as another type fails. The calls need no set-up and no device.
TEST(ModelDetection, RecognisesKeysAnywhereCaseInsensitivelyInFixedOrder) {
    struct Case {
        std::string product;
        kvt_model_type type;
    };
    // Key order decides, not position: "TP7704 kx8862" gives 7 although tp7704 comes first.
    // "K\xD8" is a separate literal because the digits after it would otherwise be read as part of
    // the hex escape. In the length cases, 121 dots plus 6 characters fill the 127 exactly, while
    // 122 dots leave only "kx460" in view.
    const Case cases[] = {
        {"4K HDMI USB Capture", 10},
        {"USB 4K HDMI Capture", 0},
        {"KX3401-12G Switcher", 2},
        {"kx3401", 2},
        {"KX340", 0},
        {"Box RIM05 TP7704", 1},  // rim05 is tested first
        {"TP7704 kx8862", 7},
        {"Heron Capture", 9},
        {"Q4K Capture", 9},
        {"xxtp7704xx", 10},
        {"KD2594", 8},
        {"\xC4KX4616", 5},
        {"K\xD8"
         "4616",
         0},  // non-ASCII bytes are not folded or skipped
        {"\xC5kx8850", 6},
        {"", 0},
        // Only the first 127 characters are examined.
        {std::string(121, '.') + "kx4606", 4},
        {std::string(122, '.') + "kx4606", 0},
        {std::string(125, '.') + "tp7704" + std::string(69, '.'), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.product);
        EXPECT_EQ(kvt_model_detect_type(c.product.c_str()), c.type);
    }
    EXPECT_EQ(kvt_model_detect_type(nullptr), 0);
}

TEST(ModelDetection, EveryDisplayNameDetectsAsItsOwnType) {
    // Type 0 belongs in the loop too: "Unknown" must contain no key, so that it is detected as 0
    // again.
    for (kvt_model_type type = 0; type <= 10; ++type) {
        char name[32];
        ASSERT_EQ(kvt_model_get_type_name(type, name, sizeof name), KVT_OK);
        EXPECT_EQ(kvt_model_detect_type(name), type) << name;
    }
}

TEST(ModelTypeName, NamesTheTableAndFallsBackToUnknown) {
    struct Case {
        kvt_model_type type;
        const char *name;
    };
    const Case cases[] = {
        {0, "Unknown"},    {1, "RIM05"},    {2, "KX3401-12G"}, {3, "KX3510-12G"},      {4, "KX4606-12G"},
        {5, "KX4616"},     {6, "KX8850"},   {7, "KX8862"},     {8, "KD2594-4K"},       {9, "Heron-Q4K"},
        {10, "TP7704-4K"}, {11, "Unknown"}, {-1, "Unknown"},   {INT32_MIN, "Unknown"},
    };
    for (const Case &c : cases) {
        char name[32];
        ASSERT_EQ(kvt_model_get_type_name(c.type, name, sizeof name), KVT_OK);
        EXPECT_STREQ(name, c.name) << c.type;
    }
}

TEST(ModelTypeName, CutsToTheBufferAndRefusesNone) {
    char name[8];
    std::memset(name, 'x', sizeof name);
    ASSERT_EQ(kvt_model_get_type_name(1, name, 4), KVT_OK);
    // The size includes the terminator, so 4 leaves room for "RIM" and a zero byte. The fifth byte
    // is still 'x', which shows that nothing was written past the given size.
    EXPECT_EQ(std::string(name, 5), std::string("RIM\0x", 5));
    ASSERT_EQ(kvt_model_get_type_name(1, name, 1), KVT_OK);
    EXPECT_EQ(name[0], '\0');
    // Shorter names zero the rest of the buffer.
    std::memset(name, 'x', sizeof name);
    ASSERT_EQ(kvt_model_get_type_name(1, name, sizeof name), KVT_OK);
    EXPECT_EQ(std::string(name, sizeof name), std::string("RIM05\0\0\0", 8));

    std::memset(name, 'x', sizeof name);
    EXPECT_EQ(kvt_model_get_type_name(1, nullptr, 8), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_model_get_type_name(1, name, 0), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_model_get_type_name(1, name, -1), KVT_ERR_INVALID_PARAM);
    // The refused calls must leave the buffer as it was.
    EXPECT_EQ(name[0], 'x');
}

}  // namespace
