// What an E-EDID says, field by field: identification, the display descriptors, the timings of
// the base block and the video and audio formats of CTA-861 extension blocks. Every field comes
// from the bytes given and nothing is read past them; fields the bytes do not hold stay empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace edid {

// A video mode as a refresh rate over an active size ("1920x1080@60Hz", "1920x1080i@50Hz").
struct Mode {
    int width = 0;
    int height = 0;           // of the whole frame, both fields of an interlaced mode
    double refresh_hz = 0.0;  // frames per second, or fields per second when interlaced
    bool interlaced = false;
};
std::string mode_text(const Mode &mode);

struct DetailedTiming {
    Mode mode;
    std::uint32_t pixel_clock_khz = 0;
    int h_blank = 0;
    int v_blank = 0;  // of one field when interlaced
    int width_mm = 0;
    int height_mm = 0;
};

struct RangeLimits {
    int min_vertical_hz = 0;
    int max_vertical_hz = 0;
    int min_horizontal_khz = 0;
    int max_horizontal_khz = 0;
    int max_pixel_clock_mhz = 0;  // 0 when not given
};

struct VideoFormat {
    int vic = 0;
    bool native = false;
    std::optional<Mode> mode;  // empty for a VIC this decoder does not know
};

struct AudioFormat {
    int code = 0;  // the audio format code, 1 = LPCM
    std::string name;
    int max_channels = 0;
    std::vector<double> sample_rates_khz;
};

struct CtaExtension {
    std::size_t block = 0;  // its index among the EDID's blocks
    int revision = 0;
    std::vector<VideoFormat> video_formats;
    std::vector<AudioFormat> audio_formats;
    bool hdmi_vendor_block = false;        // HDMI 1.x (IEEE OUI 00-0C-03)
    bool hdmi_forum_vendor_block = false;  // HDMI 2.x (IEEE OUI C4-5D-D8)
    std::vector<DetailedTiming> detailed_timings;
};

struct Decoded {
    std::string manufacturer;  // three letters
    std::uint16_t product_code = 0;
    std::uint32_t serial_number = 0;
    int week = 0;  // 0 when not given; 255 marks year as a model year
    int year = 0;
    bool model_year = false;
    int version = 0;
    int revision = 0;
    std::optional<std::string> monitor_name;
    std::optional<std::string> monitor_serial;
    std::optional<RangeLimits> range_limits;
    std::vector<DetailedTiming> detailed_timings;  // the first is the preferred timing
    std::vector<Mode> established_timings;
    std::vector<Mode> standard_timings;
    int extension_count = 0;  // byte 126
    std::vector<CtaExtension> cta_extensions;
    std::vector<std::size_t> other_extensions;  // blocks of other kinds, by index
};

// Decodes the base block and every extension block within size. Bytes shorter than one block
// give an empty result.
Decoded decode(const std::uint8_t *data, std::size_t size);

// The mode of a CTA-861 video identification code, or empty for a code this decoder does not know.
std::optional<Mode> cta_video_mode(int vic);

}  // namespace edid
