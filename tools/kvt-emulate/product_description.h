// What kvt-emulate attaches: the products (from a description file, from command-line
// shorthands or the two it attaches by default) and the chip SDK's failures.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "json_value.h"
#include "kvt_emulator.h"

namespace kvt_emulate {

// A description that cannot be used; the message names the file, the product and the key.
class DescriptionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct EmulatedProduct {
    kvt_emu::ProductSetup setup;
    kvt_emu::Faults faults;
    bool chip_found = true;  // capture model: the chip SDK finds this product's chip
};

// An entry point of the chip SDK that answers `result` (and does nothing else) once
// `after_calls` calls of it have passed.
struct ChipFailure {
    std::string entry;
    int result = 1;
    int after_calls = 0;
};

struct Description {
    std::vector<EmulatedProduct> products;
    std::vector<ChipFailure> chip_failures;  // each a different entry point
};

// A capture device and a switcher, attached when nothing else is asked for.
Description default_products();

// The catalogue model a display name ("TP7704-4K", in any case) names: 1 to 10, or 0.
int model_type_named(const std::string &name);
// Every model's display name, comma-separated, for messages and help.
std::string model_names();

// The JSON description in text, read from source (a file name, for messages).
Description parse_description(const std::string &text, const std::string &source);
// The description in a file; throws DescriptionError when it cannot be read or used.
Description read_description(const std::string &path);

// A codec object (headphone_step, line_step, mic_gain, headphone_mute, line_mute, mic_mute,
// mixer; each optional) into codec; messages name where and key. codec_value writes all of them.
void read_codec(const kvt_json::Value &value, const std::string &where, const std::string &key,
                kvt_emu::CodecState &codec);
kvt_json::Value codec_value(const kvt_emu::CodecState &codec);

// --product MODEL:SERIAL[:NAME]
EmulatedProduct product_shorthand(const std::string &text);
// --fault SERIAL:FAULT (no-answer, wrong-magic, claim-busy, open-refused, out-hangs,
// chip-not-found, answer-length=N, unplug-after=N), applied to the product with that serial.
void apply_fault_shorthand(Description &description, const std::string &text);
// --chip-fail ENTRY[=RESULT[@AFTER_CALLS]]
ChipFailure chip_failure_shorthand(const std::string &text);
// Adds a failure; a second one for the same entry point is refused (DescriptionError).
void add_chip_failure(Description &description, const ChipFailure &failure, const std::string &where);

}  // namespace kvt_emulate
