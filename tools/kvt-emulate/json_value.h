// A small strict JSON reader and writer for kvt-emulate's product descriptions and state file:
// the whole of RFC 8259 except numbers with a fraction or exponent, which nothing here needs.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace kvt_json {

// A text that is not JSON, with the line and column (both from 1) where reading stopped.
class SyntaxError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Value {
public:
    enum class Kind { null, boolean, integer, string, array, object };

    Value() = default;
    static Value of_bool(bool value);
    static Value of_integer(std::int64_t value);
    static Value of_string(std::string value);
    static Value of_array(std::vector<Value> items);
    static Value of_object(std::vector<std::pair<std::string, Value>> members);

    Kind kind() const { return kind_; }
    bool boolean() const { return boolean_; }
    std::int64_t integer() const { return integer_; }
    const std::string &string() const { return string_; }
    const std::vector<Value> &items() const { return items_; }
    // In the order the text gives them; no key appears twice.
    const std::vector<std::pair<std::string, Value>> &members() const { return members_; }
    // The member with this key, or null when there is none.
    const Value *find(const std::string &key) const;

private:
    Kind kind_ = Kind::null;
    bool boolean_ = false;
    std::int64_t integer_ = 0;
    std::string string_;
    std::vector<Value> items_;
    std::vector<std::pair<std::string, Value>> members_;
};

// What a kind is called in messages: "a number", "an object", ...
const char *kind_name(Value::Kind kind);

// Throws SyntaxError for anything but one JSON value (with white space around it).
Value parse(const std::string &text);

// The value as JSON text, objects and arrays one member or item a line, indented by two.
std::string write(const Value &value);

}  // namespace kvt_json
