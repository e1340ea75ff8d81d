/*
 * Turns SETTING=VALUE words into stored actions and later runs them on a device handle.
 * parse_settings splits each word and lets the caller's parser make a function from the pair;
 * apply_settings calls those functions and hands each status to check, with the typed word and the
 * serial in the message.
 */
#include "settings.h"

#include "failure.h"
#include "values.h"

namespace kvtctl {

std::vector<Setting> parse_settings(const Context &context, std::size_t first, const SettingParser &parse) {
    if (!context.has_word(first)) {
        usage_error("'" + context.line.command + " SERIAL set' needs at least one SETTING=VALUE (see 'kvtctl " +
                    context.line.command + " --help')");
    }
    std::vector<Setting> settings;
    for (std::size_t i = first; i < context.line.words.size(); ++i) {
        const std::string &word = context.line.words[i];
        const auto [key, value] = split_setting(word);
        settings.push_back({word, parse(key, value)});
    }
    return settings;
}

void apply_settings(const std::vector<Setting> &settings, kvt_model_handle *handle, const std::string &serial) {
    for (const Setting &setting : settings)
        check(setting.apply(handle), "cannot set " + setting.word + " on " + serial);
}

}  // namespace kvtctl
