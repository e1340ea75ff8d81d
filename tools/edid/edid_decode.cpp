/*
 * Turns EDID bytes into a Decoded by walking their 128-byte blocks. The base block goes first and
 * fills the identification, timings and descriptors; its version and revision must be stored
 * before any standard timing is read, because they decide what one aspect code means. Each later
 * block is sorted by its tag byte: CTA blocks are split into data blocks and detailed timings,
 * others are only noted by index. Header and checksums are not tested here, so a caller that cares
 * runs the checks of edid_check.h first.
 */
#include "edid_decode.h"

#include <cmath>
#include <cstdio>

#include "edid_check.h"

namespace edid {

namespace {

constexpr std::size_t descriptor_size = 18;
// Four 18-byte slots fill bytes 54 to 125, ending right before the extension count at 126.
constexpr std::size_t base_descriptors[] = {54, 72, 90, 108};
constexpr std::uint8_t cta_extension_tag = 0x02;

unsigned little16(const std::uint8_t *at) { return at[0] | (static_cast<unsigned>(at[1]) << 8); }

// A detailed timing descriptor (18 bytes); its pixel clock is not 0.
DetailedTiming detailed_timing(const std::uint8_t *d) {
    DetailedTiming timing;
    // The clock is stored in units of 10 kHz: 14850 means 148500 kHz.
    timing.pixel_clock_khz = little16(d) * 10u;
    // Sizes are 12 bits wide, with the top four bits packed in a shared byte. For d[2] = 0x80 and
    // d[4] = 0x70 the width is 0x780 = 1920, and the low half of d[4] belongs to the blanking.
    const int h_active = d[2] | ((d[4] & 0xF0) << 4);
    timing.h_blank = d[3] | ((d[4] & 0x0F) << 8);
    const int v_active = d[5] | ((d[7] & 0xF0) << 4);
    timing.v_blank = d[6] | ((d[7] & 0x0F) << 8);
    timing.width_mm = d[12] | ((d[14] & 0xF0) << 4);
    timing.height_mm = d[13] | ((d[14] & 0x0F) << 8);
    timing.mode.interlaced = (d[17] & 0x80) != 0;
    timing.mode.width = h_active;
    // The stored line count is that of one field, so 540 becomes a frame height of 1080.
    timing.mode.height = timing.mode.interlaced ? v_active * 2 : v_active;
    // An interlaced field carries half a line more of blanking than its stored count says.
    const double h_total = h_active + timing.h_blank;
    const double v_total = v_active + timing.v_blank + (timing.mode.interlaced ? 0.5 : 0.0);
    // 148500 kHz over 2200 x 1125 gives 60 Hz. Interlaced, 74250 kHz over 2200 x (540 + 22 + 0.5)
    // gives 60 fields per second. A zero total leaves the rate at 0 instead of dividing by it.
    if (h_total > 0 && v_total > 0) timing.mode.refresh_hz = timing.pixel_clock_khz * 1000.0 / (h_total * v_total);
    return timing;
}

// The text of a display descriptor: up to 13 characters, ended by a line feed, padded with
// spaces. Characters that are not printable ASCII become '?'.
std::string descriptor_text(const std::uint8_t *d) {
    std::string text;
    for (std::size_t i = 5; i < descriptor_size && d[i] != 0x0A; ++i) {
        text += d[i] >= 0x20 && d[i] < 0x7F ? static_cast<char>(d[i]) : '?';
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// With d[4] = 0x02 and d[6] = 10 the vertical maximum is 265 while the minimum stays as stored;
// only 0x03 raises both.
RangeLimits range_limits(const std::uint8_t *d) {
    // Byte 4's offset flags add 255 to a maximum (and, with both bits of a pair set, the minimum).
    const auto extra = [&](int max_bit, int min_bit, bool for_min) {
        const bool max_set = (d[4] & max_bit) != 0;
        return (for_min ? max_set && (d[4] & min_bit) != 0 : max_set) ? 255 : 0;
    };
    RangeLimits limits;
    limits.min_vertical_hz = d[5] + extra(0x02, 0x01, true);
    limits.max_vertical_hz = d[6] + extra(0x02, 0x01, false);
    limits.min_horizontal_khz = d[7] + extra(0x08, 0x04, true);
    limits.max_horizontal_khz = d[8] + extra(0x08, 0x04, false);
    limits.max_pixel_clock_mhz = d[9] * 10;
    return limits;
}

// A two-byte standard timing code; false for an unused one (01 01, or a reserved first byte 0).
bool standard_timing(const std::uint8_t *code, int edid_version, int edid_revision, Mode &mode) {
    if ((code[0] == 0x01 && code[1] == 0x01) || code[0] == 0x00) return false;
    // The code D1 C0 gives (209 + 31) * 8 = 1920 wide, then 16:9 for a height of 1080, at 60 Hz.
    mode.width = (code[0] + 31) * 8;
    switch (code[1] >> 6) {
        case 0: {
            // Aspect code 0 meant 1:1 before EDID 1.3 and means 16:10 from then on.
            const bool before_1_3 = edid_version < 1 || (edid_version == 1 && edid_revision < 3);
            mode.height = before_1_3 ? mode.width : mode.width * 10 / 16;
            break;
        }
        case 1: mode.height = mode.width * 3 / 4; break;
        case 2: mode.height = mode.width * 4 / 5; break;
        default: mode.height = mode.width * 9 / 16; break;
    }
    // Six bits on top of 60 can express 60 to 123 Hz.
    mode.refresh_hz = (code[1] & 0x3F) + 60;
    return true;
}

struct EstablishedBit {
    std::size_t offset;
    int bit;
    Mode mode;
};

// A set bit adds its mode in the order of this table, not by size or rate. The 87 Hz entry is
// interlaced, so its rate counts fields.
const EstablishedBit established_bits[] = {
    {35, 7, {720, 400, 70, false}},   {35, 6, {720, 400, 88, false}},  {35, 5, {640, 480, 60, false}},
    {35, 4, {640, 480, 67, false}},   {35, 3, {640, 480, 72, false}},  {35, 2, {640, 480, 75, false}},
    {35, 1, {800, 600, 56, false}},   {35, 0, {800, 600, 60, false}},  {36, 7, {800, 600, 72, false}},
    {36, 6, {800, 600, 75, false}},   {36, 5, {832, 624, 75, false}},  {36, 4, {1024, 768, 87, true}},
    {36, 3, {1024, 768, 60, false}},  {36, 2, {1024, 768, 70, false}}, {36, 1, {1024, 768, 75, false}},
    {36, 0, {1280, 1024, 75, false}}, {37, 7, {1152, 870, 75, false}},
};

// Expects a slot whose first two bytes are 0; d[3] then tells its kind. A repeated name, serial or
// range descriptor replaces the earlier one, while standard timings add up.
void decode_display_descriptor(const std::uint8_t *d, Decoded &out) {
    switch (d[3]) {
        case 0xFC: out.monitor_name = descriptor_text(d); break;
        case 0xFF: out.monitor_serial = descriptor_text(d); break;
        case 0xFD: out.range_limits = range_limits(d); break;
        case 0xFA:
            // Six two-byte codes lie in bytes 5 to 16; the bound keeps byte 17 from being taken as
            // the start of a seventh.
            for (std::size_t i = 5; i + 1 < descriptor_size - 1; i += 2) {
                Mode mode;
                if (standard_timing(d + i, out.version, out.revision, mode)) out.standard_timings.push_back(mode);
            }
            break;
        default: break;
    }
}

void decode_base_block(const std::uint8_t *b, Decoded &out) {
    // The maker id is stored high byte first, unlike the other numbers here, and holds three 5-bit
    // letters with 1 for A: 0x0443 splits into 1, 2, 3 and reads "ABC".
    const unsigned id = (static_cast<unsigned>(b[8]) << 8) | b[9];
    for (int shift = 10; shift >= 0; shift -= 5) {
        const unsigned letter = (id >> shift) & 0x1F;
        out.manufacturer += letter >= 1 && letter <= 26 ? static_cast<char>('A' + letter - 1) : '?';
    }
    out.product_code = static_cast<std::uint16_t>(little16(b + 10));
    out.serial_number = little16(b + 12) | (static_cast<std::uint32_t>(little16(b + 14)) << 16);
    // A week byte of 0xFF becomes the model_year flag and week stays 0.
    out.model_year = b[16] == 0xFF;
    out.week = out.model_year ? 0 : b[16];
    out.year = 1990 + b[17];
    out.version = b[18];
    out.revision = b[19];
    for (const EstablishedBit &entry : established_bits) {
        if ((b[entry.offset] >> entry.bit) & 1) out.established_timings.push_back(entry.mode);
    }
    for (std::size_t i = 38; i < 54; i += 2) {
        Mode mode;
        if (standard_timing(b + i, out.version, out.revision, mode)) out.standard_timings.push_back(mode);
    }
    for (const std::size_t offset : base_descriptors) {
        const std::uint8_t *d = b + offset;
        // These two bytes are the pixel clock of a detailed timing; 0 marks the slot as a display
        // descriptor instead.
        if (little16(d) != 0) {
            out.detailed_timings.push_back(detailed_timing(d));
        } else {
            decode_display_descriptor(d, out);
        }
    }
    // This is the count the EDID states; how many extensions were decoded depends on the size
    // given to decode.
    out.extension_count = b[extension_count_offset];
}

const char *audio_format_name(int code) {
    static const char *const names[] = {"reserved", "LPCM", "AC-3",    "MPEG-1",        "MP3",    "MPEG-2",
                                        "AAC LC",   "DTS",  "ATRAC",   "One Bit Audio", "E-AC-3", "DTS-HD",
                                        "MAT",      "DST",  "WMA Pro", "extended"};
    return names[code & 0x0F];
}

void decode_audio_block(const std::uint8_t *payload, std::size_t length, CtaExtension &out) {
    static const double rates_khz[] = {32, 44.1, 48, 88.2, 96, 176.4, 192};
    // Each format takes three bytes, and a shorter remainder is dropped. A first byte of 0x09 is
    // code 1 (LPCM) with 2 channels; a second byte of 0x07 lists 32, 44.1 and 48 kHz.
    for (std::size_t i = 0; i + 3 <= length; i += 3) {
        AudioFormat format;
        format.code = (payload[i] >> 3) & 0x0F;
        format.name = audio_format_name(format.code);
        format.max_channels = (payload[i] & 0x07) + 1;
        for (int bit = 0; bit < 7; ++bit) {
            if ((payload[i + 1] >> bit) & 1) format.sample_rates_khz.push_back(rates_khz[bit]);
        }
        out.audio_formats.push_back(format);
    }
}

void decode_video_block(const std::uint8_t *payload, std::size_t length, CtaExtension &out) {
    for (std::size_t i = 0; i < length; ++i) {
        const int value = payload[i];
        if (value == 0 || value == 128 || value >= 254) continue;  // reserved codes
        VideoFormat format;
        // 129 to 192 are VICs 1 to 64 marked native; every other value is the VIC itself.
        format.native = value >= 129 && value <= 192;
        // 144 is VIC 16 marked native, while 193 is plain VIC 193. A VIC without a known mode is
        // still listed.
        format.vic = format.native ? value - 128 : value;
        format.mode = cta_video_mode(format.vic);
        out.video_formats.push_back(format);
    }
}

void decode_vendor_block(const std::uint8_t *payload, std::size_t length, CtaExtension &out) {
    if (length < 3) return;
    // The OUI is stored low byte first: 03 0C 00 reads as 0x000C03.
    const unsigned oui =
        payload[0] | (static_cast<unsigned>(payload[1]) << 8) | (static_cast<unsigned>(payload[2]) << 16);
    if (oui == 0x000C03) out.hdmi_vendor_block = true;
    if (oui == 0xC45DD8) out.hdmi_forum_vendor_block = true;
}

CtaExtension decode_cta_block(const std::uint8_t *b, std::size_t index) {
    CtaExtension out;
    out.block = index;
    out.revision = b[1];
    // Byte 2 is where the detailed timings start; the data blocks (revision 3 on) lie before.
    const std::size_t dtd_start = b[2];
    // A start of 4 means no data blocks, and one of 128 or more would lead the walk out of this
    // block.
    if (out.revision >= 3 && dtd_start > 4 && dtd_start < block_size) {
        std::size_t at = 4;
        while (at < dtd_start) {
            // The top three bits are the kind and the low five the payload length: 0x23 is an
            // audio block of 3 bytes.
            const int tag = b[at] >> 5;
            const std::size_t length = b[at] & 0x1F;
            if (at + 1 + length > dtd_start) break;  // a block running past the collection
            const std::uint8_t *payload = b + at + 1;
            if (tag == 1) decode_audio_block(payload, length, out);
            if (tag == 2) decode_video_block(payload, length, out);
            if (tag == 3) decode_vendor_block(payload, length, out);
            at += 1 + length;
        }
    }
    // A start below 4 means no detailed timings. Otherwise the list runs until a zero pixel clock,
    // which is where padding begins, or until no whole descriptor fits.
    if (dtd_start >= 4) {
        // The checksum byte ends the block, so descriptors stop before it.
        for (std::size_t at = dtd_start; at + descriptor_size < block_size && little16(b + at) != 0;
             at += descriptor_size) {
            out.detailed_timings.push_back(detailed_timing(b + at));
        }
    }
    return out;
}

}  // namespace

std::string mode_text(const Mode &mode) {
    char text[64];
    const double rounded = std::round(mode.refresh_hz);
    // Rates that two decimals would show as whole drop the decimals: 60.003 prints as 60Hz, 59.94
    // as 59.94Hz.
    if (std::fabs(mode.refresh_hz - rounded) < 0.005) {
        std::snprintf(text, sizeof text, "%dx%d%s@%.0fHz", mode.width, mode.height, mode.interlaced ? "i" : "",
                      rounded);
    } else {
        std::snprintf(text, sizeof text, "%dx%d%s@%.2fHz", mode.width, mode.height, mode.interlaced ? "i" : "",
                      mode.refresh_hz);
    }
    return text;
}

Decoded decode(const std::uint8_t *data, std::size_t size) {
    Decoded out;
    if (data == nullptr || size < block_size) return out;
    decode_base_block(data, out);
    // Only whole blocks are visited: 300 bytes give block 1, and the 44 after it are ignored.
    for (std::size_t index = 1; (index + 1) * block_size <= size; ++index) {
        const std::uint8_t *block = data + index * block_size;
        if (block[0] == cta_extension_tag) {
            out.cta_extensions.push_back(decode_cta_block(block, index));
        } else {
            out.other_extensions.push_back(index);
        }
    }
    return out;
}

}  // namespace edid
