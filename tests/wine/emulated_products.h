// The products the Windows lane's device tests run among: the launcher (a Linux program) attaches
// them to its testbed, and the Windows test programs under Wine expect them. Plain data, so both
// sides compile it.
//
// Serial numbers are ASCII: Wine puts the serial number into the interface path, and the ANSI
// path of a non-ASCII one cannot be opened.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kvt_wine_test {

struct Product {
    std::uint16_t vendor_id;
    std::uint16_t product_id;
    const char *manufacturer;
    const char *product;
    const char *serial;
    int model_type;  // what the model catalogue makes of the product string; 0 = none
};

// 45 euro signs: 135 bytes of UTF-8, more than a record's 127-byte field takes.
#define KVT_WINE_EURO_5 "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC"
#define KVT_WINE_EURO_45                                                                                            \
    KVT_WINE_EURO_5 KVT_WINE_EURO_5 KVT_WINE_EURO_5 KVT_WINE_EURO_5 KVT_WINE_EURO_5 KVT_WINE_EURO_5 KVT_WINE_EURO_5 \
        KVT_WINE_EURO_5 KVT_WINE_EURO_5

inline constexpr Product product_table[] = {
    {0x0483, 0x5750, "KVT Video", "TP7704-4K HDMI USB Capture", "TP7704-000001", 10},
    {0x0483, 0x5750, "KVT Video", "KX3510-12G Switcher", "KX3510-000002", 3},
    {0x1209, 0x0001, "Other Maker", "Keyboard", "KB-000003", 0},
    // Characters of two, three and four bytes in UTF-8; the last is a surrogate pair in UTF-16.
    {0x0483, 0x5750, "KVT Vid\xC3\xA9o", "Cam\xC3\xA9ra \xE2\x82\xAC 4K \xF0\x9F\x8E\xA5", "CAM-000004", 0},
    {0x0483, 0x5740, "KVT Video", "Virtual COM Port", "VCP-000005", 0},
    {0x0483, 0x5750, KVT_WINE_EURO_45, "Heron-Q4K Encoder", "HQ4K-000006", 0},
    {0x0483, 0x5750, "KVT Video", "Heron-Q4K Encoder", "HQ4K-000007", 9},
};

inline constexpr std::size_t product_count = sizeof product_table / sizeof product_table[0];

// The longest start of text that fits in limit bytes without splitting a UTF-8 character.
inline std::string whole_characters(const std::string &text, std::size_t limit) {
    if (text.size() <= limit) return text;
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

// Wine's HID bus names a device by the kernel's HID_NAME, which joins the manufacturer and the
// product string with a space and keeps at most 127 bytes (whole characters in the emulator).
inline std::string wine_product_string(const Product &product) {
    return whole_characters(std::string(product.manufacturer) + " " + product.product, 127);
}

}  // namespace kvt_wine_test
