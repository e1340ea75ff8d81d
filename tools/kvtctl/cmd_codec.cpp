// codec: the capture model's audio codec over command frames.
#include <cstring>
#include <functional>

#include "cli.h"
#include "failure.h"
#include "library_facts.h"
#include "product.h"
#include "settings.h"
#include "values.h"

namespace kvtctl {

namespace {

// Shows the audio codec's state and changes it when asked. run_codec settles the action and parses
// the settings first, then finds the product, checks its model and opens it. After a reset or the
// settings, codec_report reads the whole state in a single call, so the report reflects the codec
// after the change. Unlike the chip report there are no partial results: if that call fails,
// nothing is printed.
constexpr int mixer_inputs = KVT_TP7704_MIXER_INPUT_COUNT;
constexpr int mic_gain_count = KVT_TP7704_MIC_GAIN_COUNT;

Node codec_report(const OpenProduct &product) {
    kvt_tp7704_codec_parsed state;
    std::memset(&state, 0, sizeof state);
    check(kvt_tp7704_get_codec_parsed(product.handle(), &state), "cannot read the codec state of " + product.serial());
    // Headphone and line have parallel sets of fields, so one lambda lays out both. db_text
    // arrives as a pointer that no longer knows its array's length, which is why the caller passes
    // the sizeof.
    const auto output = [](float db, const char *db_text, std::size_t text_size, int32_t level, uint8_t mute) {
        Node node = Node::object();
        node.add("volume", Node::text(fixed_text(db_text, text_size)));
        node.add("volume_db", Node::real(db, 1));
        node.add("level", Node::integer(level));
        node.add("muted", Node::boolean(mute != 0));
        return node;
    };
    Node report = Node::object();
    report.add("serial_number", Node::text(product.serial()));
    report.add("headphone",
               output(state.hp_db, state.hp_db_text, sizeof state.hp_db_text, state.hp_level, state.hp_mute));
    report.add("line",
               output(state.line_db, state.line_db_text, sizeof state.line_db_text, state.line_level, state.line_mute));
    // The reference points into the report, so what is added to mic lands there directly.
    Node &mic = report.add("microphone", Node::object());
    mic.add("gain", Node::text(fixed_text(state.mic_gain_text, sizeof state.mic_gain_text)));
    mic.add("gain_index", Node::integer(state.mic_gain));
    mic.add("muted", Node::boolean(state.mic_mute != 0));
    Node &mixer = report.add("mixer_inputs_on", Node::array());
    // Positions count from 0, like the number in a "mixer-0" setting.
    for (int i = 0; i < mixer_inputs; ++i) mixer.push(Node::boolean(state.mixer_on[i] != 0));
    return report;
}

// Keys are compared whole, so "headphone-mute" does not fall into the "headphone" branch. As every
// value is checked here, the returned calls only send numbers already parsed.
Apply parse_setting(const std::string &key, const std::string &value) {
    if (key == "headphone" || key == "line") {
        const float db = static_cast<float>(parse_decibels(value, volume_min_db(), volume_max_db(), key + " volume"));
        if (key == "headphone") return [db](kvt_model_handle *h) { return kvt_tp7704_set_hp_volume_db(h, db); };
        return [db](kvt_model_handle *h) { return kvt_tp7704_set_line_volume_db(h, db); };
    }
    if (key == "mic-gain") {
        // The position of the matching label is the gain index sent to the codec.
        const auto gain =
            static_cast<uint8_t>(parse_named(value, mic_gain_count, mic_gain_label, "the microphone gain"));
        return [gain](kvt_model_handle *h) { return kvt_tp7704_set_mic_volume(h, gain); };
    }
    const struct {
        const char *key;
        uint8_t channel;
    } mutes[] = {{"headphone-mute", KVT_CODEC_CHANNEL_HEADPHONE},
                 {"line-mute", KVT_CODEC_CHANNEL_LINE},
                 {"mic-mute", KVT_CODEC_CHANNEL_MIC}};
    for (const auto &mute : mutes) {
        if (key != mute.key) continue;
        const uint8_t on = parse_switch(value, key) ? 1 : 0;
        // Copied so that the lambda owns it: the mutes table is gone once this function returns,
        // long before the call runs.
        const uint8_t channel = mute.channel;
        return [channel, on](kvt_model_handle *h) { return kvt_tp7704_set_codec_mute(h, channel, on); };
    }
    if (key.rfind("mixer-", 0) == 0) {
        // "mixer-" is 6 characters, so "mixer-2" leaves "2", and input 2 is passed on as the bit
        // 1u << 2 = 4. A suffix that is not a number in range is refused by parse_integer.
        const auto input = parse_integer(key.substr(6), 0, mixer_inputs - 1, "the mixer input of '" + key + "'");
        uint8_t mask = 0;
        uint8_t bits = 0;
        kvt_tp7704_mixer_build_single(static_cast<uint8_t>(1u << input), parse_switch(value, key) ? 1 : 0, &mask,
                                      &bits);
        return [mask, bits](kvt_model_handle *h) { return kvt_tp7704_set_codec_mixer(h, mask, bits); };
    }
    usage_error("unknown codec setting '" + key + "' (see 'kvtctl codec --help')");
}

}  // namespace

// "reset" takes no further words, while "set" reads its settings from index 2 on. With SERIAL
// alone the codec is only reported.
void run_codec(Context &context) {
    const std::string &serial = context.word(0, "SERIAL");
    std::vector<Setting> settings;
    bool reset = false;
    if (context.has_word(1)) {
        const std::string &action = context.line.words[1];
        if (action == "reset") {
            context.at_most(2);
            reset = true;
        } else if (action == "set") {
            settings = parse_settings(context, 2, parse_setting);
        } else {
            usage_error("unknown codec action '" + action + "' (expected set or reset)");
        }
    }
    const kvt_model_entry entry = find_product(serial);
    // Refuses a product of another model before it is opened.
    require_capture_model(entry, "codec");
    OpenProduct product(entry);
    // reset and settings exclude each other, so after a reset the list passed to apply_settings is
    // empty.
    if (reset) check(kvt_tp7704_factory_reset_codec(product.handle()), "cannot reset the codec of " + serial);
    apply_settings(settings, product.handle(), serial);
    context.out.report(codec_report(product));
}

}  // namespace kvtctl
