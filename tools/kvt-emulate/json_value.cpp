/*
 * Reads JSON text into a tree of Value objects and writes such a tree back as indented text. A
 * Reader goes once through the text by recursive descent, with one position shared by its methods;
 * the first mistake throws a SyntaxError naming line and column, so no partial tree comes out. The
 * reader is stricter than JSON itself: it takes whole numbers only, limits their size and the
 * nesting, and refuses repeated keys. Object members keep their order in both directions.
 */
#include "json_value.h"

#include <cstdio>

#include "product_model.h"

namespace kvt_json {

// Like the other of_ functions, sets the kind together with the one field that belongs to it, so
// the two cannot disagree.
Value Value::of_bool(bool value) {
    Value v;
    v.kind_ = Kind::boolean;
    v.boolean_ = value;
    return v;
}

Value Value::of_integer(std::int64_t value) {
    Value v;
    v.kind_ = Kind::integer;
    v.integer_ = value;
    return v;
}

Value Value::of_string(std::string value) {
    Value v;
    v.kind_ = Kind::string;
    v.string_ = std::move(value);
    return v;
}

Value Value::of_array(std::vector<Value> items) {
    Value v;
    v.kind_ = Kind::array;
    v.items_ = std::move(items);
    return v;
}

Value Value::of_object(std::vector<std::pair<std::string, Value>> members) {
    Value v;
    v.kind_ = Kind::object;
    v.members_ = std::move(members);
    return v;
}

// The pointer leads into this object's own member list, so it must not outlive the object or a
// change to it. Null means the key is absent, which differs from a key whose value is JSON null.
const Value *Value::find(const std::string &key) const {
    for (const auto &member : members_) {
        if (member.first == key) return &member.second;
    }
    return nullptr;
}

// The wording is meant to stand inside a sentence, such as one saying what was expected.
const char *kind_name(Value::Kind kind) {
    switch (kind) {
        case Value::Kind::null: return "null";
        case Value::Kind::boolean: return "true or false";
        case Value::Kind::integer: return "a number";
        case Value::Kind::string: return "a text";
        case Value::Kind::array: return "a list";
        case Value::Kind::object: return "an object";
    }
    return "a value";
}

namespace {

// Nesting deeper than any description needs is refused rather than recursed into.
constexpr int max_depth = 64;

// Each reading method starts at at_ and leaves it just past what it took; blanks between tokens
// are skipped by the callers. The text is held by reference and has to outlive the Reader.
class Reader {
public:
    explicit Reader(const std::string &text) : text_(text) {}

    Value document() {
        skip_space();
        Value value = any(0);
        skip_space();
        if (at_ < text_.size()) fail("text after the end of the JSON value");
        return value;
    }

private:
    const std::string &text_;
    std::size_t at_ = 0;

    // The position is worked out from at_ only now, so a caller that wants to point elsewhere
    // moves at_ first. Columns count bytes: a two-byte UTF-8 character advances the column by 2.
    [[noreturn]] void fail(const std::string &what) const {
        std::size_t line = 1;
        std::size_t column = 1;
        for (std::size_t i = 0; i < at_ && i < text_.size(); ++i) {
            if (text_[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        throw SyntaxError("line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + what);
    }

    bool more() const { return at_ < text_.size(); }
    // The NUL at the end matches no token, so callers can compare without a bounds check. A NUL in
    // the text looks the same, and only more() tells them apart.
    char peek() const { return more() ? text_[at_] : '\0'; }

    void skip_space() {
        while (more() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) ++at_;
    }

    void expect(char c, const char *what) {
        if (peek() != c) fail(std::string("expected ") + what);
        ++at_;
    }

    Value any(int depth) {
        // The outermost value has depth 0, so depth 64 is still read and 65 is refused before the
        // recursion can exhaust the stack.
        if (depth > max_depth) fail("nested too deeply");
        switch (peek()) {
            case '{': return object(depth);
            case '[': return array(depth);
            case '"': return Value::of_string(string());
            case 't': return word("true", Value::of_bool(true));
            case 'f': return word("false", Value::of_bool(false));
            case 'n': return word("null", Value());
            default:
                if (peek() == '-' || (peek() >= '0' && peek() <= '9')) return number();
                fail(more() ? "expected a value" : "the text ends where a value should be");
        }
    }

    Value word(const char *spelling, Value value) {
        const std::string wanted(spelling);
        // A text that ends early compares unequal too. Letters after the word, as in "truex", are
        // left for the caller, which finds no comma, bracket or end there.
        if (text_.compare(at_, wanted.size(), wanted) != 0) fail("expected a value");
        at_ += wanted.size();
        return value;
    }

    Value number() {
        const std::size_t start = at_;
        bool negative = false;
        if (peek() == '-') {
            negative = true;
            ++at_;
        }
        if (!(peek() >= '0' && peek() <= '9')) fail("expected a digit");
        // A lone 0 passes, as does -0, which becomes 0; 01 does not.
        if (peek() == '0' && at_ + 1 < text_.size() && text_[at_ + 1] >= '0' && text_[at_ + 1] <= '9') {
            fail("a number may not begin with 0");
        }
        std::uint64_t magnitude = 0;
        while (peek() >= '0' && peek() <= '9') {
            magnitude = magnitude * 10 + static_cast<std::uint64_t>(peek() - '0');
            // Testing after every digit keeps the sum from wrapping: at most 2^53 goes into the
            // next step, and ten times that fits easily in 64 bits. 2^53 itself is accepted, the
            // limit up to which a double holds every whole number. Resetting at_ makes the message
            // point at the number's start.
            if (magnitude > (1ull << 53)) {
                at_ = start;
                fail("number too large");
            }
            ++at_;
        }
        // Without this, 1.5 would be read as 1 and the complaint would come from the caller as a
        // missing comma.
        if (peek() == '.' || peek() == 'e' || peek() == 'E') fail("only whole numbers are taken here");
        const auto value = static_cast<std::int64_t>(magnitude);
        return Value::of_integer(negative ? -value : value);
    }

    // Takes exactly four digits, the first being the highest: 00e9 gives 14 * 16 + 9 = 233.
    unsigned hex4() {
        unsigned value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = peek();
            unsigned digit = 0;
            if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
            else fail("expected four hexadecimal digits after \\u");
            value = value * 16 + digit;
            ++at_;
        }
        return value;
    }

    // Reads keys as well as text values, and returns them with escapes resolved.
    std::string string() {
        expect('"', "'\"'");
        std::string out;
        for (;;) {
            if (!more()) fail("the text ends inside a string");
            const char c = text_[at_];
            if (c == '"') {
                ++at_;
                return out;
            }
            // The cast matters where char is signed: bytes of UTF-8 characters would be negative
            // and count as control characters. They are copied as they are, without a check that
            // they form valid UTF-8.
            if (static_cast<unsigned char>(c) < 0x20) fail("a control character inside a string");
            if (c != '\\') {
                out += c;
                ++at_;
                continue;
            }
            ++at_;
            const char escaped = peek();
            ++at_;
            switch (escaped) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    unsigned cp = hex4();
                    if (cp >= 0xDC00 && cp <= 0xDFFF) fail("a lone low surrogate");
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        if (peek() != '\\' || at_ + 1 >= text_.size() || text_[at_ + 1] != 'u') {
                            fail("a high surrogate without its low one");
                        }
                        at_ += 2;
                        const unsigned low = hex4();
                        if (low < 0xDC00 || low > 0xDFFF) fail("a high surrogate without its low one");
                        // Each half gives ten bits: d83d and de00 make 0x10000 + 0xF400 + 0x200 =
                        // 0x1F600.
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    }
                    kvt_emu::append_utf8(out, cp);
                    break;
                }
                // Steps back over the increment above so the error points at the escaped
                // character, or at the end of the text when the backslash was last.
                default: --at_; fail("an unknown escape in a string");
            }
        }
    }

    Value array(int depth) {
        expect('[', "'['");
        std::vector<Value> items;
        skip_space();
        if (peek() == ']') {
            ++at_;
            return Value::of_array(std::move(items));
        }
        for (;;) {
            skip_space();
            // After a comma a value has to follow, so a trailing comma as in [1,] fails inside
            // any.
            items.push_back(any(depth + 1));
            skip_space();
            if (peek() == ']') {
                ++at_;
                return Value::of_array(std::move(items));
            }
            expect(',', "',' or ']'");
        }
    }

    Value object(int depth) {
        expect('{', "'{'");
        std::vector<std::pair<std::string, Value>> members;
        skip_space();
        if (peek() == '}') {
            ++at_;
            return Value::of_object(std::move(members));
        }
        for (;;) {
            skip_space();
            const std::size_t key_at = at_;
            std::string key = string();
            for (const auto &member : members) {
                if (member.first == key) {
                    // Goes back so the error names the place of the second key, not what follows
                    // it.
                    at_ = key_at;
                    fail("the key '" + key + "' appears twice");
                }
            }
            skip_space();
            expect(':', "':'");
            skip_space();
            Value value = any(depth + 1);
            members.emplace_back(std::move(key), std::move(value));
            skip_space();
            if (peek() == '}') {
                ++at_;
                return Value::of_object(std::move(members));
            }
            expect(',', "',' or '}'");
        }
    }
};

void write_string(std::string &out, const std::string &text) {
    out += '"';
    for (const char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
                    out += escape;
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

// The indent is that of the line the value starts on: children go two spaces deeper and the
// closing bracket returns to it. Nothing is added before the value itself, because the caller has
// already placed it.
void write_value(std::string &out, const Value &value, int indent) {
    const std::string inner(static_cast<std::size_t>(indent + 2), ' ');
    const std::string outer(static_cast<std::size_t>(indent), ' ');
    switch (value.kind()) {
        case Value::Kind::null: out += "null"; break;
        case Value::Kind::boolean: out += value.boolean() ? "true" : "false"; break;
        case Value::Kind::integer: out += std::to_string(value.integer()); break;
        case Value::Kind::string: write_string(out, value.string()); break;
        case Value::Kind::array:
            out += '[';
            for (std::size_t i = 0; i < value.items().size(); ++i) {
                // Putting the comma before each item but the first leaves none after the last,
                // which the reader would refuse.
                out += (i == 0 ? "\n" : ",\n") + inner;
                write_value(out, value.items()[i], indent + 2);
            }
            // An empty list stays on one line as [].
            out += value.items().empty() ? "]" : "\n" + outer + "]";
            break;
        case Value::Kind::object:
            out += '{';
            for (std::size_t i = 0; i < value.members().size(); ++i) {
                out += (i == 0 ? "\n" : ",\n") + inner;
                write_string(out, value.members()[i].first);
                out += ": ";
                write_value(out, value.members()[i].second, indent + 2);
            }
            out += value.members().empty() ? "}" : "\n" + outer + "}";
            break;
    }
}

}  // namespace

Value parse(const std::string &text) { return Reader(text).document(); }

// The line feed is added here, not in write_value, which calls itself for nested values.
std::string write(const Value &value) {
    std::string out;
    write_value(out, value, 0);
    out += '\n';
    return out;
}

}  // namespace kvt_json
