// config: the configuration data kept in the capture chip's flash.
#include <cstdio>
#include <string>

#include "cli.h"
#include "failure.h"
#include "chip_connection.h"
#include "values.h"

namespace kvtctl {

namespace {

// Reads or replaces the configuration data in the capture chip. run_config checks the action and
// the bytes before connecting, writes if there is something to write, and in both cases ends in
// report_config, which reads the data back from the chip.
constexpr std::size_t config_capacity = KVT_TP7704_CONFIG_DATA_MAX;

void report_config(Context &context, const std::string &serial, kvt_model_handle *chip) {
    uint8_t data[config_capacity] = {};
    uint32_t length = 0;
    uint16_t version = 0;
    check(kvt_tp7704_rtice_get_config_data(chip, data, static_cast<int32_t>(sizeof data), &length, &version),
          "cannot read the configuration data of " + serial);
    // "0x" and four digits for a 16-bit value, such as "0x0001" or "0xFFFF", take 7 bytes with the
    // terminator.
    char version_text[8];
    std::snprintf(version_text, sizeof version_text, "0x%04X", version);
    Node report = Node::object();
    report.add("serial_number", Node::text(serial));
    report.add("version", Node::text(version_text));
    Node &bytes = report.add("data", Node::array());
    for (uint32_t i = 0; i < length; ++i) bytes.push(Node::integer(data[i]));
    context.out.report(report);
}

}  // namespace

void run_config(Context &context) {
    const std::string &serial = context.word(0, "SERIAL");
    const std::string action = context.has_word(1) ? context.line.words[1] : "get";
    std::vector<unsigned char> data;
    if (action == "set") {
        // The action came from words[1], so begin() + 2 is at most end(). An empty list is left to
        // the minimum of 1 byte to refuse.
        data = parse_bytes({context.line.words.begin() + 2, context.line.words.end()}, 1, config_capacity,
                           "'config SERIAL set'");
    } else if (action == "get") {
        context.at_most(2);
    } else {
        usage_error("unknown config action '" + action + "' (expected get or set)");
    }
    ChipConnection chip = connect_capture_chip(serial, "config");
    // Data is non-empty only for "set", so this also tells the two actions apart.
    if (!data.empty()) {
        check(kvt_tp7704_rtice_set_config_data(chip.handle(), data.data(), static_cast<int32_t>(data.size())),
              "cannot write the configuration data of " + serial);
    }
    report_config(context, serial, chip.handle());
}

}  // namespace kvtctl
