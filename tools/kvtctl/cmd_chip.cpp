// chip: the capture chip's settings through the chip SDK.
#include <cstring>
#include <functional>

#include "cli.h"
#include "failure.h"
#include "chip_connection.h"
#include "settings.h"
#include "values.h"

namespace kvtctl {

namespace {

// Shows the capture chip's settings and changes them when asked. run_chip parses all the settings
// after "set" before it connects, so a wrong value stops the command while the chip is still
// untouched. parse_setting turns a key and its value into a call that waits for the chip handle.
// Those calls run over one connection, and report_chip then reads the fields back from the chip
// through a FieldReader, so the report shows what the chip answers and not what was asked for.
constexpr int user_edid_modes = KVT_TP7704_EDID_UI_MODE_COUNT;
constexpr int color_ranges = KVT_TP7704_COLOR_RANGE_SET_COUNT;
constexpr int mixer_sources = KVT_TP7704_MIXER_SOURCE_COUNT;

// Gets the word for one source by asking the library to name a mask with just that bit set: bit 3
// becomes 0x0008. parse_setting hands this function to parse_flag_set as the list of accepted
// words.
std::string mixer_source_name(int bit) {
    char name[32] = {};
    kvt_tp7704_mixer_src_to_str(static_cast<uint16_t>(1u << bit), name, static_cast<int32_t>(sizeof name));
    return name;
}

// The library writes the names of all sources in the mask into one buffer, hence the larger size
// than for a single name.
Node mixer_sources_node(const uint16_t &mask) {
    char names[128] = {};
    kvt_tp7704_mixer_src_to_str(mask, names, static_cast<int32_t>(sizeof names));
    Node node = Node::object();
    node.add("mask", Node::integer(mask));
    // "none", the word the setter takes, rather than an empty list.
    node.add("sources", Node::text(mask == 0 ? "none" : names));
    return node;
}

// Reads every field it can; a field that fails is reported as null, and the first failure
// decides the exit status once the report has been printed.
class FieldReader {
public:
    // The reader adds straight into the caller's report and keeps a reference to it, so the report
    // must outlive the reader.
    explicit FieldReader(Node &report) : report_(report) {}

    // The key is added whether or not the read worked, so a failure never removes a key from the
    // report. Whatever the reader had put into value is dropped on failure. If "uvc_name" and
    // "edid_mode" both fail, both are null and the exit status comes from "uvc_name", which is
    // read first.
    void read(const std::string &key, const std::function<kvt_status(Node &)> &reader) {
        Node value;
        const kvt_status status = reader(value);
        report_.add(key, status == KVT_OK ? std::move(value) : Node::null_value());
        if (status != KVT_OK && first_failure_ == KVT_OK) {
            first_failure_ = status;
            failed_key_ = key;
        }
    }

    void read_text(const std::string &key, kvt_status (*reader)(kvt_model_handle *, char *, int32_t),
                   kvt_model_handle *handle) {
        // Capturing by reference works because read calls the reader before it returns and does
        // not keep it.
        read(key, [&](Node &value) {
            char text[256] = {};
            const kvt_status status = reader(handle, text, static_cast<int32_t>(sizeof text));
            // Built even when the call failed; read then puts null in its place. The zeroed buffer
            // makes it an empty string if nothing was written.
            value = Node::text(text);
            return status;
        });
    }

    // A value the chip fills in through an out argument, shown as to_node makes it.
    template <typename Value, typename Getter, typename ToNode>
    void read_value(const std::string &key, kvt_model_handle *handle, Getter getter, ToNode to_node) {
        read(key, [&](Node &node) {
            // Value-initialised because to_node runs even after a failed getter and must not see
            // indeterminate bytes. read discards that node.
            Value value{};
            const kvt_status status = getter(handle, &value);
            node = to_node(value);
            return status;
        });
    }

    // Throws a Failure for the first failed field and does nothing more when all were read. Call
    // it last, after the report has been printed.
    void finish(const std::string &serial) const {
        check(first_failure_, "cannot read the " + label_of(failed_key_) + " of " + serial);
    }

private:
    Node &report_;
    // Set together with failed_key_ and only while still KVT_OK, so the status and the key in the
    // message belong to the same field.
    kvt_status first_failure_ = KVT_OK;
    std::string failed_key_;
};

// Callers must spell out the type, as in integer_node<int16_t>: read_value cannot deduce its
// ToNode parameter from the bare template name.
template <typename Number>
Node integer_node(const Number &value) {
    return Node::integer(value);
}

// The chip and the user-facing list number the modes differently, so the chip's value is converted
// before its user-facing name is looked up. parse_setting converts the other way and matches
// against the same names, which makes "name" the word to give to edid-mode.
Node edid_mode_node(const uint32_t &mode) {
    Node node = Node::object();
    node.add("name",
             Node::text(kvt_tp7704_edid_mode_ui_name(kvt_tp7704_edid_mode_rtice_to_ui(static_cast<int32_t>(mode)))));
    node.add("chip_mode", Node::integer(mode));
    node.add("chip_name", Node::text(kvt_tp7704_edid_mode_name(mode)));
    return node;
}

// The chip names a read-back value differently from the same value when set: a range set as
// FULL reads back as 2, "EXPAND". Both names are shown so that a change can be recognised.
Node color_range_node(const uint8_t &range) {
    Node node = Node::object();
    node.add("name", Node::text(kvt_tp7704_color_range_get_name(range)));
    // This name comes from the function that parse_setting matches color-range words against; the
    // one from get_name above does not.
    node.add("set_as", Node::text(kvt_tp7704_color_range_set_name(range)));
    node.add("value", Node::integer(range));
    return node;
}

// The library renders the timing into fixed-size character fields. Each goes to fixed_text with
// its own size, so keep the field and the sizeof in step when adding a line.
Node timing_node(const kvt_tp7704_timing_info &timing) {
    kvt_tp7704_timing_text text;
    std::memset(&text, 0, sizeof text);
    kvt_tp7704_format_timing(&timing, &text);
    Node node = Node::object();
    node.add("summary", Node::text(fixed_text(text.summary, sizeof text.summary)));
    node.add("resolution", Node::text(fixed_text(text.resolution, sizeof text.resolution)));
    // scan is a single character: 'i' means interlaced, and any other value, including the zero
    // left by memset, is shown as progressive.
    node.add("scan", Node::text(text.scan == 'i' ? "interlaced" : "progressive"));
    node.add("refresh_hz", Node::text(fixed_text(text.refresh, sizeof text.refresh)));
    node.add("color_format", Node::text(fixed_text(text.color_format, sizeof text.color_format)));
    node.add("bit_depth", Node::text(fixed_text(text.bit_depth, sizeof text.bit_depth)));
    node.add("color_range", Node::text(fixed_text(text.color_range, sizeof text.color_range)));
    node.add("hdr", Node::text(fixed_text(text.hdr, sizeof text.hdr)));
    node.add("port", Node::text(fixed_text(text.port, sizeof text.port)));
    node.add("hdcp", Node::text(fixed_text(text.hdcp, sizeof text.hdcp)));
    node.add("vrr", Node::text(fixed_text(text.vrr, sizeof text.vrr)));
    return node;
}

// The order of the reads matters for the exit status, since the first one to fail is the one
// reported.
void report_chip(Context &context, const std::string &serial, kvt_model_handle *chip) {
    Node report = Node::object();
    report.add("serial_number", Node::text(serial));
    FieldReader fields(report);
    fields.read_text("customer_version", kvt_tp7704_rtice_get_customer_version, chip);
    fields.read_text("usb_product", kvt_tp7704_rtice_get_usb_iproduct, chip);
    fields.read_text("uvc_name", kvt_tp7704_rtice_get_uvc_name, chip);
    fields.read_text("uac_name", kvt_tp7704_rtice_get_uac_name, chip);
    fields.read_text("uac_out2_name", kvt_tp7704_rtice_get_uac_out2_name, chip);
    fields.read_text("uac_in_name", kvt_tp7704_rtice_get_uac_in_name, chip);
    fields.read_value<kvt_tp7704_timing_info>("input_timing", chip, kvt_tp7704_rtice_get_hdmirx_timing, timing_node);
    fields.read_value<int16_t>("hdmi_gain", chip, kvt_tp7704_rtice_get_hdmidprx_gain, integer_node<int16_t>);
    fields.read_value<int16_t>("uac_gain", chip, kvt_tp7704_rtice_get_uac_gain, integer_node<int16_t>);
    fields.read_value<uint16_t>("i2s_out_mixer", chip, kvt_tp7704_rtice_get_i2sout_mixer_src, mixer_sources_node);
    fields.read_value<uint16_t>("uac_out2_mixer", chip, kvt_tp7704_rtice_get_uacout2_mixer_src, mixer_sources_node);
    fields.read_value<uint32_t>("edid_mode", chip, kvt_tp7704_rtice_get_edid_mode, edid_mode_node);
    // Selector 0: the setter writes the same range to both selectors.
    const auto color_range_of_selector_0 = [](kvt_model_handle *handle, uint8_t *range) {
        return kvt_tp7704_rtice_get_color_range(handle, 0, range);
    };
    fields.read_value<uint8_t>("color_range", chip, color_range_of_selector_0, color_range_node);
    // Must come before finish, which throws if a field failed; the other way round, one unreadable
    // field would cost the user the whole report.
    context.out.report(report);
    fields.finish(serial);
}

// Checks the value now and returns the call to make later. The lambdas capture the parsed number
// by value, so they do not depend on key or value still existing when they run.
Apply parse_setting(const std::string &key, const std::string &value) {
    if (key == "hdmi-gain" || key == "uac-gain") {
        // The range is checked on the wider integer, before the cast to int16_t could change an
        // out-of-range number into a valid one.
        const auto gain = static_cast<int16_t>(parse_integer(value, KVT_TP7704_GAIN_MIN, KVT_TP7704_GAIN_MAX, key));
        if (key == "hdmi-gain")
            return [gain](kvt_model_handle *h) { return kvt_tp7704_rtice_set_hdmidprx_gain(h, gain); };
        return [gain](kvt_model_handle *h) { return kvt_tp7704_rtice_set_uac_gain(h, gain); };
    }
    if (key == "i2s-mixer" || key == "uac-out2-mixer") {
        // Bit positions below mixer_sources are named by mixer_source_name, and 0xFFFF spans the
        // 16 bits of the mask the setters take.
        const auto mask = static_cast<uint16_t>(parse_flag_set(value, mixer_sources, mixer_source_name, 0xFFFF, key));
        if (key == "i2s-mixer")
            return [mask](kvt_model_handle *h) { return kvt_tp7704_rtice_set_i2sout_mixer_src(h, mask); };
        return [mask](kvt_model_handle *h) { return kvt_tp7704_rtice_set_uacout2_mixer_src(h, mask); };
    }
    if (key == "edid-mode") {
        const int user_mode = parse_named(
            value, user_edid_modes, [](int i) { return std::string(kvt_tp7704_edid_mode_ui_name(i)); }, key);
        // parse_named gives a position in the user-facing list. The setter wants the chip's own
        // number, so sending user_mode unconverted could select another mode.
        const auto mode = static_cast<uint32_t>(kvt_tp7704_edid_mode_ui_to_rtice(user_mode));
        return [mode](kvt_model_handle *h) { return kvt_tp7704_rtice_set_edid_mode(h, mode); };
    }
    if (key == "color-range") {
        // Here the position in the name list is itself the value the setter takes, so no
        // conversion follows as it does for edid-mode.
        const auto range = static_cast<uint8_t>(parse_named(
            value, color_ranges,
            [](int i) { return std::string(kvt_tp7704_color_range_set_name(static_cast<uint8_t>(i))); }, key));
        return [range](kvt_model_handle *h) { return kvt_tp7704_rtice_set_color_range(h, range); };
    }
    usage_error("unknown chip setting '" + key + "' (see 'kvtctl chip --help')");
}

}  // namespace

// Words are SERIAL, then optionally "set", then the settings from index 2 on. With SERIAL alone
// the settings stay empty and the command only reports.
void run_chip(Context &context) {
    const std::string &serial = context.word(0, "SERIAL");
    std::vector<Setting> settings;
    if (context.has_word(1)) {
        if (context.line.words[1] != "set")
            usage_error("unknown chip action '" + context.line.words[1] + "' (expected set)");
        settings = parse_settings(context, 2, parse_setting);
    }
    ChipConnection chip = connect_capture_chip(serial, "chip");
    apply_settings(settings, chip.handle(), serial);
    report_chip(context, serial, chip.handle());
}

}  // namespace kvtctl
