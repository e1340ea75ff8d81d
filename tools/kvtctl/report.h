// What a read command reports: a small tree of named values, rendered either as text for people
// or as one JSON document for programs, so both outputs always carry the same content.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace kvtctl {

class Node {
public:
    enum class Kind { null, boolean, integer, real, text, object, array };

    Node() = default;
    static Node null_value() { return Node(); }
    static Node boolean(bool value);
    static Node integer(long long value);
    // A real number printed with the given count of decimals (text and JSON alike).
    static Node real(double value, int decimals);
    static Node text(std::string value);
    static Node object();
    static Node array();

    // Object members keep their insertion order; keys are snake_case and double as text labels.
    Node &add(const std::string &key, Node value);
    Node &push(Node value);

    Kind kind() const { return kind_; }
    const std::vector<std::string> &keys() const { return keys_; }
    const std::vector<Node> &children() const { return children_; }
    const Node *find(const std::string &key) const;

    void write_json(std::string &out) const;
    void write_text(std::string &out, int indent = 0) const;
    // The value alone as one line of text (scalars; arrays of scalars joined by ", ").
    std::string scalar_text() const;

private:
    Kind kind_ = Kind::null;
    bool flag_ = false;
    long long number_ = 0;
    double real_ = 0.0;
    int decimals_ = 0;
    std::string text_;
    std::vector<std::string> keys_;
    std::vector<Node> children_;
};

// JSON string literal of arbitrary bytes: quotes, backslashes and control characters escaped,
// valid UTF-8 kept, every byte that is not part of valid UTF-8 replaced by U+FFFD.
std::string json_string(const std::string &bytes);

// Text as a terminal shows it safely: control characters (C0, DEL, C1) and bytes that are not
// valid UTF-8 are written as \xHH (\u00HH for C1 controls), so that text from a device cannot
// move the cursor or change colours. Everything else is kept.
std::string display_text(const std::string &bytes);

// Columns the UTF-8 text takes on a terminal: 2 for wide (CJK) characters, 0 for combining
// marks, 1 for everything else, an invalid byte included.
std::size_t display_width(const std::string &text);

// The text of a fixed-size character field, which need not be terminated.
std::string fixed_text(const char *field, std::size_t size);

// A key as a text label: "serial_number" becomes "serial number".
std::string label_of(const std::string &key);

}  // namespace kvtctl
