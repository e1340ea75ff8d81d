// edid: the EDID tables in the capture chip's flash slots and on its HDMI receiver, and the
// decode of an EDID file.
#include <cstdio>
#include <cstring>

#include "chip_connection.h"
#include "cli.h"
#include "confirm.h"
#include "edid_check.h"
#include "edid_report.h"
#include "failure.h"
#include "library_facts.h"
#include "messages.h"
#include "files.h"
#include "values.h"

namespace kvtctl {

namespace {

constexpr int slot_count = KVT_TP7704_EDID_SLOT_COUNT;
constexpr std::size_t name_field = KVT_TP7704_EDID_NAME_SIZE;
constexpr std::size_t table_size = KVT_TP7704_EDID_READ_SIZE;  // what a slot or the receiver holds
constexpr std::size_t largest_edid = 256 * edid::block_size;   // a base block and 255 extensions
constexpr uint8_t factory_slot = 0;

using SlotNames = std::vector<std::string>;

// An EDID is whole 128-byte blocks that fit a table; the library refuses any other size, --force
// or not.
void require_edid_size(const std::vector<std::uint8_t> &edid, const std::string &path) {
    const std::size_t size = edid.size();
    if (size == 0 || size % edid::block_size != 0 || size > table_size) {
        usage_error("'" + path + "' has " + std::to_string(size) + " bytes; an EDID file has " + edid_sizes_text() +
                    " bytes");
    }
}

std::string joined(const std::vector<std::string> &sentences) {
    std::string text;
    for (const std::string &sentence : sentences) text += (text.empty() ? "" : "; ") + sentence;
    return text;
}

// The header, the checksums and the extension count, checked before anything is written. With
// --force the table is written anyway, and the tool says which checks it overrides.
void require_whole_edid(const Context &context, const std::vector<std::uint8_t> &edid, const std::string &path) {
    const std::vector<std::string> found = edid::problems(edid.data(), edid.size(), table_size);
    if (found.empty()) return;
    if (context.option("force") == nullptr) {
        usage_error("'" + path + "' is not a whole EDID: " + joined(found) +
                    "; nothing was written (--force writes it as it is)");
    }
    say("--force: writing '" + path + "' although " + joined(found));
}

SlotNames read_slot_names(kvt_model_handle *chip, const std::string &serial) {
    char names[slot_count][name_field];
    std::memset(names, 0, sizeof names);
    check(kvt_tp7704_rtice_get_edid_flash_name_list(chip, &names[0][0]),
          "cannot read the EDID slot names of " + serial);
    SlotNames result;
    for (int slot = 0; slot < slot_count; ++slot) result.push_back(fixed_text(names[slot], name_field));
    return result;
}

std::vector<std::uint8_t> read_slot(kvt_model_handle *chip, const std::string &serial, uint8_t slot) {
    std::vector<std::uint8_t> table(table_size);
    uint32_t length = 0;
    check(kvt_tp7704_rtice_export_edid_flash(chip, slot, table.data(), static_cast<int32_t>(table.size()), &length),
          "cannot export EDID slot " + std::to_string(slot) + " of " + serial);
    table.resize(length);
    return table;
}

std::vector<std::uint8_t> read_receiver(kvt_model_handle *chip, const std::string &serial) {
    std::vector<std::uint8_t> table(table_size);
    check(kvt_tp7704_rtice_get_edid_ddc_rx(chip, table.data(), static_cast<int32_t>(table.size())),
          "cannot read the receiver EDID of " + serial);
    table.resize(edid::length_in_table(table.data(), table.size()));
    return table;
}

Node text_or_null(const std::string &text) { return text.empty() ? Node::null_value() : Node::text(text); }

void report_slots(Context &context, const std::string &serial, kvt_model_handle *chip) {
    const SlotNames names = read_slot_names(chip, serial);
    uint8_t default_slot = 0;
    check(kvt_tp7704_rtice_get_edid_flash_default(chip, &default_slot),
          "cannot read the default EDID slot of " + serial);
    Node report = Node::object();
    report.add("serial_number", Node::text(serial));
    report.add("default_slot", Node::integer(default_slot));
    Node &slots = report.add("slots", Node::array());
    for (int slot = 0; slot < slot_count; ++slot) {
        const std::vector<std::uint8_t> table = read_slot(chip, serial, static_cast<uint8_t>(slot));
        const EdidSummary summary = summarise_edid(table.data(), table.size());
        Node &row = slots.push(Node::object());
        row.add("slot", Node::integer(slot));
        row.add("name", text_or_null(names[static_cast<std::size_t>(slot)]));
        row.add("monitor", text_or_null(summary.monitor_name));
        row.add("preferred_mode", text_or_null(summary.preferred_mode));
        row.add("default", Node::boolean(slot == default_slot));
    }
    context.out.report(report);
}

void report_written(Context &context, const std::string &serial, const std::string &path, std::size_t size) {
    Node report = Node::object();
    report.add("serial_number", Node::text(serial));
    report.add("file", Node::text(path));
    report.add("size", Node::integer(static_cast<long long>(size)));
    context.out.report(report);
}

// The name an import gives its slot when --name is not given: the file's name without folder and
// extension, cut to the name field on a UTF-8 character boundary. An unnamed slot counts as free,
// so an import without a name would otherwise be overwritten by the next one.
std::string name_from_path(const std::string &path) {
    const std::size_t folder_end = path.find_last_of("/\\");
    std::string name = folder_end == std::string::npos ? path : path.substr(folder_end + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    if (name.size() >= name_field) {
        std::size_t cut = name_field - 1;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
        name.erase(cut);
    }
    return name;
}

// The slot name an import gives: --name, else the file's name. Never empty, since an unnamed
// slot is what the next automatic import takes.
std::string import_name(const Context &context, const std::string &path) {
    const std::string *given = context.option("name");
    if (given == nullptr) {
        const std::string name = name_from_path(path);
        if (name.empty()) usage_error("cannot name the slot after '" + path + "'; give --name TEXT");
        return name;
    }
    if (given->empty() || given->size() >= name_field) {
        usage_error("an EDID slot name has 1 to " + std::to_string(name_field - 1) + " bytes; '" + *given + "' has " +
                    std::to_string(given->size()) + " (an unnamed slot counts as free and the next import takes it)");
    }
    return *given;
}

uint8_t parse_slot(const std::string &text, const std::string &what) {
    return static_cast<uint8_t>(parse_integer(text, 0, slot_count - 1, what));
}

// The slot an import writes: the one asked for, or the first unnamed one from 1 on, as the
// library chooses it (none: the library refuses the import before writing).
int target_slot(uint8_t asked, const SlotNames &names) {
    if (asked != KVT_TP7704_EDID_SLOT_AUTO) return asked;
    for (int slot = 1; slot < slot_count; ++slot) {
        if (names[static_cast<std::size_t>(slot)].empty()) return slot;
    }
    return -1;
}

// Each action checks its arguments and input file first, and only then reaches the chip.

void edid_list(Context &context, const std::string &serial) {
    context.at_most(2);
    ChipConnection chip = connect_capture_chip(serial, "edid");
    report_slots(context, serial, chip.handle());
}

void edid_import(Context &context, const std::string &serial) {
    const std::string &path = context.word(2, "FILE");
    context.at_most(3);
    const std::string *slot_text = context.option("slot");
    const uint8_t slot =
        slot_text != nullptr ? parse_slot(*slot_text, "--slot") : static_cast<uint8_t>(KVT_TP7704_EDID_SLOT_AUTO);
    const std::string name = import_name(context, path);
    const std::vector<std::uint8_t> edid = read_input_file(path, table_size);
    require_edid_size(edid, path);
    require_whole_edid(context, edid, path);
    if (slot == factory_slot && !context.line.yes &&
        !confirmed("Overwrite the factory EDID in slot 0 of " + serial + " with '" + path + "'?")) {
        throw Failure{exit_failed, "import into slot 0 of " + serial + " cancelled; nothing was changed"};
    }
    ChipConnection chip = connect_capture_chip(serial, "edid");
    const SlotNames before = read_slot_names(chip.handle(), serial);
    uint8_t chosen = slot;
    const kvt_status status = kvt_tp7704_rtice_import_edid_flash(chip.handle(), slot, name.c_str(), edid.data(),
                                                                 static_cast<uint32_t>(edid.size()), &chosen);
    const int target = target_slot(slot, before);
    try {
        check(status, "cannot import '" + path + "' into " + serial);
    } catch (Failure &failure) {
        // The chip SDK fails the table write or the name-list write after it: the slot may then
        // hold part of the new table, still under the name it had.
        if (status == KVT_ERR_CHIP_SDK && target >= 0) {
            const std::string &old_name = before[static_cast<std::size_t>(target)];
            failure.message += "; slot " + std::to_string(target) +
                               " may now hold part of the new table under its old " +
                               (old_name.empty() ? std::string("empty name") : "name '" + old_name + "'") +
                               ": import the file into it again (--slot " + std::to_string(target) +
                               (target == factory_slot ? " --yes" : "") + ") to write it whole and name it";
        }
        throw;
    }
    Node report = Node::object();
    report.add("serial_number", Node::text(serial));
    report.add("slot", Node::integer(chosen));
    report.add("name", Node::text(name));
    report.add("size", Node::integer(static_cast<long long>(edid.size())));
    context.out.report(report);
}

void edid_export(Context &context, const std::string &serial) {
    const uint8_t slot = parse_slot(context.word(2, "SLOT"), "SLOT");
    const std::string &path = context.word(3, "FILE");
    context.at_most(4);
    ChipConnection chip = connect_capture_chip(serial, "edid");
    const std::vector<std::uint8_t> table = read_slot(chip.handle(), serial, slot);
    write_output_file(path, table.data(), table.size());
    report_written(context, serial, path, table.size());
}

void edid_show(Context &context, const std::string &serial) {
    const std::string &source = context.word(2, "SLOT or rx");
    context.at_most(3);
    const bool receiver = source == "rx";
    const uint8_t slot = receiver ? 0 : parse_slot(source, "SLOT (or rx)");
    ChipConnection chip = connect_capture_chip(serial, "edid");
    const std::vector<std::uint8_t> table =
        receiver ? read_receiver(chip.handle(), serial) : read_slot(chip.handle(), serial, slot);
    Node report = Node::object();
    report.add("serial_number", Node::text(serial));
    report.add("source", Node::text(receiver ? "receiver" : "slot " + std::to_string(slot)));
    add_edid_description(report, table, table_size);
    context.out.report(report);
}

void edid_default(Context &context, const std::string &serial) {
    context.at_most(3);
    const bool setting = context.has_word(2);
    const uint8_t slot = setting ? parse_slot(context.line.words[2], "SLOT") : 0;
    ChipConnection chip = connect_capture_chip(serial, "edid");
    if (setting) {
        check(kvt_tp7704_rtice_set_edid_flash_default(chip.handle(), slot),
              "cannot set the default EDID slot of " + serial);
    }
    report_slots(context, serial, chip.handle());
}

void edid_rx_get(Context &context, const std::string &serial) {
    const std::string &path = context.word(2, "FILE");
    context.at_most(3);
    ChipConnection chip = connect_capture_chip(serial, "edid");
    const std::vector<std::uint8_t> table = read_receiver(chip.handle(), serial);
    write_output_file(path, table.data(), table.size());
    report_written(context, serial, path, table.size());
}

void edid_rx_set(Context &context, const std::string &serial) {
    const std::string &path = context.word(2, "FILE");
    context.at_most(3);
    const std::vector<std::uint8_t> edid = read_input_file(path, table_size);
    require_edid_size(edid, path);
    require_whole_edid(context, edid, path);
    ChipConnection chip = connect_capture_chip(serial, "edid");
    check(kvt_tp7704_rtice_set_edid_ddc_rx(chip.handle(), edid.data(), static_cast<int32_t>(edid.size())),
          "cannot write the receiver EDID of " + serial);
    report_written(context, serial, path, edid.size());
}

// "edid decode FILE" needs no product: the file's checks and decoded fields. A file that fails
// a check is decoded as far as it goes and ends with exit status 2, as an import of it would.
void edid_decode(Context &context) {
    const std::string &path = context.word(1, "FILE");
    context.at_most(2);
    const std::vector<std::uint8_t> edid = read_input_file(path, largest_edid);
    Node report = Node::object();
    report.add("file", Node::text(path));
    add_edid_description(report, edid, largest_edid);
    context.out.report(report);
    const std::vector<std::string> found = edid::problems(edid.data(), edid.size(), largest_edid);
    if (!found.empty()) usage_error("'" + path + "' is not a whole EDID: " + joined(found));
}

struct EdidAction {
    const char *name;
    void (*run)(Context &context, const std::string &serial);
    bool takes_slot_and_name;
    bool takes_force;
    bool takes_yes;
};

const EdidAction edid_actions[] = {
    {"list", edid_list, false, false, false},       {"show", edid_show, false, false, false},
    {"import", edid_import, true, true, true},      {"export", edid_export, false, false, false},
    {"default", edid_default, false, false, false}, {"rx-get", edid_rx_get, false, false, false},
    {"rx-set", edid_rx_set, false, true, false},
};

const char *const action_list = "list, show, import, export, default, rx-get, rx-set or decode";

// Options that belong to other actions are refused before anything is read or written.
void require_options_of(const Context &context, const EdidAction &action) {
    const bool slot_or_name = context.option("slot") != nullptr || context.option("name") != nullptr;
    if (slot_or_name && !action.takes_slot_and_name) usage_error("--slot and --name belong to 'edid SERIAL import'");
    if (context.option("force") != nullptr && !action.takes_force) {
        usage_error("--force belongs to 'edid SERIAL import' and 'edid SERIAL rx-set'");
    }
    if (context.line.yes && !action.takes_yes) usage_error("--yes belongs to 'edid SERIAL import'");
}

}  // namespace

void run_edid(Context &context) {
    if (context.has_word(0) && context.line.words[0] == "decode") {
        const EdidAction decode_options = {"decode", nullptr, false, false, false};
        require_options_of(context, decode_options);
        edid_decode(context);
        return;
    }
    const std::string &serial = context.word(0, "SERIAL");
    const std::string &action = context.word(1, (std::string("an action (") + action_list + ")").c_str());
    for (const EdidAction &entry : edid_actions) {
        if (action == entry.name) {
            require_options_of(context, entry);
            entry.run(context, serial);
            return;
        }
    }
    usage_error("unknown edid action '" + action + "' (expected " + action_list + ")");
}

}  // namespace kvtctl
