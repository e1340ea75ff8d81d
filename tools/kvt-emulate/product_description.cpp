// Turning a product description (JSON, or the command line's shorthands) into the emulator's
// product setups, with messages that say which file, product and key are wrong.
#include "product_description.h"

#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include "json_value.h"
#include "kvt_comm.h"
#include "tp7704/rtice_entries.h"

namespace kvt_emulate {
namespace {

using kvt_json::Value;

// Counted in bytes, so a name with multi-byte UTF-8 characters reaches the limit with fewer than
// 24 characters. check_name spells the 24 out again in its message; change both together.
constexpr std::size_t name_max_bytes = 24;    // what a device keeps of a name
// Upper limit for the answer-length fault, both as the JSON key answer_length and as the command
// line's answer-length=N.
constexpr std::int64_t longest_answer = 576;  // a response buffer
// Quoted in the messages of apply_fault_shorthand; a fault added to the chain of comparisons there
// belongs in this list too.
constexpr const char *fault_shorthands =
    "no-answer, wrong-magic, claim-busy, open-refused, out-hangs, chip-not-found, answer-length=N, unplug-after=N";

// The library writes the name into a local buffer whose size it is told; the returned string is a
// copy, so nothing points into the buffer afterwards.
std::string type_name(int type) {
    char name[32];
    kvt_model_get_type_name(type, name, sizeof name);
    return name;
}

// Where a value sits, for messages: "products.json: product 2 (CAP-2): 'codec.mic_gain'".
struct Place {
    std::string where;  // file and product
    std::string key;    // dotted, empty for the product itself

    // The place of a member one level down. From an empty key, "codec" gives "codec"; from there
    // "mic_gain" gives "codec.mic_gain". The file and product part stays the same.
    Place at(const std::string &child) const { return {where, key.empty() ? child : key + "." + child}; }
    // Ends the reading by throwing DescriptionError. Callers rely on it not returning:
    // read_product, for instance, dereferences a pointer right after the check that calls this for
    // null.
    [[noreturn]] void fail(const std::string &what) const {
        throw DescriptionError(where + (key.empty() ? "" : ": '" + key + "'") + ": " + what);
    }
};

// "Unplugged after N exchanges": N are answered, and the product goes while it takes the next.
std::size_t unplug_after_exchanges(std::int64_t exchanges) { return static_cast<std::size_t>(exchanges) + 1; }

// Hands back the same value once its kind is right, so that the readers below can chain the
// accessor onto the call. The accessors of Value do not check the kind themselves: without this, a
// string asked for its integer would quietly answer 0.
const Value &expect(const Value &value, Value::Kind kind, const Place &place) {
    if (value.kind() != kind) {
        place.fail(std::string("must be ") + kvt_json::kind_name(kind) + ", not " + kvt_json::kind_name(value.kind()));
    }
    return value;
}

bool boolean(const Value &value, const Place &place) { return expect(value, Value::Kind::boolean, place).boolean(); }

// Both bounds are included. Callers narrow the result to smaller types such as uint8_t, so the
// range they pass must fit the type they cast to.
std::int64_t integer(const Value &value, const Place &place, std::int64_t low, std::int64_t high) {
    const std::int64_t n = expect(value, Value::Kind::integer, place).integer();
    if (n < low || n > high) place.fail("must be a number from " + std::to_string(low) + " to " + std::to_string(high));
    return n;
}

// The reference points into the parsed document, so it holds just as long as that document does.
const std::string &text(const Value &value, const Place &place) {
    return expect(value, Value::Kind::string, place).string();
}

// Calls each key's reader in the object's order; a key without one is refused, naming those known.
using KeyReaders = std::vector<std::pair<const char *, std::function<void(const Value &, const Place &)>>>;

// Looks at the keys that are present and does not ask for those that are absent: a left-out key
// leaves its target as it was. Callers that need a key check for it themselves, as read_product
// does for 'model' and read_chip for 'fail'. Readers of earlier keys have already written their
// targets when a later key is refused.
void read_object(const Value &object, const Place &place, const KeyReaders &readers) {
    expect(object, Value::Kind::object, place);
    for (const auto &[key, value] : object.members()) {
        bool known = false;
        for (const auto &[name, reader] : readers) {
            if (key == name) {
                reader(value, place.at(key));
                known = true;
            }
        }
        if (!known) {
            std::string names;
            for (const auto &reader : readers) names += std::string(names.empty() ? "" : ", ") + reader.first;
            place.at(key).fail("not a known key (known: " + names + ")");
        }
    }
}

// One firmware version as the library shows it: "V" (optional) and dot-separated numbers 0 to 255,
// as many as the library prints for those bytes (a last number 0 is not printed).
void read_version(const std::string &version, std::size_t min_numbers, std::size_t max_numbers, std::uint8_t *bytes,
                  const Place &place) {
    // A working copy without the "V"; the messages keep quoting the text as it was given.
    std::string digits = version;
    if (!digits.empty() && (digits[0] == 'V' || digits[0] == 'v')) digits.erase(0, 1);
    std::vector<int> numbers;
    std::stringstream stream(digits);
    std::string number;
    while (std::getline(stream, number, '.')) {
        // The tests run from left to right: with one to three digits established, stoi can neither
        // throw nor overflow. "1..2" fails on its empty middle part, "1.256" on the range.
        if (number.empty() || number.size() > 3 || number.find_first_not_of("0123456789") != std::string::npos ||
            std::stoi(number) > 255) {
            place.fail("'" + version + "' is not a version such as V1.2.3 (numbers 0 to 255)");
        }
        numbers.push_back(std::stoi(number));
    }
    // getline gives no empty part after a final dot, so "1.2.3." would pass as three numbers.
    // Clearing them makes the count check below refuse it, as the callers' minimum is at least 2.
    if (!digits.empty() && digits.back() == '.') numbers.clear();
    if (numbers.size() < min_numbers || numbers.size() > max_numbers) {
        place.fail("'" + version + "' must have " + std::to_string(min_numbers) +
                   (min_numbers == max_numbers ? "" : " to " + std::to_string(max_numbers)) + " numbers");
    }
    if (numbers.size() > min_numbers && numbers.back() == 0) {
        place.fail("'" + version + "' reads back without its last number 0; leave it out");
    }
    // Writes just the numbers given. The bytes after them keep what the caller put there, which is
    // why read_versions zeroes the array first.
    for (std::size_t i = 0; i < numbers.size(); ++i) bytes[i] = static_cast<std::uint8_t>(numbers[i]);
}

// The five versions into the device-information bytes: version 1 two numbers, two extra bytes,
// versions 2 to 4 three or four numbers, version 5 two to four.
void read_versions(const Value &value, const Place &place, std::array<std::uint8_t, 20> &bytes) {
    const auto &items = expect(value, Value::Kind::array, place).items();
    if (items.size() != 5) place.fail("must list 5 versions, not " + std::to_string(items.size()));
    // Must come before the versions are read: a left-out fourth number, and the two extra bytes
    // after version 1, stay 0 this way.
    bytes.fill(0);
    // Each version starts a slot of four bytes and has at most four numbers, so none runs into the
    // next. "V1.2.3" as the second version fills bytes 4 to 6 and leaves byte 7 at 0.
    const std::size_t offsets[5] = {0, 4, 8, 12, 16};
    for (std::size_t i = 0; i < 5; ++i) {
        // Counted from 1 for the reader of the message: the second item is 'versions[2]'.
        const Place item{place.where, place.key + "[" + std::to_string(i + 1) + "]"};
        const std::size_t min_numbers = i == 0 || i == 4 ? 2 : 3;
        const std::size_t max_numbers = i == 0 ? 2 : 4;
        read_version(text(items[i], item), min_numbers, max_numbers, bytes.data() + offsets[i], item);
    }
}

// Two of the keys do not land in the Faults structure: open_refused belongs to the product's
// setup, and chip_not_found is stored inverted in chip_found.
void read_faults(const Value &value, const Place &place, EmulatedProduct &product) {
    kvt_emu::Faults &faults = product.faults;
    // Makes a reader that stores a boolean in the given field. It holds a reference to that field,
    // which lives in the product and so outlasts the read_object call below.
    auto flag = [](bool &target) { return [&target](const Value &v, const Place &p) { target = boolean(v, p); }; };
    read_object(value, place,
                {
                    {"no_answer", flag(faults.no_answer)},
                    {"answer_length",
                     [&](const Value &v, const Place &p) {
                         faults.answer_length = static_cast<std::size_t>(integer(v, p, 1, longest_answer));
                     }},
                    {"wrong_magic", flag(faults.wrong_magic)},
                    {"claim_busy", flag(faults.claim_busy)},
                    {"out_hangs", flag(faults.out_hangs)},
                    {"unplug_after",
                     [&](const Value &v, const Place &p) {
                         // The limit is checked on the number as written, before one is added: 3
                         // in the description becomes 4 in the setup.
                         faults.unplug_after_commands = unplug_after_exchanges(integer(v, p, 1, INT32_MAX));
                     }},
                    {"open_refused", flag(product.setup.open_refused)},
                    {"chip_not_found", [&](const Value &v, const Place &p) { product.chip_found = !boolean(v, p); }},
                });
}

// The common starting point for products from JSON, from --product and from the defaults: the
// catalogue's setup for the model, which the callers then adjust.
EmulatedProduct catalogue_entry(int type, const std::string &serial) {
    EmulatedProduct product;
    product.setup = kvt_emu::catalogue_product(type, serial);
    // A launcher runs for hours and nobody reads the record.
    product.setup.record_requests = false;
    return product;
}

void check_name(const std::string &name, const Place &place) {
    if (name.size() > name_max_bytes) {
        place.fail("'" + name + "' has " + std::to_string(name.size()) + " bytes; a device keeps at most 24");
    }
}

// model_type_named answers 0 when nothing matches, but type 0 has a name of its own. The second
// test tells the two apart: that name is accepted when spelled exactly, while the names of types 1
// to 10 match in either case.
int model_type(const std::string &name, const Place &place) {
    const int type = model_type_named(name);
    if (type == 0 && type_name(0) != name) place.fail("'" + name + "' is not a model (models: " + model_names() + ")");
    return type;
}

// Model and serial are looked up ahead of the other keys, wherever they stand in the object. The
// model decides the catalogue entry that the other keys modify and the type that 'product' is
// checked against, and the serial makes the messages easier to place.
EmulatedProduct read_product(const Value &value, const Place &place) {
    expect(value, Value::Kind::object, place);
    const Value *model = value.find("model");
    if (model == nullptr) place.fail("has no 'model' (one of " + model_names() + ")");
    const Value *serial = value.find("serial");
    if (serial == nullptr) place.fail("has no 'serial' (a text, or null for a product without one)");
    Place named = place;
    // Messages from here on read like "products.json: product 2 (CAP-2): ...". A serial of another
    // kind adds nothing here and is either taken as null or refused below.
    if (serial->kind() == Value::Kind::string) named.where += " (" + serial->string() + ")";

    const int type = model_type(text(*model, named.at("model")), named.at("model"));
    EmulatedProduct product = catalogue_entry(type, "");
    if (serial->kind() == Value::Kind::null) {
        // Without a serial the product is still attached, but apply_fault_shorthand skips it, so
        // --fault cannot reach it; its faults have to be given in the description.
        product.setup.serial.reset();
    } else {
        product.setup.serial = text(*serial, named.at("serial"));
    }
    kvt_emu::ProductState &state = product.setup.state;
    // The empty readers for model and serial are needed: both were handled above, and read_object
    // would otherwise refuse them as unknown keys.
    read_object(
        value, named,
        {
            {"model", [](const Value &, const Place &) {}},
            {"serial", [](const Value &, const Place &) {}},
            {"name",
             [&](const Value &v, const Place &p) {
                 state.name = text(v, p);
                 check_name(state.name, p);
             }},
            {"product",
             [&](const Value &v, const Place &p) {
                 const std::string &product_string = text(v, p);
                 // Asks the library itself which model it sees in this string. A string recognised
                 // as another model would make the emulated device contradict its own description.
                 const int detected = kvt_model_detect_type(product_string.c_str());
                 if (detected != type) {
                     p.fail("'" + product_string + "' is recognised as " + type_name(detected) + ", not " +
                            type_name(type));
                 }
                 product.setup.product = product_string;
             }},
            {"versions", [&](const Value &v, const Place &p) { read_versions(v, p, state.version_bytes); }},
            {"control_lock", [&](const Value &v, const Place &p) { state.control_lock = boolean(v, p) ? 1 : 0; }},
            {"codec", [&](const Value &v, const Place &p) { read_codec(v, p.where, p.key, state.codec); }},
            {"faults", [&](const Value &v, const Place &p) { read_faults(v, p, product); }},
        });
    return product;
}

// The macro list in rtice_entries.h is expanded with a macro that turns each entry's name into a
// string and drops its other arguments, so these names follow that list without a second copy.
std::vector<std::string> entry_point_names() {
#define KVT_ENTRY_NAME(name, ...) #name,
    return {KVT_RTICE_ENTRY_POINTS(KVT_ENTRY_NAME)};
#undef KVT_ENTRY_NAME
}

// Names are compared exactly, case included. A misspelt entry point is reported here and does not
// become a failure that never happens.
void check_entry(const std::string &entry, const Place &place) {
    for (const std::string &name : entry_point_names()) {
        if (name == entry) return;
    }
    place.fail("'" + entry + "' is not an entry point of the chip SDK (for example openPort, AT_EDID_Get_EDID_mode)");
}

// Only 'fail' is required; without 'result' or 'after_calls' the defaults of ChipFailure stand.
// The flag is needed because read_object does not notice an absent key.
ChipFailure read_chip(const Value &value, const Place &place) {
    ChipFailure failure;
    bool has_entry = false;
    read_object(
        value, place,
        {
            {"fail",
             [&](const Value &v, const Place &p) {
                 failure.entry = text(v, p);
                 check_entry(failure.entry, p);
                 has_entry = true;
             }},
            {"result", [&](const Value &v,
                           const Place &p) { failure.result = static_cast<int>(integer(v, p, INT32_MIN, INT32_MAX)); }},
            {"after_calls",
             [&](const Value &v, const Place &p) {
                 failure.after_calls = static_cast<int>(integer(v, p, 0, INT32_MAX));
             }},
        });
    if (!has_entry) place.fail("has no 'fail' (the entry point that fails)");
    return failure;
}

// "NAME=N" → N within low..high; anything else is refused with the shorthand's form.
std::int64_t shorthand_number(const std::string &text, std::int64_t low, std::int64_t high, const Place &place) {
    std::int64_t n = 0;
    std::size_t used = 0;
    try {
        n = std::stoll(text, &used);
    } catch (const std::exception &) {
        used = 0;
    }
    if (used == 0 || used != text.size() || n < low || n > high) {
        place.fail("'" + text + "' is not a number from " + std::to_string(low) + " to " + std::to_string(high));
    }
    return n;
}

}  // namespace

// Changes just the settings whose keys are present and leaves the rest of codec alone. File and
// key come as plain strings because Place is private to this source file.
void read_codec(const Value &value, const std::string &where, const std::string &key, kvt_emu::CodecState &codec) {
    const Place place{where, key};
    // Makes a reader that sets or clears one bit and keeps the others. With mute_flags 5
    // (headphone and microphone), "headphone_mute": false gives 5 & ~1 = 4. The bit is captured by
    // value, since the readers run after this call has returned.
    auto mute = [&codec](int bit) {
        return [&codec, bit](const Value &v, const Place &p) {
            const auto mask = static_cast<std::uint8_t>(1u << bit);
            codec.mute_flags =
                static_cast<std::uint8_t>(boolean(v, p) ? codec.mute_flags | mask : codec.mute_flags & ~mask);
        };
    };
    read_object(
        value, place,
        {
            {"headphone_step",
             [&](const Value &v, const Place &p) { codec.hp_step = static_cast<std::uint8_t>(integer(v, p, 0, 255)); }},
            {"line_step", [&](const Value &v,
                              const Place &p) { codec.line_step = static_cast<std::uint8_t>(integer(v, p, 0, 255)); }},
            {"mic_gain",
             [&](const Value &v, const Place &p) { codec.mic_gain = static_cast<std::uint8_t>(integer(v, p, 0, 7)); }},
            {"headphone_mute", mute(0)},
            {"line_mute", mute(1)},
            {"mic_mute", mute(2)},
            {"mixer",
             [&](const Value &v, const Place &p) { codec.mixer = static_cast<std::uint8_t>(integer(v, p, 0, 31)); }},
        });
}

// The counterpart of read_codec: same keys, and the masks 1, 2 and 4 are its bits 0, 1 and 2. A
// setting added to one must be added to the other, or read_codec refuses the key or never sees it.
kvt_json::Value codec_value(const kvt_emu::CodecState &codec) {
    return Value::of_object({
        {"headphone_step", Value::of_integer(codec.hp_step)},
        {"line_step", Value::of_integer(codec.line_step)},
        {"mic_gain", Value::of_integer(codec.mic_gain)},
        {"headphone_mute", Value::of_bool((codec.mute_flags & 1) != 0)},
        {"line_mute", Value::of_bool((codec.mute_flags & 2) != 0)},
        {"mic_mute", Value::of_bool((codec.mute_flags & 4) != 0)},
        {"mixer", Value::of_integer(codec.mixer)},
    });
}

// main uses these when neither --products, --product nor --none is given, and prints them in the
// usage text, where it dereferences each serial; a default product therefore needs one.
Description default_products() {
    Description description;
    const struct {
        int type;
        const char *serial;
        const char *name;
    } defaults[] = {{10, "TP7704-000001", "Studio capture"}, {3, "KX3510-000002", "Desk switcher"}};
    for (const auto &entry : defaults) {
        EmulatedProduct product = catalogue_entry(entry.type, entry.serial);
        product.setup.state.name = entry.name;
        description.products.push_back(product);
    }
    return description;
}

// Gives the type from 1 to 10 whose library name matches without regard to case, or 0 for none.
// The lengths are compared first, which keeps the index inside both strings.
int model_type_named(const std::string &name) {
    for (int type = 1; type <= 10; ++type) {
        const std::string known = type_name(type);
        bool same = known.size() == name.size();
        for (std::size_t i = 0; same && i < name.size(); ++i) {
            // tolower is undefined for negative values, which a plain char can hold for bytes
            // above 127; hence the casts.
            same =
                std::tolower(static_cast<unsigned char>(known[i])) == std::tolower(static_cast<unsigned char>(name[i]));
        }
        if (same) return type;
    }
    return 0;
}

std::string model_names() {
    std::string names;
    for (int type = 1; type <= 10; ++type) names += (type == 1 ? "" : ", ") + type_name(type);
    return names;
}

// The source goes in front of each message, so the text need not come from a file. The first
// mistake throws, and the products read up to then are dropped.
Description parse_description(const std::string &text, const std::string &source) {
    Value document;
    try {
        document = kvt_json::parse(text);
    } catch (const kvt_json::SyntaxError &error) {
        throw DescriptionError(source + ": " + error.what());
    }
    const Place top{source, ""};
    Description description;
    // Tells a missing 'products' from an empty list: the latter is a valid way to ask for no
    // products.
    bool has_products = false;
    read_object(document, top,
                {
                    {"products",
                     [&](const Value &v, const Place &p) {
                         const auto &items = expect(v, Value::Kind::array, p).items();
                         for (std::size_t i = 0; i < items.size(); ++i) {
                             const Place product{source + ": product " + std::to_string(i + 1), ""};
                             description.products.push_back(read_product(items[i], product));
                         }
                         has_products = true;
                     }},
                    {"chip",
                     [&](const Value &v, const Place &p) {
                         // One failing entry point, or a list of them.
                         if (v.kind() != Value::Kind::array) {
                             // A single object has no position to report, so the message names the
                             // key; items of a list are numbered from 1 below.
                             add_chip_failure(description, read_chip(v, p), source + ": 'chip'");
                             return;
                         }
                         const auto &items = v.items();
                         for (std::size_t i = 0; i < items.size(); ++i) {
                             const Place item{source + ": chip failure " + std::to_string(i + 1), ""};
                             add_chip_failure(description, read_chip(items[i], item), item.where);
                         }
                     }},
                });
    if (!has_products) top.fail("has no 'products' (a list, empty for none)");
    return description;
}

Description read_description(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw DescriptionError(path + ": cannot be read");
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) throw DescriptionError(path + ": cannot be read");
    return parse_description(text, path);
}

// Split at the first two colons, so a serial given this way cannot contain one, while a name can:
// in "M:S1:Desk: left" the name is "Desk: left". Without a second colon the catalogue's name
// stays.
EmulatedProduct product_shorthand(const std::string &text) {
    const Place place{"--product " + text, ""};
    const std::size_t first = text.find(':');
    if (first == std::string::npos || first + 1 >= text.size()) place.fail("takes MODEL:SERIAL[:NAME]");
    const std::size_t second = text.find(':', first + 1);
    const std::string serial =
        text.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    // Reached for "MODEL::NAME", where something follows the first colon but the serial between
    // the two is empty.
    if (serial.empty()) place.fail("takes MODEL:SERIAL[:NAME]");
    EmulatedProduct product = catalogue_entry(model_type(text.substr(0, first), place), serial);
    if (second != std::string::npos) {
        product.setup.state.name = text.substr(second + 1);
        check_name(product.setup.state.name, place);
    }
    return product;
}

// Works on the products already in the description, so it has to run after they have been added,
// as describe in main does.
void apply_fault_shorthand(Description &description, const std::string &text) {
    const Place place{"--fault " + text, ""};
    // Split at the last colon, since no fault contains one: a serial from a JSON description may
    // have colons of its own.
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) place.fail("takes SERIAL:FAULT");
    const std::string serial = text.substr(0, colon);
    const std::string fault = text.substr(colon + 1);
    const std::size_t equals = fault.find('=');
    const std::string kind = fault.substr(0, equals);
    const std::string number = equals == std::string::npos ? "" : fault.substr(equals + 1);
    const bool counted = kind == "answer-length" || kind == "unplug-after";
    // True in two cases: a counted fault without "=", such as "unplug-after", and a plain one with
    // it, such as "no-answer=1". An unknown kind without "=" passes here and is refused in the
    // loop.
    if (counted == (equals == std::string::npos)) {
        place.fail("'" + fault + "' is not a fault (" + fault_shorthands + ")");
    }
    bool found = false;
    // Goes on after a match, so products that share a serial number all get the fault.
    for (EmulatedProduct &product : description.products) {
        if (!product.setup.serial || *product.setup.serial != serial) continue;
        found = true;
        kvt_emu::Faults &faults = product.faults;
        if (kind == "no-answer") faults.no_answer = true;
        else if (kind == "wrong-magic") faults.wrong_magic = true;
        else if (kind == "claim-busy") faults.claim_busy = true;
        else if (kind == "out-hangs") faults.out_hangs = true;
        else if (kind == "open-refused") product.setup.open_refused = true;
        else if (kind == "chip-not-found") product.chip_found = false;
        else if (kind == "answer-length")
            faults.answer_length = static_cast<std::size_t>(shorthand_number(number, 1, longest_answer, place));
        else if (kind == "unplug-after")
            faults.unplug_after_commands = unplug_after_exchanges(shorthand_number(number, 1, INT32_MAX, place));
        else place.fail("'" + fault + "' is not a fault (" + fault_shorthands + ")");
    }
    // Also the answer to an unknown fault for an unknown serial, because the fault's name is first
    // compared once a product matches.
    if (!found) place.fail("no product attached has the serial number '" + serial + "'");
}

// One failure per entry point, whether it comes from the description or from --chip-fail; both go
// through here, so a command line cannot override what the file says but is refused.
void add_chip_failure(Description &description, const ChipFailure &failure, const std::string &where) {
    for (const ChipFailure &known : description.chip_failures) {
        if (known.entry == failure.entry) throw DescriptionError(where + ": " + failure.entry + " fails already");
    }
    description.chip_failures.push_back(failure);
}

// "openPort=5@2" gives entry openPort, result 5 and after_calls 2. "openPort" alone keeps the
// defaults of ChipFailure. The count cannot be given without a result: in "openPort=@2" the empty
// result is refused as not a number.
ChipFailure chip_failure_shorthand(const std::string &text) {
    const Place place{"--chip-fail " + text, ""};
    ChipFailure failure;
    const std::size_t equals = text.find('=');
    failure.entry = text.substr(0, equals);
    check_entry(failure.entry, place);
    if (equals == std::string::npos) return failure;
    const std::string rest = text.substr(equals + 1);
    const std::size_t at = rest.find('@');
    failure.result = static_cast<int>(shorthand_number(rest.substr(0, at), INT32_MIN, INT32_MAX, place));
    if (at != std::string::npos)
        failure.after_calls = static_cast<int>(shorthand_number(rest.substr(at + 1), 0, INT32_MAX, place));
    return failure;
}

}  // namespace kvt_emulate
