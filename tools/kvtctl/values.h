// Parsing what users type: numbers in a range, decibels, on/off, SETTING=VALUE pairs, and names
// that the library itself provides (gain labels, EDID modes, colour ranges). Every refusal is a
// usage error that says what was expected.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kvtctl {

// "min to max", as ranges are written in help texts and usage errors.
std::string range_text(long long min, long long max);

// Decimal digits with an optional sign.
long long parse_integer(const std::string &text, long long min, long long max, const std::string &what);

// A level such as "-6", "-6.0" or "-6dB", in decimal.
double parse_decibels(const std::string &text, double min, double max, const std::string &what);

// on/off, yes/no, true/false, 1/0.
bool parse_switch(const std::string &text, const std::string &what);

// "key=value" split at the first '='.
std::pair<std::string, std::string> split_setting(const std::string &text);

// The index i in [0, count) whose name (compared without regard to case) is text, or a number
// in that range. name_of gives the library's name of each index.
int parse_named(const std::string &text, int count, const std::function<std::string(int)> &name_of,
                const std::string &what);

// A set of named flags, "ADC,SPDIF" (bit i for name i), "none", or the number itself (decimal or
// 0x hexadecimal).
unsigned parse_flag_set(const std::string &text, int count, const std::function<std::string(int)> &name_of,
                        unsigned max_value, const std::string &what);

// Byte values (each decimal or 0x hexadecimal), between min_count and max_count of them.
std::vector<unsigned char> parse_bytes(const std::vector<std::string> &words, std::size_t min_count,
                                       std::size_t max_count, const std::string &what);

}  // namespace kvtctl
