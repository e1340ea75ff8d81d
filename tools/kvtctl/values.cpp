/*
 * Turns words typed on the command line into checked values, and passes anything else to
 * usage_error with the expected form and the offending text. The number parsers check the
 * characters themselves first, then let strtoll or strtod convert, then compare the result with
 * the caller's limits. parse_integer, parse_flag_set and parse_bytes share one whole-number
 * routine and differ in whether 0x is allowed. Names are compared in a normalised form with those
 * that the caller's name_of supplies.
 */
#include "values.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "failure.h"

namespace kvtctl {

namespace {

// The cast to unsigned char is needed because tolower is undefined for negative values, which
// bytes above 0x7F have where char is signed.
std::string lower(std::string text) {
    for (char &c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Names match without regard to case, and '-' or '_' stand for a space ("i2s-in" is "I2S IN").
std::string name_key(const std::string &text) {
    std::string key = lower(text);
    for (char &c : key) {
        if (c == '-' || c == '_') c = ' ';
    }
    return key;
}

// An optional sign and decimal digits, or with hexadecimal allowed, 0x and hexadecimal digits.
long long parse_whole_number(const std::string &text, long long min, long long max, bool hexadecimal_allowed,
                             const std::string &what) {
    // The sign is skipped only for the checks below; strtoll gets the whole text and applies the
    // sign itself, so "-0x10" gives -16 where hexadecimal is allowed.
    std::size_t start = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
    // At least one character must follow the prefix: a bare "0x" counts as decimal and is refused
    // at the x.
    const bool hex = hexadecimal_allowed && text.size() > start + 2 && text[start] == '0' &&
                     (text[start + 1] == 'x' || text[start + 1] == 'X');
    const std::string digits = text.substr(start + (hex ? 2 : 0));
    bool valid = !digits.empty();
    for (char c : digits) {
        valid =
            valid && (hex ? std::isxdigit(static_cast<unsigned char>(c)) : std::isdigit(static_cast<unsigned char>(c)));
    }
    // strtoll sets errno on overflow but never clears it, so an old ERANGE would refuse a good
    // number. The check matters when a limit is itself the largest or smallest long long, since
    // overflow returns exactly that value.
    errno = 0;
    // The base is explicit, so a leading zero does not mean octal: "010" is ten.
    const long long value = valid ? std::strtoll(text.c_str(), nullptr, hex ? 16 : 10) : 0;
    if (!valid || errno == ERANGE || value < min || value > max) {
        usage_error(what + " must be a whole number from " + range_text(min, max) + ", not '" + text + "'");
    }
    return value;
}

// An optional sign, digits, and a decimal point with more digits: what strtod would read beyond
// that (exponents, hexadecimal floats such as 0x1p3, inf, nan) is not a level anyone types.
bool is_decimal_number(const std::string &text) {
    std::size_t i = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
    std::size_t digits = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        if (std::isdigit(static_cast<unsigned char>(text[i]))) {
            ++digits;
        } else if (text[i] == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    // Counting digits refuses "", "-" and ".", while "5." and ".5" pass.
    return digits > 0;
}

}  // namespace

std::string range_text(long long min, long long max) { return std::to_string(min) + " to " + std::to_string(max); }

long long parse_integer(const std::string &text, long long min, long long max, const std::string &what) {
    return parse_whole_number(text, min, max, false, what);
}

double parse_decibels(const std::string &text, double min, double max, const std::string &what) {
    std::string number = text;
    // The suffix is cut in any case, "-6dB" becoming "-6". A bare "dB" is too short to be cut and
    // fails the number check, as does "6 dB" for the space left behind.
    if (number.size() > 2 && lower(number.substr(number.size() - 2)) == "db") number.resize(number.size() - 2);
    const bool decimal = is_decimal_number(number);
    const double value = decimal ? std::strtod(number.c_str(), nullptr) : NAN;
    // The decimal test must stay: comparisons with NAN are false, so the limits alone would let it
    // through.
    if (!decimal || value < min || value > max) {
        char range[64];
        std::snprintf(range, sizeof range, "%.1f to %+.1f dB", min, max);
        usage_error(what + " must be a level from " + range + ", not '" + text + "'");
    }
    return value;
}

bool parse_switch(const std::string &text, const std::string &what) {
    const std::string word = lower(text);
    if (word == "on" || word == "yes" || word == "true" || word == "1") return true;
    if (word == "off" || word == "no" || word == "false" || word == "0") return false;
    // No return follows, so this relies on usage_error not coming back, as do the other parsers
    // here.
    usage_error(what + " must be on or off, not '" + text + "'");
}

std::pair<std::string, std::string> split_setting(const std::string &text) {
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos || equals == 0) {
        usage_error("settings are written SETTING=VALUE, not '" + text + "'");
    }
    // Later equals signs stay in the value: "a=b=c" gives "a" and "b=c". "a=" gives an empty
    // value, which is left to the caller to judge.
    return {text.substr(0, equals), text.substr(equals + 1)};
}

int parse_named(const std::string &text, int count, const std::function<std::string(int)> &name_of,
                const std::string &what) {
    std::string choices;
    for (int i = 0; i < count; ++i) {
        // Names are tried before numbers, so a name that looks like a number wins over the index.
        if (name_key(name_of(i)) == name_key(text)) return i;
        choices += (i == 0 ? "" : ", ") + name_of(i);
    }
    const bool numeric = !text.empty() && std::isdigit(static_cast<unsigned char>(text[0]));
    if (numeric) return static_cast<int>(parse_integer(text, 0, count - 1, what));
    usage_error(what + " must be one of " + choices + " (or 0 to " + std::to_string(count - 1) + "), not '" + text +
                "'");
}

unsigned parse_flag_set(const std::string &text, int count, const std::function<std::string(int)> &name_of,
                        unsigned max_value, const std::string &what) {
    // A leading digit selects the numeric form, where the bits are given directly: "0x5" sets bits
    // 0 and 2, provided max_value is at least 5.
    if (!text.empty() && std::isdigit(static_cast<unsigned char>(text[0]))) {
        return static_cast<unsigned>(parse_whole_number(text, 0, max_value, true, what));
    }
    if (name_key(text) == "none") return 0;
    unsigned flags = 0;
    std::size_t start = 0;
    // The bound includes text.size() so that an empty item after a trailing comma is looked up
    // too, and refused unless a name is empty. The last item sets start to size + 1, which ends
    // the loop.
    while (start <= text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        std::string item = text.substr(start, end - start);
        while (!item.empty() && item.front() == ' ') item.erase(item.begin());
        while (!item.empty() && item.back() == ' ') item.pop_back();
        int found = -1;
        for (int i = 0; i < count && found < 0; ++i) {
            if (name_key(name_of(i)) == name_key(item)) found = i;
        }
        if (found < 0) {
            // Named as they are typed: a space would need quoting on the command line.
            std::string choices;
            for (int i = 0; i < count; ++i) {
                std::string name = name_of(i);
                std::replace(name.begin(), name.end(), ' ', '-');
                choices += (i == 0 ? "" : ", ") + name;
            }
            usage_error(what + " is a comma-separated list of " + choices + " (or none, or a number), not '" + text +
                        "'");
        }
        // Names at indexes 0 and 2 give 1 | 4 = 5, and repeating a name changes nothing. The shift
        // needs count to be no larger than the number of bits in unsigned.
        flags |= 1u << found;
        start = end + 1;
    }
    return flags;
}

std::vector<unsigned char> parse_bytes(const std::vector<std::string> &words, std::size_t min_count,
                                       std::size_t max_count, const std::string &what) {
    if (words.size() < min_count || words.size() > max_count) {
        usage_error(what + " takes " + std::to_string(min_count) + " to " + std::to_string(max_count) +
                    " byte values, not " + std::to_string(words.size()));
    }
    std::vector<unsigned char> bytes;
    for (const std::string &word : words) {
        // The limits 0 and 255 make the narrowing cast lossless.
        bytes.push_back(static_cast<unsigned char>(parse_whole_number(word, 0, 255, true, "a byte value")));
    }
    return bytes;
}

}  // namespace kvtctl
