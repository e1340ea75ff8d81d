// The model catalogue: display names by type number and detection by USB product string.
#include <array>
#include <string_view>

#include "kvt_comm.h"

namespace kvt {
namespace {

constexpr std::array<const char *, 11> display_names = {
    "Unknown", "RIM05",  "KX3401-12G", "KX3510-12G", "KX4606-12G", "KX4616",
    "KX8850",  "KX8862", "KD2594-4K",  "Heron-Q4K",  "TP7704-4K",
};

struct DetectionKey {
    std::string_view key;  // lower case
    kvt_model_type type;
};

// Tested in this order; the first key found wins. "4k hdmi usb" is the generic phrase by which
// the capture model reports itself when its product string lacks the model word.
// clang-format off
constexpr std::array<DetectionKey, 12> detection_keys = {{
    {"rim05", 1},  {"kx3401", 2}, {"kx3510", 3}, {"kx4606", 4}, {"kx4616", 5},      {"kx8850", 6},
    {"kx8862", 7}, {"kd2594", 8}, {"heron", 9},  {"q4k", 9},    {"tp7704", 10},     {"4k hdmi usb", 10},
}};
// clang-format on

// Only this many leading characters of a product string are examined.
constexpr std::size_t examined_chars = 127;

}  // namespace
}  // namespace kvt

extern "C" {

kvt_model_type kvt_model_detect_type(const char *product) {
    if (product == nullptr || product[0] == '\0') return 0;
    char lower[kvt::examined_chars + 1] = {};
    std::size_t length = 0;
    for (; length < kvt::examined_chars && product[length] != '\0'; ++length) {
        const char c = product[length];
        // ASCII letters only: bytes 0x80 and above stay as they are.
        lower[length] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
    }
    const std::string_view text(lower, length);
    for (const kvt::DetectionKey &entry : kvt::detection_keys) {
        if (text.find(entry.key) != std::string_view::npos) return entry.type;
    }
    return 0;
}

kvt_status kvt_model_get_type_name(kvt_model_type type, char *buf, int32_t buf_size) {
    if (buf == nullptr || buf_size <= 0) return KVT_ERR_INVALID_PARAM;
    const bool known = type >= 0 && static_cast<std::size_t>(type) < kvt::display_names.size();
    kvt_strncpy(buf, kvt::display_names[known ? static_cast<std::size_t>(type) : 0], static_cast<size_t>(buf_size));
    return KVT_OK;
}

}  // extern "C"
