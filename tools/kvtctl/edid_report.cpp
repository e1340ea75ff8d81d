/*
 * Turns EDID bytes into report nodes in two steps: the edid functions check and decode the bytes,
 * then small helpers map each decoded part to a Node. add_edid_description puts the problems first
 * and adds fields only when there is at least one block with a valid header, so an EDID that fails
 * another check is still described beside its problems. summarise_edid uses the same decoder but
 * keeps just two strings. Both treat the first detailed timing as the preferred mode.
 */
#include "edid_report.h"

#include <cstdio>

#include "edid_check.h"
#include "edid_decode.h"

namespace kvtctl {

namespace {

Node optional_text(const std::optional<std::string> &text) {
    // A missing text becomes null, so the member stays in the report and differs from a text that
    // is present but empty.
    return text.has_value() ? Node::text(*text) : Node::null_value();
}

Node mode_list(const std::vector<edid::Mode> &modes) {
    Node list = Node::array();
    for (const edid::Mode &mode : modes) list.push(Node::text(edid::mode_text(mode)));
    return list;
}

Node detailed_timing_list(const std::vector<edid::DetailedTiming> &timings, std::size_t first) {
    Node list = Node::array();
    // Starting at first lets the caller skip the preferred timing, which is reported separately.
    // When first is at or past the end, the list is simply empty.
    for (std::size_t i = first; i < timings.size(); ++i) list.push(Node::text(edid::mode_text(timings[i].mode)));
    return list;
}

Node preferred_timing(const std::vector<edid::DetailedTiming> &timings) {
    // Also guards the front() below, which must not be called on an empty vector.
    if (timings.empty()) return Node::null_value();
    const edid::DetailedTiming &timing = timings.front();
    Node node = Node::object();
    node.add("mode", Node::text(edid::mode_text(timing.mode)));
    node.add("width", Node::integer(timing.mode.width));
    node.add("height", Node::integer(timing.mode.height));
    node.add("interlaced", Node::boolean(timing.mode.interlaced));
    node.add("refresh_hz", Node::real(timing.mode.refresh_hz, 3));
    // Dividing by 1000.0 keeps the fraction: 148500 kHz gives 148.5 MHz, where an integer division
    // could give only 148.
    node.add("pixel_clock_mhz", Node::real(timing.pixel_clock_khz / 1000.0, 2));
    node.add("image_size_mm", Node::text(std::to_string(timing.width_mm) + "x" + std::to_string(timing.height_mm)));
    return node;
}

Node range_limits(const std::optional<edid::RangeLimits> &limits) {
    if (!limits.has_value()) return Node::null_value();
    Node node = Node::object();
    node.add("min_vertical_hz", Node::integer(limits->min_vertical_hz));
    node.add("max_vertical_hz", Node::integer(limits->max_vertical_hz));
    node.add("min_horizontal_khz", Node::integer(limits->min_horizontal_khz));
    node.add("max_horizontal_khz", Node::integer(limits->max_horizontal_khz));
    // Zero stands for a limit that was not given and is shown as null, not as 0 MHz.
    node.add("max_pixel_clock_mhz",
             limits->max_pixel_clock_mhz != 0 ? Node::integer(limits->max_pixel_clock_mhz) : Node::null_value());
    return node;
}

Node video_formats(const std::vector<edid::VideoFormat> &formats) {
    Node list = Node::array();
    for (const edid::VideoFormat &format : formats) {
        // push returns a reference to the new row, so the members below are added to the row in
        // the list.
        Node &row = list.push(Node::object());
        row.add("vic", Node::integer(format.vic));
        // A code without a known mode still gets its row, with the number in vic and null as its
        // mode.
        row.add("mode", format.mode.has_value() ? Node::text(edid::mode_text(*format.mode)) : Node::null_value());
        row.add("native", Node::boolean(format.native));
    }
    return list;
}

Node audio_formats(const std::vector<edid::AudioFormat> &formats) {
    Node list = Node::array();
    for (const edid::AudioFormat &format : formats) {
        Node &row = list.push(Node::object());
        row.add("format", Node::text(format.name));
        row.add("max_channels", Node::integer(format.max_channels));
        Node &rates = row.add("sample_rates_khz", Node::array());
        // Whole rates pass 0 and others 1 as the second argument: 48 equals its integer part, 44.1
        // does not.
        for (const double rate : format.sample_rates_khz)
            rates.push(Node::real(rate, rate == static_cast<int>(rate) ? 0 : 1));
    }
    return list;
}

Node extensions(const edid::Decoded &decoded) {
    Node node = Node::object();
    // cta and other are the next unread positions in two lists that are merged by block number.
    // Both lists must be in ascending order for the result to be in block order.
    std::size_t cta = 0;
    std::size_t other = 0;
    // In block order: CTA-861 blocks decoded, any other kind named by its tag.
    while (cta < decoded.cta_extensions.size() || other < decoded.other_extensions.size()) {
        // The first test also keeps the comparison from reading past the end of other_extensions.
        // With CTA blocks 1 and 3 and another kind in block 2, 1 < 2 takes the CTA block, 3 < 2
        // fails and takes block 2, and then the other list is used up, so block 3 follows.
        const bool next_is_cta = other == decoded.other_extensions.size() ||
                                 (cta < decoded.cta_extensions.size() &&
                                  decoded.cta_extensions[cta].block < decoded.other_extensions[other]);
        if (!next_is_cta) {
            // The increment moves past this block; without it the loop would not end.
            Node &block = node.add("block_" + std::to_string(decoded.other_extensions[other++]), Node::object());
            block.add("type", Node::text("not decoded"));
            continue;
        }
        const edid::CtaExtension &extension = decoded.cta_extensions[cta++];
        Node &block = node.add("block_" + std::to_string(extension.block), Node::object());
        block.add("type", Node::text("CTA-861"));
        block.add("revision", Node::integer(extension.revision));
        block.add("video_formats", video_formats(extension.video_formats));
        block.add("audio_formats", audio_formats(extension.audio_formats));
        block.add("hdmi_vendor_block", Node::boolean(extension.hdmi_vendor_block));
        block.add("hdmi_forum_vendor_block", Node::boolean(extension.hdmi_forum_vendor_block));
        // Starts at 0, since the preferred timing is taken from the base block's list and nothing
        // is left out here.
        block.add("detailed_timings", detailed_timing_list(extension.detailed_timings, 0));
    }
    return node;
}

}  // namespace

void add_edid_description(Node &report, const std::vector<std::uint8_t> &edid, std::size_t max_size) {
    report.add("size", Node::integer(static_cast<long long>(edid.size())));
    Node &problems = report.add("problems", Node::array());
    for (const std::string &problem : edid::problems(edid.data(), edid.size(), max_size)) {
        problems.push(Node::text(problem));
    }
    // Bytes without the header are no EDID (an empty slot holds zeros): no fields to show.
    if (edid.size() < edid::block_size || !edid::has_header(edid.data(), edid.size())) return;
    const edid::Decoded decoded = edid::decode(edid.data(), edid.size());
    report.add("manufacturer", Node::text(decoded.manufacturer));
    report.add("product_code", Node::integer(decoded.product_code));
    report.add("id_serial_number", Node::integer(decoded.serial_number));
    report.add("week", decoded.week != 0 ? Node::integer(decoded.week) : Node::null_value());
    report.add("year", Node::integer(decoded.year));
    report.add("model_year", Node::boolean(decoded.model_year));
    report.add("edid_version", Node::text(std::to_string(decoded.version) + "." + std::to_string(decoded.revision)));
    report.add("monitor_name", optional_text(decoded.monitor_name));
    report.add("monitor_serial", optional_text(decoded.monitor_serial));
    report.add("range_limits", range_limits(decoded.range_limits));
    report.add("preferred_timing", preferred_timing(decoded.detailed_timings));
    // Starts at 1 because the timing at 0 has just been added as preferred_timing; together the
    // two members cover the whole list.
    report.add("other_detailed_timings", detailed_timing_list(decoded.detailed_timings, 1));
    report.add("established_timings", mode_list(decoded.established_timings));
    report.add("standard_timings", mode_list(decoded.standard_timings));
    report.add("extension_blocks", Node::integer(decoded.extension_count));
    report.add("extensions", extensions(decoded));
}

EdidSummary summarise_edid(const std::uint8_t *edid, std::size_t size) {
    EdidSummary summary;
    // Bytes without a header are not decoded, and both strings stay empty.
    if (!edid::has_header(edid, size)) return summary;
    const edid::Decoded decoded = edid::decode(edid, size);
    if (decoded.monitor_name.has_value()) summary.monitor_name = *decoded.monitor_name;
    if (!decoded.detailed_timings.empty())
        summary.preferred_mode = edid::mode_text(decoded.detailed_timings.front().mode);
    return summary;
}

}  // namespace kvtctl
