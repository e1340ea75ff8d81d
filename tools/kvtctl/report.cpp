/*
 * Holds a command's result as a tree of Node values and renders it as compact JSON or as aligned
 * text for people. Values are built with the static makers and joined with add for objects or push
 * for arrays; write_json and write_text then walk the tree and append to a string the caller owns.
 * Text values pass through json_string or display_text on the way out, and table columns are
 * measured with display_width, which shares its UTF-8 decoder with both.
 */
#include "report.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace kvtctl {

Node Node::boolean(bool value) {
    Node node;
    node.kind_ = Kind::boolean;
    node.flag_ = value;
    return node;
}

Node Node::integer(long long value) {
    Node node;
    node.kind_ = Kind::integer;
    node.number_ = value;
    return node;
}

Node Node::real(double value, int decimals) {
    Node node;
    node.kind_ = Kind::real;
    node.real_ = value;
    node.decimals_ = decimals;
    return node;
}

Node Node::text(std::string value) {
    Node node;
    node.kind_ = Kind::text;
    node.text_ = std::move(value);
    return node;
}

Node Node::object() {
    Node node;
    node.kind_ = Kind::object;
    return node;
}

Node Node::array() {
    Node node;
    node.kind_ = Kind::array;
    return node;
}

// keys_ and children_ run in parallel, which find and the writers rely on, so an object takes its
// members through here and not through push. A repeated key is not merged: find returns the first,
// the JSON holds both. Use the returned reference before the next add to this node, which may move
// the children.
Node &Node::add(const std::string &key, Node value) {
    keys_.push_back(key);
    children_.push_back(std::move(value));
    return children_.back();
}

Node &Node::push(Node value) {
    children_.push_back(std::move(value));
    return children_.back();
}

const Node *Node::find(const std::string &key) const {
    for (std::size_t i = 0; i < keys_.size(); ++i) {
        if (keys_[i] == key) return &children_[i];
    }
    return nullptr;
}

namespace {

// Length of the valid UTF-8 sequence starting at text[i], with its code point, or 0 when the
// bytes there are not one (overlong forms, surrogates and code points above U+10FFFF count as
// invalid).
std::size_t decode_utf8(const std::string &text, std::size_t i, unsigned long &code) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length;
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    // C0 and C1 could only start overlong forms of ASCII, so two-byte sequences need no overlong
    // test below.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the string is refused before its missing bytes are read.
    if (i + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E2 80 A6 goes 0x2, 0x80, 0x2026. The code is left
        // half-built when a later byte fails, so callers must look at the length first.
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    // F4 can still lead past the last code point, as F4 90 80 80 gives 0x110000.
    if (overlong || surrogate || code > 0x10FFFF) return 0;
    return length;
}

struct CodeRange {
    unsigned long first;
    unsigned long last;
};

bool in_ranges(unsigned long code, const CodeRange *begin, const CodeRange *end) {
    return std::any_of(begin, end,
                       [code](const CodeRange &range) { return code >= range.first && code <= range.last; });
}

// East Asian wide and fullwidth characters: Hangul Jamo, CJK symbols and ideographs, kana,
// Hangul syllables, compatibility forms, fullwidth forms, pictographs.
const CodeRange wide_ranges[] = {
    {0x1100, 0x115F}, {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},
    {0xA000, 0xA4CF}, {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE30, 0xFE4F},   {0xFF00, 0xFF60},
    {0xFFE0, 0xFFE6}, {0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
};

// Combining marks, zero-width spaces and joiners, variation selectors: drawn on the character before.
const CodeRange zero_width_ranges[] = {
    {0x0300, 0x036F}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x200B, 0x200F},
    {0x20D0, 0x20FF}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F},
};

// write_json uses this too, so the C locale in force must have '.' as its decimal point. With 2
// decimals, 1.5 becomes 1.50.
std::string format_real(double value, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

// Decides between one line and a block of its own. An array is judged by its first element alone,
// so objects and plain values must not be mixed in one; an empty array counts as scalar and reads
// "none".
bool is_scalar(const Node &node) {
    return node.kind() != Node::Kind::object && !(node.kind() == Node::Kind::array && !node.children().empty() &&
                                                  node.children().front().kind() == Node::Kind::object);
}

void pad_to(std::string &out, std::size_t width, std::size_t used) {
    if (used < width) out.append(width - used, ' ');
}

// Arrays of objects read best as a table: one column per key of the first element.
void write_table(const Node &rows, std::string &out, int indent) {
    // front() needs at least one row, which is_scalar has established before write_text comes
    // here. Keys that only later rows have get no column.
    const std::vector<std::string> &columns = rows.children().front().keys();
    std::vector<std::vector<std::string>> cells;
    std::vector<std::size_t> widths;
    for (const std::string &column : columns) {
        std::string header = label_of(column);
        // toupper is defined for unsigned char values; a plain char may be negative.
        std::transform(header.begin(), header.end(), header.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        widths.push_back(display_width(header));
        if (cells.empty()) cells.emplace_back();
        cells.front().push_back(header);
    }
    for (const Node &row : rows.children()) {
        std::vector<std::string> line;
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const Node *value = row.find(columns[c]);
            // A missing key leaves the cell blank, while a null value shows as "-".
            line.push_back(value != nullptr ? value->scalar_text() : "");
            widths[c] = std::max(widths[c], display_width(line.back()));
        }
        cells.push_back(std::move(line));
    }
    for (const std::vector<std::string> &line : cells) {
        std::string text(static_cast<std::size_t>(indent), ' ');
        for (std::size_t c = 0; c < line.size(); ++c) {
            text += line[c];
            // Two spaces part the columns: in a column 6 wide, a cell of 4 gets 4 spaces. The last
            // cell needs none.
            if (c + 1 < line.size()) pad_to(text, widths[c] + 2, display_width(line[c]));
        }
        while (!text.empty() && text.back() == ' ') text.pop_back();
        out += text;
        out += '\n';
    }
}

}  // namespace

std::string json_string(const std::string &bytes) {
    std::string out = "\"";
    std::size_t i = 0;
    while (i < bytes.size()) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        // clang-format off
        switch (c) {
        // continue leaves the switch for the next turn of the while loop, past the general
        // handling below.
        case '"': out += "\\\""; ++i; continue;
        case '\\': out += "\\\\"; ++i; continue;
        case '\b': out += "\\b"; ++i; continue;
        case '\f': out += "\\f"; ++i; continue;
        case '\n': out += "\\n"; ++i; continue;
        case '\r': out += "\\r"; ++i; continue;
        case '\t': out += "\\t"; ++i; continue;
        default: break;
        }
        // clang-format on
        if (c < 0x20 || c == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
            ++i;
            continue;
        }
        unsigned long code = 0;
        const std::size_t length = decode_utf8(bytes, i, code);
        if (length == 0) {
            out += "\\ufffd";
            ++i;
        } else {
            out.append(bytes, i, length);
            i += length;
        }
    }
    out += '"';
    return out;
}

std::string display_text(const std::string &bytes) {
    std::string out;
    std::size_t i = 0;
    while (i < bytes.size()) {
        unsigned long code = 0;
        const std::size_t length = decode_utf8(bytes, i, code);
        char escape[8];
        // The length is tested first because code means nothing when it is 0. Valid characters
        // caught here are one byte long, so a line feed becomes \x0A and one byte is skipped.
        if (length == 0 || code < 0x20 || code == 0x7F) {
            std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned char>(bytes[i]));
            out += escape;
            ++i;
        } else if (code >= 0x80 && code <= 0x9F) {
            std::snprintf(escape, sizeof escape, "\\u%04lX", code);
            out += escape;
            i += length;
        } else {
            out.append(bytes, i, length);
            i += length;
        }
    }
    return out;
}

// Counts terminal columns, with one for an undecodable byte or a control character. Escaping
// changes the width, so measure what display_text returned: a raw line feed counts 1, its escape
// 4. Two CJK ideographs take 6 bytes but 4 columns.
std::size_t display_width(const std::string &text) {
    std::size_t width = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        unsigned long code = 0;
        const std::size_t length = decode_utf8(text, i, code);
        if (length == 0) {
            width += 1;
            ++i;
            continue;
        }
        if (in_ranges(code, std::begin(wide_ranges), std::end(wide_ranges))) {
            width += 2;
        } else if (!in_ranges(code, std::begin(zero_width_ranges), std::end(zero_width_ranges))) {
            width += 1;
        }
        i += length;
    }
    return width;
}

std::string fixed_text(const char *field, std::size_t size) {
    // The field may fill its whole size without a terminating zero, so the size bounds the scan:
    // ABCD in 4 bytes gives all four.
    std::size_t length = 0;
    while (length < size && field[length] != '\0') ++length;
    return std::string(field, length);
}

std::string label_of(const std::string &key) {
    std::string label = key;
    std::replace(label.begin(), label.end(), '_', ' ');
    return label;
}

std::string Node::scalar_text() const {
    switch (kind_) {
        case Kind::null: return "-";
        case Kind::boolean: return flag_ ? "yes" : "no";
        case Kind::integer: return std::to_string(number_);
        case Kind::real: return format_real(real_, decimals_);
        case Kind::text: return display_text(text_);
        case Kind::object: return "";
        case Kind::array: {
            if (children_.empty()) return "none";
            std::string joined;
            for (const Node &child : children_) {
                if (!joined.empty()) joined += ", ";
                joined += child.scalar_text();
            }
            return joined;
        }
    }
    return "";
}

void Node::write_json(std::string &out) const {
    switch (kind_) {
        case Kind::null: out += "null"; return;
        case Kind::boolean: out += flag_ ? "true" : "false"; return;
        case Kind::integer: out += std::to_string(number_); return;
        case Kind::real: out += format_real(real_, decimals_); return;
        case Kind::text: out += json_string(text_); return;
        case Kind::object:
            out += '{';
            for (std::size_t i = 0; i < children_.size(); ++i) {
                if (i > 0) out += ',';
                out += json_string(keys_[i]);
                out += ':';
                children_[i].write_json(out);
            }
            out += '}';
            return;
        case Kind::array:
            out += '[';
            for (std::size_t i = 0; i < children_.size(); ++i) {
                if (i > 0) out += ',';
                children_[i].write_json(out);
            }
            out += ']';
            return;
    }
}

void Node::write_text(std::string &out, int indent) const {
    if (kind_ == Kind::array && !is_scalar(*this)) {
        write_table(*this, out, indent);
        return;
    }
    if (kind_ != Kind::object) {
        out.append(static_cast<std::size_t>(indent), ' ');
        out += scalar_text();
        out += '\n';
        return;
    }
    // The widest label with its colon, among members that share a line with their value. Keys
    // usb_serial and name give 11; pad_to then fills to 12, so "name:" gets 7 spaces and both
    // values line up.
    std::size_t width = 0;
    for (std::size_t i = 0; i < keys_.size(); ++i) {
        if (is_scalar(children_[i])) width = std::max(width, label_of(keys_[i]).size() + 1);
    }
    for (std::size_t i = 0; i < keys_.size(); ++i) {
        const std::string label = label_of(keys_[i]) + ":";
        out.append(static_cast<std::size_t>(indent), ' ');
        out += label;
        if (is_scalar(children_[i])) {
            pad_to(out, width + 1, label.size());
            out += children_[i].scalar_text();
            out += '\n';
        } else {
            out += '\n';
            // Nested objects and tables start on the line after their label, two columns deeper.
            children_[i].write_text(out, indent + 2);
        }
    }
}

}  // namespace kvtctl
