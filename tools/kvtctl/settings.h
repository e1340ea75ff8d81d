// SETTING=VALUE words of the set actions: all are parsed before any is applied, so a mistake in
// any word leaves the device untouched; then they are applied in the order given.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cli.h"
#include "kvt_comm.h"

namespace kvtctl {

using Apply = std::function<kvt_status(kvt_model_handle *)>;

struct Setting {
    std::string word;  // as typed, for the message when the device refuses it
    Apply apply;
};

using SettingParser = std::function<Apply(const std::string &key, const std::string &value)>;

// The words from index first on; at least one is required.
std::vector<Setting> parse_settings(const Context &context, std::size_t first, const SettingParser &parse);

void apply_settings(const std::vector<Setting> &settings, kvt_model_handle *handle, const std::string &serial);

}  // namespace kvtctl
