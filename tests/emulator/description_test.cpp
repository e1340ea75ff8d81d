// kvt-emulate's product descriptions: what each key of the JSON file and each shorthand sets in
// the emulator's product setup, the messages for a description that cannot be used, and the
// products' state kept from run to run.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "json_value.h"
#include "kvt_comm.h"
#include "product_description.h"
#include "product_state.h"

namespace {

using kvt_emulate::Description;
using kvt_emulate::DescriptionError;
using kvt_emulate::parse_description;

// Turns a parse into a text that the table of refusals can compare: the error's message, or
// "(accepted)" when nothing was thrown. No expected message reads "(accepted)", so a description
// taken by mistake shows up as a plain mismatch. Only DescriptionError is caught; another
// exception type leaves the helper and fails the test.
std::string refusal(const std::string &text) {
    try {
        parse_description(text, "p.json");
    } catch (const DescriptionError &error) {
        return error.what();
    }
    return "(accepted)";
}

TEST(Description, EveryKeyReachesTheProductSetup) {
    // The first product sets every key except "product" and "no_answer", which the second one
    // covers. The second also writes its model in lower case, so the match must not depend on
    // case.
    const Description d = parse_description(R"({
      "products": [
        {"model": "TP7704-4K", "serial": "CAP-1", "name": "Stage left",
         "versions": ["V1.4", "2.0.1", "V3.1.0.7", "V0.9.2", "V5.2.3"],
         "control_lock": true,
         "codec": {"headphone_step": 12, "line_step": 3, "mic_gain": 6, "headphone_mute": true,
                   "mic_mute": true, "mixer": 5},
         "faults": {"answer_length": 13, "wrong_magic": true, "claim_busy": true, "out_hangs": true,
                    "unplug_after": 7, "open_refused": true, "chip_not_found": true}},
        {"model": "kx3510-12g", "serial": null, "product": "KX3510 rack unit",
         "faults": {"no_answer": true}}
      ],
      "chip": {"fail": "openPort", "result": 5, "after_calls": 2}
    })",
                                            "p.json");
    ASSERT_EQ(d.products.size(), 2u);
    const kvt_emulate::EmulatedProduct &capture = d.products[0];
    EXPECT_EQ(capture.setup.serial, "CAP-1");
    EXPECT_TRUE(capture.setup.capture_model);
    // The description gives no "product" here, so the model alone must supply a product text that
    // the library's own detection recognises as type 10.
    EXPECT_EQ(kvt_model_detect_type(capture.setup.product.c_str()), 10);
    EXPECT_EQ(capture.setup.state.name, "Stage left");
    EXPECT_EQ(capture.setup.state.control_lock, 1);
    const std::array<std::uint8_t, 20> versions = {1, 4, 0, 0, 2, 0, 1, 0, 3, 1, 0, 7, 0, 9, 2, 0, 5, 2, 3, 0};
    EXPECT_EQ(capture.setup.state.version_bytes, versions);
    const kvt_emu::CodecState &codec = capture.setup.state.codec;
    EXPECT_EQ(codec.hp_step, 12);
    EXPECT_EQ(codec.line_step, 3);
    EXPECT_EQ(codec.mic_gain, 6);
    // The two mutes set to true share one byte as bits 0 and 2 (0x01 + 0x04 = 0x05); bit 1 stays
    // clear because no key here asks for it.
    EXPECT_EQ(codec.mute_flags, 0x05);
    EXPECT_EQ(codec.mixer, 5);
    // A fault that the description doesn't name stays off, even when the same "faults" object sets
    // others.
    EXPECT_FALSE(capture.faults.no_answer);
    EXPECT_EQ(capture.faults.answer_length, 13u);
    EXPECT_TRUE(capture.faults.wrong_magic);
    EXPECT_TRUE(capture.faults.claim_busy);
    EXPECT_TRUE(capture.faults.out_hangs);
    EXPECT_EQ(capture.faults.unplug_after_commands, 8u);  // 7 answered, gone while taking the 8th
    EXPECT_TRUE(capture.setup.open_refused);
    // The key states the fault while the field states the healthy case, so "chip_not_found": true
    // arrives inverted. Without the key the field is true, as the second product shows.
    EXPECT_FALSE(capture.chip_found);
    // A launcher keeps no record of what the products receive.
    EXPECT_FALSE(capture.setup.record_requests);

    const kvt_emulate::EmulatedProduct &switcher = d.products[1];
    // A null serial gives an empty optional, a product without a serial number. That differs from
    // leaving the key out, which is refused.
    EXPECT_FALSE(switcher.setup.serial.has_value());
    EXPECT_FALSE(switcher.setup.capture_model);
    // A "product" text replaces the one that comes with the model. It must still be recognised as
    // that same model; the refusals below include one that is not.
    EXPECT_EQ(switcher.setup.product, "KX3510 rack unit");
    EXPECT_TRUE(switcher.faults.no_answer);
    EXPECT_TRUE(switcher.chip_found);

    // A single object under "chip" is stored as a list of one, so readers of chip_failures handle
    // both forms alike.
    ASSERT_EQ(d.chip_failures.size(), 1u);
    EXPECT_EQ(d.chip_failures[0].entry, "openPort");
    EXPECT_EQ(d.chip_failures[0].result, 5);
    EXPECT_EQ(d.chip_failures[0].after_calls, 2);

    // Several entry points fail when "chip" is a list; each at most once.
    const Description several = parse_description(
        R"({"products": [], "chip": [{"fail": "openPort"}, {"fail": "AT_EDID_Get_EDID_mode", "result": -1}]})",
        "p.json");
    ASSERT_EQ(several.chip_failures.size(), 2u);
    EXPECT_EQ(several.chip_failures[1].entry, "AT_EDID_Get_EDID_mode");
    EXPECT_EQ(several.chip_failures[1].result, -1);
    try {
        // The message counts failures from 1, so the second "openPort" is reported as chip failure
        // 2.
        parse_description(R"({"products": [], "chip": [{"fail": "openPort"}, {"fail": "openPort"}]})", "p.json");
        ADD_FAILURE() << "an entry point failing twice was taken";
    } catch (const kvt_emulate::DescriptionError &error) {
        EXPECT_STREQ(error.what(), "p.json: chip failure 2: openPort fails already");
    }

    // An empty list is a valid description with nothing attached; only a missing "products" key is
    // refused.
    EXPECT_TRUE(parse_description(R"({"products": []})", "p.json").products.empty());
}

// Goes full circle for each type number: the library's display name goes into a description, and
// the product text that comes out must be detected as the same type. A model whose name and
// product text disagree fails here. Only type 10 may be marked as a capture model.
TEST(Description, EveryCatalogueModelByItsDisplayName) {
    for (int type = 0; type <= 10; ++type) {
        char name[32];
        kvt_model_get_type_name(type, name, sizeof name);
        const Description d =
            parse_description(std::string(R"({"products": [{"model": ")") + name + R"(", "serial": "S"}]})", "p.json");
        ASSERT_EQ(d.products.size(), 1u) << name;
        EXPECT_EQ(kvt_model_detect_type(d.products[0].setup.product.c_str()), type) << name;
        EXPECT_EQ(d.products[0].setup.capture_model, type == 10) << name;
    }
}

// Messages are compared whole, so a change of wording, of the known keys or of the model list has
// to be made here too. Unknown keys are refused rather than ignored, so that a slip such as 'nmae'
// is reported.
TEST(Description, RefusalsNameTheFileTheProductAndTheKey) {
    const struct {
        const char *text;
        // Errors of meaning name the product by its position from 1, followed by its serial number
        // in brackets once that is known. With a missing or non-text serial the brackets are left
        // out. Positions within 'versions' count from 1 as well.
        const char *message;
    } cases[] = {
        {"", "p.json: line 1, column 1: the text ends where a value should be"},
        {"{\"products\": [\n  {\"model\": \"TP7704-4K\",}\n]}", "p.json: line 2, column 25: expected '\"'"},
        {R"({"products": [], "products": []})", "p.json: line 1, column 18: the key 'products' appears twice"},
        {R"([])", "p.json: must be an object, not a list"},
        {R"({})", "p.json: has no 'products' (a list, empty for none)"},
        {R"({"product": []})", "p.json: 'product': not a known key (known: products, chip)"},
        {R"({"products": [{"serial": "A"}]})",
         "p.json: product 1: has no 'model' (one of RIM05, KX3401-12G, "
         "KX3510-12G, KX4606-12G, KX4616, KX8850, KX8862, KD2594-4K, "
         "Heron-Q4K, TP7704-4K)"},
        {R"({"products": [{"model": "TP7704-4K"}]})",
         "p.json: product 1: has no 'serial' (a text, or null for a product without one)"},
        {R"({"products": [{"model": "TP7704", "serial": "A"}]})",
         "p.json: product 1 (A): 'model': 'TP7704' is not a model (models: RIM05, KX3401-12G, KX3510-12G, "
         "KX4606-12G, KX4616, KX8850, KX8862, KD2594-4K, Heron-Q4K, TP7704-4K)"},
        {R"({"products": [{"model": "TP7704-4K", "serial": 7}]})",
         "p.json: product 1: 'serial': must be a text, not a number"},
        {R"({"products": [{"model": "TP7704-4K", "serial": "A"}, {"model": "TP7704-4K", "serial": "B", "nmae": "x"}]})",
         "p.json: product 2 (B): 'nmae': not a known key (known: model, serial, name, product, versions, "
         "control_lock, codec, faults)"},
        {R"({"products": [{"model": "TP7704-4K", "serial": "A", "name": "0123456789012345678901234"}]})",
         "p.json: product 1 (A): 'name': '0123456789012345678901234' has 25 bytes; a device keeps at most 24"},
        {R"({"products": [{"model": "TP7704-4K", "serial": "A", "codec": {"mic_gain": 8}}]})",
         "p.json: product 1 (A): 'codec.mic_gain': must be a number from 0 to 7"},
        {R"({"products": [{"model": "TP7704-4K", "serial": "A", "codec": {"mic_gain": 1.5}}]})",
         "p.json: line 1, column 76: only whole numbers are taken here"},
        {R"({"products": [{"model": "TP7704-4K", "serial": "A", "faults": {"no_answer": 1}}]})",
         "p.json: product 1 (A): 'faults.no_answer': must be true or false, not a number"},
        {R"({"products": [{"model": "TP7704-4K", "serial": "A", "faults": {"answer_length": 0}}]})",
         "p.json: product 1 (A): 'faults.answer_length': must be a number from 1 to 576"},
        {R"({"products": [{"model": "TP7704-4K", "serial": "A", "faults": {"unplug": 3}}]})",
         "p.json: product 1 (A): 'faults.unplug': not a known key (known: no_answer, answer_length, "
         "wrong_magic, claim_busy, out_hangs, unplug_after, open_refused, chip_not_found)"},
        {R"({"products": [{"model": "TP7704-4K", "serial": "A", "versions": ["V1.2"]}]})",
         "p.json: product 1 (A): 'versions': must list 5 versions, not 1"},
        {R"({"products": [{"model": "TP7704-4K", "serial": "A", "versions": ["V1.2.3", "V1.2.3", "V1.2.3", "V1.2.3", "V1.2"]}]})",
         "p.json: product 1 (A): 'versions[1]': 'V1.2.3' must have 2 numbers"},
        {R"({"products": [{"model": "TP7704-4K", "serial": "A", "versions": ["V1.2", "V1.2.3.0", "V1.2.3", "V1.2.3", "V1.2"]}]})",
         "p.json: product 1 (A): 'versions[2]': 'V1.2.3.0' reads back without its last number 0; leave it out"},
        {R"({"products": [{"model": "TP7704-4K", "serial": "A", "versions": ["V1.2", "V1.256.3", "V1.2.3", "V1.2.3", "V1.2"]}]})",
         "p.json: product 1 (A): 'versions[2]': 'V1.256.3' is not a version such as V1.2.3 (numbers 0 to 255)"},
        {R"({"products": [{"model": "TP7704-4K", "serial": "A", "product": "KX3401 Switcher"}]})",
         "p.json: product 1 (A): 'product': 'KX3401 Switcher' is recognised as KX3401-12G, not TP7704-4K"},
        {R"({"products": [], "chip": {"fail": "openport"}})",
         "p.json: 'chip.fail': 'openport' is not an entry point of the chip SDK (for example openPort, "
         "AT_EDID_Get_EDID_mode)"},
        {R"({"products": [], "chip": {"result": 3}})", "p.json: 'chip': has no 'fail' (the entry point that fails)"},
    };
    // The description's text is printed with a mismatch, since the table's entries carry no names.
    for (const auto &test : cases) EXPECT_EQ(refusal(test.text), test.message) << test.text;
}

TEST(Description, ReadsTheFileAndNamesOneThatCannotBeRead) {
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "kvt-description-test.json";
    // The stream is a temporary, destroyed at the end of this statement. That flushes and closes
    // the file before read_description opens it; a named stream could still hold the text in its
    // buffer.
    std::ofstream(file) << R"({"products": [{"model": "KX8850", "serial": "S", "name": "Scaler"}]})";
    EXPECT_EQ(kvt_emulate::read_description(file.string()).products.at(0).setup.state.name, "Scaler");
    // Removing the file makes the same path serve as the missing one for the second half.
    std::filesystem::remove(file);
    try {
        kvt_emulate::read_description(file.string());
        ADD_FAILURE() << "a missing file was read";
    } catch (const DescriptionError &error) {
        EXPECT_EQ(std::string(error.what()), file.string() + ": cannot be read");
    }
}

TEST(Description, Shorthands) {
    Description d;
    // A shorthand takes the model in any case, as the JSON key does, and its name may contain
    // spaces.
    d.products.push_back(kvt_emulate::product_shorthand("tp7704-4k:CAP-1:Stage left"));
    d.products.push_back(kvt_emulate::product_shorthand("RIM05:R-1"));
    EXPECT_EQ(d.products[0].setup.serial, "CAP-1");
    EXPECT_EQ(d.products[0].setup.state.name, "Stage left");
    EXPECT_EQ(kvt_model_detect_type(d.products[1].setup.product.c_str()), 1);
    // Leaving out the third part gives an empty name, not a refusal.
    EXPECT_EQ(d.products[1].setup.state.name, "");

    // Faults find their product by serial number among those already in d, so the products have to
    // be added first. Each call adds to the earlier ones: the three given for CAP-1 must all hold
    // afterwards.
    kvt_emulate::apply_fault_shorthand(d, "CAP-1:no-answer");
    kvt_emulate::apply_fault_shorthand(d, "CAP-1:answer-length=20");
    kvt_emulate::apply_fault_shorthand(d, "CAP-1:chip-not-found");
    kvt_emulate::apply_fault_shorthand(d, "R-1:unplug-after=3");
    kvt_emulate::apply_fault_shorthand(d, "R-1:open-refused");
    EXPECT_TRUE(d.products[0].faults.no_answer);
    EXPECT_EQ(d.products[0].faults.answer_length, 20u);
    EXPECT_FALSE(d.products[0].chip_found);
    // The stored count is one more than the number given: 3 commands are answered and the product
    // goes while taking the 4th. The JSON key "unplug_after" follows the same rule.
    EXPECT_EQ(d.products[1].faults.unplug_after_commands, 4u);
    EXPECT_TRUE(d.products[1].setup.open_refused);

    const kvt_emulate::ChipFailure plain = kvt_emulate::chip_failure_shorthand("openPort");
    // With the entry point alone, the failure returns 1 and begins with the first call.
    EXPECT_EQ(plain.result, 1);
    EXPECT_EQ(plain.after_calls, 0);
    // The full form is ENTRY=RESULT@CALLS: the result is -2, and one call passes before the
    // failure begins.
    const kvt_emulate::ChipFailure counted = kvt_emulate::chip_failure_shorthand("AT_EDID_Flash_Set_table=-2@1");
    EXPECT_EQ(counted.entry, "AT_EDID_Flash_Set_table");
    EXPECT_EQ(counted.result, -2);
    EXPECT_EQ(counted.after_calls, 1);

    // Each message opens with the option and its argument as typed. An empty serial, as in
    // "TP7704-4K::x", is refused like a missing one. A fault that needs a number but comes without
    // "=" counts as unknown, while one with a number out of range is told the range. The lambdas
    // that apply faults refer to d, whose products must still be attached.
    const struct {
        std::function<void()> run;
        const char *message;
    } refusals[] = {
        {[] { kvt_emulate::product_shorthand("TP7704-4K"); }, "--product TP7704-4K: takes MODEL:SERIAL[:NAME]"},
        {[] { kvt_emulate::product_shorthand("TP7704-4K::x"); }, "--product TP7704-4K::x: takes MODEL:SERIAL[:NAME]"},
        {[] { kvt_emulate::product_shorthand("Camera:S"); },
         "--product Camera:S: 'Camera' is not a model (models: RIM05, KX3401-12G, KX3510-12G, KX4606-12G, KX4616, "
         "KX8850, KX8862, KD2594-4K, Heron-Q4K, TP7704-4K)"},
        {[&] { kvt_emulate::apply_fault_shorthand(d, "NOPE:no-answer"); },
         "--fault NOPE:no-answer: no product attached has the serial number 'NOPE'"},
        {[&] { kvt_emulate::apply_fault_shorthand(d, "CAP-1:silent"); },
         "--fault CAP-1:silent: 'silent' is not a fault (no-answer, wrong-magic, claim-busy, open-refused, "
         "out-hangs, chip-not-found, answer-length=N, unplug-after=N)"},
        {[&] { kvt_emulate::apply_fault_shorthand(d, "CAP-1:answer-length"); },
         "--fault CAP-1:answer-length: 'answer-length' is not a fault (no-answer, wrong-magic, claim-busy, "
         "open-refused, out-hangs, chip-not-found, answer-length=N, unplug-after=N)"},
        {[&] { kvt_emulate::apply_fault_shorthand(d, "CAP-1:unplug-after=0"); },
         "--fault CAP-1:unplug-after=0: '0' is not a number from 1 to 2147483647"},
        {[] { kvt_emulate::chip_failure_shorthand("openPort=x"); },
         "--chip-fail openPort=x: 'x' is not a number from -2147483648 to 2147483647"},
    };
    for (const auto &test : refusals) {
        try {
            test.run();
            // Reached only if the shorthand was accepted; without this line a missing exception
            // would pass unnoticed.
            ADD_FAILURE() << "accepted: " << test.message;
        } catch (const DescriptionError &error) {
            EXPECT_EQ(std::string(error.what()), test.message);
        }
    }
}

TEST(KeptState, NamesAndCodecStatesComeBackByTheirSerialNumbers) {
    kvt_emu::ProductState first;
    // The quotation marks check that the name is escaped when written and restored when read.
    first.name = "Kept \"one\"";
    first.codec.hp_step = 20;
    first.codec.mute_flags = 0x02;
    first.codec.mixer = 0x11;
    kvt_emu::ProductState second;
    second.name = "Other";
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "kvt-kept-state-test.products";
    // Two states are kept but only CAP-1 is described below, so the entry for CAP-2 must be passed
    // over without an error.
    std::ofstream(file) << kvt_emulate::kept_state_text({{"CAP-1", first}, {"CAP-2", second}});

    Description d = parse_description(R"({"products": [
        {"model": "TP7704-4K", "serial": "CAP-1", "name": "Described"},
        {"model": "TP7704-4K", "serial": "CAP-9", "name": "Not kept"}]})",
                                      "p.json");
    // Kept state takes precedence over the description: "Described" gives way to the name saved
    // for CAP-1, and the codec fields follow.
    kvt_emulate::apply_kept_state(file.string(), d.products);
    EXPECT_EQ(d.products[0].setup.state.name, first.name);
    EXPECT_EQ(d.products[0].setup.state.codec.hp_step, 20);
    EXPECT_EQ(d.products[0].setup.state.codec.mute_flags, 0x02);
    EXPECT_EQ(d.products[0].setup.state.codec.mixer, 0x11);
    // CAP-9 has no kept entry, so what its description set stays untouched.
    EXPECT_EQ(d.products[1].setup.state.name, "Not kept");

    // This is well-formed JSON and even a valid description, yet it must be refused as a state
    // file. Opening the stream again truncates the file, so nothing of the earlier state remains.
    std::ofstream(file) << "{\"products\": []}";
    try {
        kvt_emulate::apply_kept_state(file.string(), d.products);
        ADD_FAILURE() << "a foreign state file was taken";
    } catch (const DescriptionError &error) {
        EXPECT_EQ(std::string(error.what()),
                  file.string() + ": not a product state file of kvt-emulate (remove it to start afresh)");
    }
    std::filesystem::remove(file);
    kvt_emulate::apply_kept_state(file.string(), d.products);  // no file: nothing kept yet
    // The name restored by the first call is still there: a missing file changes nothing and does
    // not reset the products.
    EXPECT_EQ(d.products[0].setup.state.name, first.name);
}

TEST(Json, StringsAndNumbers) {
    const kvt_json::Value v = kvt_json::parse(R"(["a\"b\\c\/\n\u00e9\ud83d\ude00", -12, 0, true, null, {}])");
    // An assertion that stops the test, because the lines below index the items without a check of
    // their own.
    ASSERT_EQ(v.items().size(), 6u);
    EXPECT_EQ(v.items()[0].string(), "a\"b\\c/\n\xc3\xa9\xf0\x9f\x98\x80");
    EXPECT_EQ(v.items()[1].integer(), -12);
    EXPECT_EQ(v.items()[4].kind(), kvt_json::Value::Kind::null);
    // What the writer gives back reads as the same value.
    EXPECT_EQ(kvt_json::write(kvt_json::parse(kvt_json::write(v))), kvt_json::write(v));
    // In order: a leading zero, a trailing comma, half a surrogate pair, an unknown escape, a raw
    // tab inside a string, a cut-off literal, text after the value, and a missing colon. The C++
    // compiler turns \t into a real tab, so the parser sees the control character and not an
    // escape.
    for (const char *bad : {"01", "[1,]", "\"\\ud83d\"", "\"\\x\"", "\"tab\there\"", "tru", "[1] 2", "{\"a\" 1}"}) {
        EXPECT_THROW(kvt_json::parse(bad), kvt_json::SyntaxError) << bad;
    }
}

}  // namespace
