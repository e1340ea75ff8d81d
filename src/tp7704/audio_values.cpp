// Audio values of the capture model: codec volume steps and decibels, microphone gain labels,
// the codec's five-input mixer byte and the chip's mixer source masks.
#include <array>
#include <cstdint>

#include "core/diag.h"
#include "kvt_comm.h"
#include "tp7704/name_table.h"

namespace kvt {
namespace {

constexpr float step0_db = 12.0f;
constexpr float db_per_step = 1.5f;
constexpr int mixer_inputs = KVT_TP7704_MIXER_INPUT_COUNT;
// The parsed codec state holds one flag per input.
static_assert(sizeof(kvt_tp7704_codec_parsed::mixer_on) == mixer_inputs);
constexpr std::uint8_t all_mixer_inputs = (1U << mixer_inputs) - 1U;

constexpr std::array mic_gain_labels = {
    "Bypass", "+20dB", "+24dB", "+30dB", "+35dB", "+40dB", "+44dB", "+50dB",
};
static_assert(mic_gain_labels.size() == KVT_TP7704_MIC_GAIN_COUNT);

struct MixerSource {
    std::uint16_t bit;
    const char *name;
};

// In the order in which names are joined.
constexpr MixerSource mixer_sources[] = {
    {0x0001, "ADC"},
    {0x0002, "I2S IN"},
    {0x0004, "SPDIF"},
    {0x0008, "UAC"},
};
static_assert(std::size(mixer_sources) == KVT_TP7704_MIXER_SOURCE_COUNT);

}  // namespace
}  // namespace kvt

extern "C" {

float kvt_tp7704_codec_raw_to_db(uint8_t step) { return kvt::step0_db - static_cast<float>(step) * kvt::db_per_step; }

uint8_t kvt_tp7704_codec_db_to_raw(float db) {
    const float rounded = (kvt::step0_db - db) / kvt::db_per_step + 0.5f;
    // Saturate before converting: a float outside int's range (or not a number) has no integer.
    // Truncation toward zero maps everything below 1 to step 0.
    if (!(rounded >= 1.0f)) return 0;
    if (rounded >= 255.0f) return 255;
    return static_cast<uint8_t>(rounded);
}

const char *kvt_tp7704_mic_volume_str(uint8_t index) { return kvt::name_at(kvt::mic_gain_labels, index); }

void kvt_tp7704_mixer_parse(uint8_t mixer, uint8_t *flags) {
    if (flags == nullptr) return;
    for (int i = 0; i < kvt::mixer_inputs; ++i) flags[i] = (mixer >> i) & 1U ? 0 : 1;
}

void kvt_tp7704_mixer_build(const uint8_t *flags, uint8_t *mask, uint8_t *value) {
    if (flags == nullptr || mask == nullptr || value == nullptr) return;
    uint8_t off_bits = 0;
    for (int i = 0; i < kvt::mixer_inputs; ++i) {
        if (flags[i] == 0) off_bits = static_cast<uint8_t>(off_bits | (1U << i));
    }
    *mask = kvt::all_mixer_inputs;
    *value = off_bits;
}

void kvt_tp7704_mixer_build_single(uint8_t bit, uint8_t on, uint8_t *mask, uint8_t *value) {
    if (mask == nullptr || value == nullptr) return;
    *mask = bit;
    *value = on != 0 ? 0 : bit;
}

int32_t kvt_tp7704_mixer_src_to_str(uint16_t mask, char *buf, int32_t buf_size) {
    if (buf == nullptr || buf_size <= 0) return 0;
    buf[0] = '\0';
    int32_t length = 0;
    const char *separator = "";
    for (const kvt::MixerSource &source : kvt::mixer_sources) {
        if ((mask & source.bit) == 0) continue;
        // Once the buffer is full the names are only measured, so the result stays the length of
        // the whole text.
        const bool room_left = length < buf_size;
        const int appended =
            kvt::format_bounded(room_left ? buf + length : nullptr,
                                room_left ? static_cast<size_t>(buf_size - length) : 0, "%s%s", separator, source.name);
        if (appended > 0) length += appended;
        separator = ", ";
    }
    return length;
}

int32_t kvt_tp7704_mixer_src_has(uint16_t mask, uint16_t sources) { return (mask & sources) != 0 ? 1 : 0; }

}  // extern "C"
