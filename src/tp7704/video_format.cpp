// Video values of the capture model as display text: the input timing, EDID modes, colour ranges,
// the configuration record and four-part version numbers.
#include <array>
#include <cstdint>
#include <cstring>

#include "core/diag.h"
#include "kvt_comm.h"
#include "tp7704/name_table.h"
#include "usb/version_text.h"

namespace kvt {
namespace {

// Each name table is indexed by the raw value, so the position of an entry is its meaning: a name
// inserted in the middle would relabel every value after it.
constexpr std::array<const char *, 5> color_format_names = {"RGB", "YUV422", "YUV444", "YUV420", "YUV400"};
// 6-bit depth was added after the others, so it has the last index.
constexpr std::array<const char *, 5> bit_depth_names = {"8bit", "10bit", "12bit", "16bit", "6bit"};
constexpr std::array<const char *, 4> timing_range_names = {"Default", "Limit", "Full", "Unknown"};
constexpr std::array<const char *, 4> port_names = {"DVI", "HDMI14/20", "HDMI21", "DRPX"};
constexpr std::array<const char *, 4> hdcp_names = {"None", "HDCP1.x", "HDCP2.x", "HDCP_OFF"};
constexpr std::array<const char *, 4> vrr_names = {"None", "HDMI Forum VRR", "Freesync", "Adaptive Sync"};

constexpr std::array<const char *, 5> chip_edid_mode_names = {"Default", "Follow TX", "Follow USB", "Undefined",
                                                              "Mixed"};
constexpr std::array ui_edid_mode_names = {"Auto", "Bypass", "Pre-saved"};
static_assert(ui_edid_mode_names.size() == KVT_TP7704_EDID_UI_MODE_COUNT);
// Chip mode of each user mode; every other user mode means "Mixed" (Auto).
constexpr std::array<std::int32_t, KVT_TP7704_EDID_UI_MODE_COUNT> chip_mode_of_ui_mode = {4, 1, 0};
// Used for user modes outside the table, such as -1 or 3; it equals the chip mode of user mode 0,
// so both fallbacks describe the same setting.
constexpr std::int32_t fallback_chip_mode = 4;
constexpr std::int32_t fallback_ui_mode = 0;

// The chip names a colour range number differently when it is written and when it is read.
constexpr std::array range_set_names = {"AUTO", "LIMIT", "FULL", "EXPAND", "SHRINK"};
static_assert(range_set_names.size() == KVT_TP7704_COLOR_RANGE_SET_COUNT);
// This table has no "AUTO", so it sits one place lower than the names for writing: 1 is "LIMIT"
// when set but "FULL" when read back. A value read must not be passed to the set table.
constexpr std::array<const char *, 4> range_get_names = {"LIMIT", "FULL", "EXPAND", "SHRINK"};
constexpr std::array<const char *, 3> config_range_names = {"Bypass", "Limited", "Full"};

constexpr std::size_t config_record_size = 2;

const char *tp7704_hdr_type_name(std::uint8_t hdr) {
    // The codes are sparse (0x01 is followed by 0x11), so they are matched one by one instead of
    // indexing a table.
    switch (hdr) {
        case 0x00: return "SDR";
        case 0x01: return "HDR10";
        case 0x11: return "HLG";
        case 0x20: return "HDR10+";
        case 0x30: return "Dolby Vision";
        case 0x31: return "Dolby Vision LL";
        case 0x32: return "Dolby Vision Std";
        default: return "Unknown HDR";
    }
}

const char *tp7704_port_type_name(std::uint8_t port) { return name_at(port_names, port); }
const char *tp7704_hdcp_name(std::uint8_t hdcp) { return name_at(hdcp_names, hdcp); }
const char *tp7704_vrr_name(std::uint8_t vrr) { return name_at(vrr_names, vrr); }

}  // namespace

}  // namespace kvt

extern "C" {

kvt_status kvt_tp7704_format_timing(const kvt_tp7704_timing_info *timing, kvt_tp7704_timing_text *text) {
    if (timing == nullptr || text == nullptr) return KVT_ERR_INVALID_PARAM;
    // Clearing first leaves no text of an earlier call behind in the caller's record.
    std::memset(text, 0, sizeof *text);

    kvt::format_bounded(text->resolution, sizeof text->resolution, "%ux%u", unsigned{timing->h_active},
                        unsigned{timing->v_active});
    // A single character, not a terminated string, which is why the summary prints it with %c.
    text->scan = timing->interlaced != 0 ? 'i' : 'p';
    // The refresh rate is held in hundredths: 5994 leaves a remainder of 94 and is printed with
    // two decimals as 59.94, while 6000 divides evenly and is printed as 60.
    if (timing->refresh % 100 != 0) {
        kvt::format_bounded_decimal(text->refresh, sizeof text->refresh, timing->refresh / 100.0, 2, "");
    } else {
        kvt::format_bounded(text->refresh, sizeof text->refresh, "%d", timing->refresh / 100);
    }
    const char *format = kvt::name_at(kvt::color_format_names, timing->color_format);
    const char *depth = kvt::name_at(kvt::bit_depth_names, timing->bit_depth);
    const char *range = kvt_tp7704_timing_color_range_name(timing->color_range);
    kvt_strncpy(text->color_format, format, sizeof text->color_format);
    kvt_strncpy(text->bit_depth, depth, sizeof text->bit_depth);
    kvt_strncpy(text->color_range, range, sizeof text->color_range);
    kvt_strncpy(text->hdr, kvt::tp7704_hdr_type_name(timing->hdr_type), sizeof text->hdr);
    kvt_strncpy(text->port, kvt::tp7704_port_type_name(timing->port_type), sizeof text->port);
    kvt_strncpy(text->hdcp, kvt::tp7704_hdcp_name(timing->hdcp), sizeof text->hdcp);
    kvt_strncpy(text->vrr, kvt::tp7704_vrr_name(timing->vrr_type), sizeof text->vrr);

    // Built last because it reads the fields filled above, so a name cut to fit its field is cut
    // here as well. A progressive 1920 by 1080 input with refresh 6000, colour format 0, bit depth
    // 0 and range 2 gives "1920x1080p60 RGB 8bit Full". The HDR, port, HDCP and VRR texts stay out
    // of it.
    kvt::format_bounded(text->summary, sizeof text->summary, "%s%c%s %s %s %s", text->resolution, text->scan,
                        text->refresh, text->color_format, text->bit_depth, text->color_range);
    return KVT_OK;
}

const char *kvt_tp7704_timing_color_range_name(uint8_t range) { return kvt::name_at(kvt::timing_range_names, range); }

int32_t kvt_tp7704_edid_mode_ui_to_rtice(int32_t ui_mode) {
    if (ui_mode < 0 || static_cast<size_t>(ui_mode) >= kvt::chip_mode_of_ui_mode.size()) {
        return kvt::fallback_chip_mode;
    }
    return kvt::chip_mode_of_ui_mode[static_cast<size_t>(ui_mode)];
}

// Searches the forward table for its inverse: chip modes 4, 1 and 0 give user modes 0, 1 and 2.
// Chip modes 2 and 3 have no user mode and give 0, so converting them back yields 4, not the
// original value.
int32_t kvt_tp7704_edid_mode_rtice_to_ui(int32_t chip_mode) {
    for (size_t ui = 0; ui < kvt::chip_mode_of_ui_mode.size(); ++ui) {
        if (kvt::chip_mode_of_ui_mode[ui] == chip_mode) return static_cast<int32_t>(ui);
    }
    return kvt::fallback_ui_mode;
}

const char *kvt_tp7704_edid_mode_name(uint32_t chip_mode) { return kvt::name_at(kvt::chip_edid_mode_names, chip_mode); }

const char *kvt_tp7704_edid_mode_ui_name(int32_t ui_mode) {
    // Negative values are answered before the cast, which would turn them into large unsigned
    // indexes.
    return ui_mode < 0 ? kvt::unknown_name : kvt::name_at(kvt::ui_edid_mode_names, static_cast<uint32_t>(ui_mode));
}

const char *kvt_tp7704_color_range_set_name(uint8_t range) { return kvt::name_at(kvt::range_set_names, range); }
const char *kvt_tp7704_color_range_get_name(uint8_t range) { return kvt::name_at(kvt::range_get_names, range); }
const char *kvt_tp7704_config_cr_name(uint8_t range) { return kvt::name_at(kvt::config_range_names, range); }

kvt_status kvt_tp7704_parse_config_data(const uint8_t *data, int32_t length, kvt_tp7704_config_record *config) {
    // The size is cast to signed so that a negative length fails the test; compared as size_t it
    // would become huge and pass. Bytes after the second are accepted and ignored.
    if (data == nullptr || length < static_cast<int32_t>(kvt::config_record_size) || config == nullptr) {
        return KVT_ERR_INVALID_PARAM;
    }
    config->byte0 = data[0];
    config->byte1 = data[1];
    return KVT_OK;
}

// The length is output only: its incoming value is not read, so the caller must provide room for
// two bytes.
kvt_status kvt_tp7704_build_config_data(const kvt_tp7704_config_record *config, uint8_t *data, int32_t *length) {
    if (config == nullptr || data == nullptr || length == nullptr) return KVT_ERR_INVALID_PARAM;
    data[0] = config->byte0;
    data[1] = config->byte1;
    *length = static_cast<int32_t>(kvt::config_record_size);
    return KVT_OK;
}

int32_t kvt_tp7704_format_version(const kvt_tp7704_version_record *version, char *buf, int32_t size) {
    // On these failures buf is left untouched, without even a terminator. The size must be
    // positive before the cast to size_t below, as a negative one would become an enormous bound.
    if (version == nullptr || buf == nullptr || size <= 0) return 0;
    const uint8_t *parts = version->part;
    return static_cast<int32_t>(
        kvt::write_version_text(buf, static_cast<size_t>(size), parts, kvt::version_parts_shown(parts)));
}

}  // extern "C"
