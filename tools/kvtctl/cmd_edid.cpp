// edid: the EDID tables in the capture chip's flash slots and on its HDMI receiver.
#include <cstring>

#include "cli.h"
#include "failure.h"
#include "files.h"
#include "chip_connection.h"
#include "values.h"

namespace kvtctl {

namespace {

constexpr int slot_count = KVT_TP7704_EDID_SLOT_COUNT;
constexpr std::size_t name_field = KVT_TP7704_EDID_NAME_SIZE;
constexpr std::size_t table_size = KVT_TP7704_EDID_READ_SIZE;  // what a slot or the receiver holds

// An EDID is one to four 128-byte blocks.
void require_edid_size(const std::vector<std::uint8_t> &edid, const std::string &path) {
    const std::size_t size = edid.size();
    if (size == 0 || size % 128 != 0 || size > table_size) {
        usage_error("'" + path + "' has " + std::to_string(size) +
                    " bytes; an EDID file has 128, 256, 384 or 512 bytes");
    }
}

// Byte 126 of the base block counts the extension blocks (VESA E-EDID).
std::size_t edid_length(const std::uint8_t *table) {
    const std::size_t length = (static_cast<std::size_t>(table[126]) + 1) * 128;
    return length > table_size ? table_size : length;
}

void report_slots(Context &context, const std::string &serial, kvt_model_handle *chip) {
    char names[slot_count][name_field];
    std::memset(names, 0, sizeof names);
    check(kvt_tp7704_rtice_get_edid_flash_name_list(chip, &names[0][0]), "cannot read the EDID slot names of " + serial);
    uint8_t default_slot = 0;
    check(kvt_tp7704_rtice_get_edid_flash_default(chip, &default_slot), "cannot read the default EDID slot of " + serial);
    Node report = Node::object();
    report.add("serial_number", Node::text(serial));
    report.add("default_slot", Node::integer(default_slot));
    Node &slots = report.add("slots", Node::array());
    for (int slot = 0; slot < slot_count; ++slot) {
        const std::string name = fixed_text(names[slot], name_field);
        Node &row = slots.push(Node::object());
        row.add("slot", Node::integer(slot));
        row.add("name", name.empty() ? Node::null_value() : Node::text(name));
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

uint8_t parse_slot(const std::string &text, const std::string &what) {
    return static_cast<uint8_t>(parse_integer(text, 0, slot_count - 1, what));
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
    const uint8_t slot = slot_text != nullptr ? parse_slot(*slot_text, "--slot")
                                              : static_cast<uint8_t>(KVT_TP7704_EDID_SLOT_AUTO);
    const std::string *name_option = context.option("name");
    if (name_option != nullptr && name_option->size() >= name_field) {
        usage_error("an EDID slot name has at most " + std::to_string(name_field - 1) + " bytes; '" + *name_option +
                    "' has " + std::to_string(name_option->size()));
    }
    const std::string name = name_option != nullptr ? *name_option : name_from_path(path);
    const std::vector<std::uint8_t> edid = read_input_file(path, table_size);
    require_edid_size(edid, path);
    ChipConnection chip = connect_capture_chip(serial, "edid");
    uint8_t chosen = slot;
    check(kvt_tp7704_rtice_import_edid_flash(chip.handle(), slot, name.empty() ? nullptr : name.c_str(), edid.data(),
                                             static_cast<uint32_t>(edid.size()), &chosen),
          "cannot import '" + path + "' into " + serial);
    Node report = Node::object();
    report.add("serial_number", Node::text(serial));
    report.add("slot", Node::integer(chosen));
    report.add("name", name.empty() ? Node::null_value() : Node::text(name));
    report.add("size", Node::integer(static_cast<long long>(edid.size())));
    context.out.report(report);
}

void edid_export(Context &context, const std::string &serial) {
    const uint8_t slot = parse_slot(context.word(2, "SLOT"), "SLOT");
    const std::string &path = context.word(3, "FILE");
    context.at_most(4);
    ChipConnection chip = connect_capture_chip(serial, "edid");
    std::uint8_t table[table_size] = {};
    uint32_t length = 0;
    check(kvt_tp7704_rtice_export_edid_flash(chip.handle(), slot, table, static_cast<int32_t>(sizeof table), &length),
          "cannot export EDID slot " + std::to_string(slot) + " of " + serial);
    write_output_file(path, table, length);
    report_written(context, serial, path, length);
}

void edid_default(Context &context, const std::string &serial) {
    context.at_most(3);
    const bool setting = context.has_word(2);
    const uint8_t slot = setting ? parse_slot(context.line.words[2], "SLOT") : 0;
    ChipConnection chip = connect_capture_chip(serial, "edid");
    if (setting) {
        check(kvt_tp7704_rtice_set_edid_flash_default(chip.handle(), slot), "cannot set the default EDID slot of " + serial);
    }
    report_slots(context, serial, chip.handle());
}

void edid_rx_get(Context &context, const std::string &serial) {
    const std::string &path = context.word(2, "FILE");
    context.at_most(3);
    ChipConnection chip = connect_capture_chip(serial, "edid");
    std::uint8_t table[table_size] = {};
    check(kvt_tp7704_rtice_get_edid_ddc_rx(chip.handle(), table, static_cast<int32_t>(sizeof table)),
          "cannot read the receiver EDID of " + serial);
    const std::size_t length = edid_length(table);
    write_output_file(path, table, length);
    report_written(context, serial, path, length);
}

void edid_rx_set(Context &context, const std::string &serial) {
    const std::string &path = context.word(2, "FILE");
    context.at_most(3);
    const std::vector<std::uint8_t> edid = read_input_file(path, table_size);
    require_edid_size(edid, path);
    ChipConnection chip = connect_capture_chip(serial, "edid");
    check(kvt_tp7704_rtice_set_edid_ddc_rx(chip.handle(), edid.data(), static_cast<int32_t>(edid.size())),
          "cannot write the receiver EDID of " + serial);
    report_written(context, serial, path, edid.size());
}

struct EdidAction {
    const char *name;
    void (*run)(Context &context, const std::string &serial);
};

const EdidAction edid_actions[] = {
    {"list", edid_list},     {"import", edid_import}, {"export", edid_export},
    {"default", edid_default}, {"rx-get", edid_rx_get}, {"rx-set", edid_rx_set},
};

}  // namespace

void run_edid(Context &context) {
    const std::string &serial = context.word(0, "SERIAL");
    const std::string &action = context.word(1, "an action (list, import, export, default, rx-get or rx-set)");
    if (action != "import" && (context.option("slot") != nullptr || context.option("name") != nullptr)) {
        usage_error("--slot and --name belong to 'edid SERIAL import'");
    }
    for (const EdidAction &entry : edid_actions) {
        if (action == entry.name) {
            entry.run(context, serial);
            return;
        }
    }
    usage_error("unknown edid action '" + action + "' (expected list, import, export, default, rx-get or rx-set)");
}

}  // namespace kvtctl
