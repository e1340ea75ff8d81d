// The capture model's codec and firmware commands, exchanged as command frames through a model
// handle: codec state, volume, mute, mixer, codec reset and the firmware version query.
#include <cmath>
#include <cstring>

#include "core/diag.h"
#include "kvt_comm.h"
#include "usb/response_layout.h"

namespace {

// The codec state's bytes in the response data, in this order.
enum CodecStateByte : std::size_t {
    headphone_step_byte,
    line_step_byte,
    mic_gain_byte,
    mutes_byte,
    mixer_byte,
    // Comes last, so its value is the number of state bytes, 5. A new byte goes above it, which
    // also raises the minimum length below.
    codec_state_bytes
};
// A response must reach through the mixer byte before any state byte is read from it.
constexpr int32_t codec_state_min_length = kvt::response_data_offset + codec_state_bytes;
constexpr uint8_t mic_gain_count = KVT_TP7704_MIC_GAIN_COUNT;

// The length goes in as the room in bytes and is read back as the response's length. The bytes
// start uninitialised, so they mean something only after a successful exchange and only up to that
// length.
struct Response {
    uint8_t bytes[KVT_FRAME_SIZE];
    int32_t length;
};

// Every command here goes through this one exchange. It does not test the handle, so each caller
// does that first.
kvt_status exchange(kvt_model_handle *handle, uint8_t command, const uint8_t *payload, uint16_t payload_len,
                    Response &resp) {
    resp.length = KVT_FRAME_SIZE;
    return kvt_model_send_usb_cmd(handle, command, payload, payload_len, resp.bytes, &resp.length,
                                  KVT_CODEC_TIMEOUT_MS);
}

// The set commands carry two bytes and leave their response unread.
kvt_status send_pair(kvt_model_handle *handle, uint8_t command, uint8_t first, uint8_t second) {
    // This is the only handle test for the volume, mute and mixer setters, which pass theirs on
    // untested.
    if (handle == nullptr) return KVT_ERR_INVALID_PARAM;
    const uint8_t data[2] = {first, second};
    Response resp;
    return exchange(handle, command, data, sizeof data, resp);
}

// Level 0 is 0 dB and each level is worth 1.5 dB: step 0 gives level 8 (+12 dB), step 10 gives
// level -2 (-3 dB).
int32_t level_of_step(uint8_t step) { return 8 - static_cast<int32_t>(step); }

// A level that is not a number would convert to step 0, the loudest: it is refused instead.
kvt_status set_volume_db(kvt_model_handle *handle, uint8_t channel, float db) {
    if (std::isnan(db)) return KVT_ERR_INVALID_PARAM;
    // The conversion rounds to the nearest step and saturates: -3 dB gives 10.5, cut to step 10,
    // while +20 dB ends at step 0, which is +12 dB.
    return kvt_tp7704_set_codec_volume(handle, channel, kvt_tp7704_codec_db_to_raw(db));
}

}  // namespace

extern "C" {

// Fills the result only once a long enough response has arrived; on any error the caller's
// structure keeps its old contents.
kvt_status kvt_tp7704_get_codec_volume(kvt_model_handle *handle, kvt_tp7704_codec_volume *volume) {
    if (handle == nullptr || volume == nullptr) return KVT_ERR_INVALID_PARAM;
    Response resp;
    const kvt_status status = exchange(handle, KVT_CMD_GET_CODEC_VOLUME, nullptr, 0, resp);
    if (status != KVT_OK) return status;
    if (resp.length < codec_state_min_length) return KVT_ERR_BAD_RESPONSE;

    const uint8_t *state = resp.bytes + kvt::response_data_offset;
    const uint8_t hp_step = state[headphone_step_byte];
    const uint8_t line_step = state[line_step_byte];
    const uint8_t mutes = state[mutes_byte];
    volume->hp_level = level_of_step(hp_step);
    volume->hp_db = kvt_tp7704_codec_raw_to_db(hp_step);
    // One bit per channel: 0x05 means headphone and microphone muted, line not.
    volume->hp_mute = (mutes & 0x01) != 0 ? 1 : 0;
    volume->line_level = level_of_step(line_step);
    volume->line_db = kvt_tp7704_codec_raw_to_db(line_step);
    volume->line_mute = (mutes & 0x02) != 0 ? 1 : 0;
    volume->mic_gain = state[mic_gain_byte];
    // The microphone byte is an index into the gain labels, not a 1.5 dB step, so no decibel value
    // is derived from it.
    volume->mic_db = 0.0f;
    volume->mic_mute = (mutes & 0x04) != 0 ? 1 : 0;
    volume->mixer = state[mixer_byte];
    return KVT_OK;
}

// The value is a codec step for headphone and line but a gain index for the microphone. Neither
// channel nor value is checked here.
kvt_status kvt_tp7704_set_codec_volume(kvt_model_handle *handle, uint8_t channel, uint8_t value) {
    return send_pair(handle, KVT_CMD_SET_CODEC_VOLUME, channel, value);
}

kvt_status kvt_tp7704_set_codec_mute(kvt_model_handle *handle, uint8_t channel, uint8_t mute) {
    return send_pair(handle, KVT_CMD_SET_CODEC_MUTE, channel, mute);
}

// A set bit in the value turns an input off. For the input at bit 0x04, mask 0x04 with value 0x00
// switches it on and value 0x04 switches it off.
kvt_status kvt_tp7704_set_codec_mixer(kvt_model_handle *handle, uint8_t mask, uint8_t value) {
    return send_pair(handle, KVT_CMD_SET_CODEC_MIXER, mask, value);
}

kvt_status kvt_tp7704_factory_reset_codec(kvt_model_handle *handle) {
    if (handle == nullptr) return KVT_ERR_INVALID_PARAM;
    Response resp;
    return exchange(handle, KVT_CMD_FACTORY_RESET_CODEC, nullptr, 0, resp);
}

kvt_status kvt_tp7704_get_version_info(kvt_model_handle *handle, kvt_version_info *info) {
    if (handle == nullptr || info == nullptr) return KVT_ERR_INVALID_PARAM;
    Response resp;
    const kvt_status status = exchange(handle, KVT_CMD_GET_VERSION_INFO, nullptr, 0, resp);
    if (status != KVT_OK) return status;
    // The parser refuses a response too short for the version fields (KVT_ERR_BAD_RESPONSE).
    return kvt_usb_parse_dev_info_response(resp.bytes, static_cast<size_t>(resp.length), info);
}

kvt_status kvt_tp7704_set_hp_volume_db(kvt_model_handle *handle, float db) {
    return set_volume_db(handle, KVT_CODEC_CHANNEL_HEADPHONE, db);
}

kvt_status kvt_tp7704_set_line_volume_db(kvt_model_handle *handle, float db) {
    return set_volume_db(handle, KVT_CODEC_CHANNEL_LINE, db);
}

kvt_status kvt_tp7704_set_mic_volume(kvt_model_handle *handle, uint8_t gain_index) {
    // Accepts 0 to 7, one index for each gain label.
    if (gain_index >= mic_gain_count) return KVT_ERR_INVALID_PARAM;
    return kvt_tp7704_set_codec_volume(handle, KVT_CODEC_CHANNEL_MIC, gain_index);
}

kvt_status kvt_tp7704_get_codec_parsed(kvt_model_handle *handle, kvt_tp7704_codec_parsed *parsed) {
    if (handle == nullptr || parsed == nullptr) return KVT_ERR_INVALID_PARAM;
    // Cleared before the read, so a failed read leaves zeros here, unlike the raw query, which
    // leaves its output alone.
    std::memset(parsed, 0, sizeof *parsed);
    kvt_tp7704_codec_volume raw;
    const kvt_status status = kvt_tp7704_get_codec_volume(handle, &raw);
    if (status != KVT_OK) return status;

    parsed->hp_level = raw.hp_level;
    parsed->hp_db = raw.hp_db;
    kvt::format_bounded_decimal(parsed->hp_db_text, sizeof parsed->hp_db_text, static_cast<double>(raw.hp_db), 1, "dB");
    parsed->hp_mute = static_cast<uint8_t>(raw.hp_mute);
    parsed->line_level = raw.line_level;
    parsed->line_db = raw.line_db;
    kvt::format_bounded_decimal(parsed->line_db_text, sizeof parsed->line_db_text, static_cast<double>(raw.line_db), 1,
                                "dB");
    parsed->line_mute = static_cast<uint8_t>(raw.line_mute);
    parsed->mic_gain = static_cast<uint8_t>(raw.mic_gain);
    // An index past the label table yields the fallback name, so an unexpected gain byte still
    // gives a text.
    kvt_strncpy(parsed->mic_gain_text, kvt_tp7704_mic_volume_str(parsed->mic_gain), sizeof parsed->mic_gain_text);
    parsed->mic_mute = static_cast<uint8_t>(raw.mic_mute);
    // The flags invert the raw bits: mixer byte 0x1D leaves only bit 1 clear, so only the second
    // input is reported on.
    kvt_tp7704_mixer_parse(raw.mixer, parsed->mixer_on);
    return KVT_OK;
}

}  // extern "C"
