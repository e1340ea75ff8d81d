/*
 * Carries product names and codec states from one run to the next as JSON keyed by serial number.
 * Writing builds a "products" object with one entry for each serial, and reading parses that same
 * shape and lays it over products that already exist, so a kept entry never adds a product. The
 * codec part goes through codec_value one way and read_codec the other, so both must agree on its
 * keys.
 */
#include "product_state.h"

#include <fstream>
#include <iterator>

#include "json_value.h"

namespace kvt_emulate {

std::string product_state_file(const std::string &chip_state_file) { return chip_state_file + ".products"; }

// Entries are applied as they are read, so a bad one that throws leaves the products matched
// before it already changed.
void apply_kept_state(const std::string &path, std::vector<EmulatedProduct> &products) {
    std::ifstream file(path, std::ios::binary);
    // A file that exists but cannot be opened also ends here, and the products keep the state they
    // came with.
    if (!file) return;
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    kvt_json::Value document;
    try {
        document = kvt_json::parse(text);
    } catch (const kvt_json::SyntaxError &error) {
        throw DescriptionError(path + ": " + error.what());
    }
    const kvt_json::Value *kept =
        document.kind() == kvt_json::Value::Kind::object ? document.find("products") : nullptr;
    if (kept == nullptr || kept->kind() != kvt_json::Value::Kind::object) {
        throw DescriptionError(path + ": not a product state file of kvt-emulate (remove it to start afresh)");
    }
    for (const auto &[serial, entry] : kept->members()) {
        const std::string where = path + ": product " + serial;
        const kvt_json::Value *name = entry.kind() == kvt_json::Value::Kind::object ? entry.find("name") : nullptr;
        const kvt_json::Value *codec = entry.kind() == kvt_json::Value::Kind::object ? entry.find("codec") : nullptr;
        if (name == nullptr || name->kind() != kvt_json::Value::Kind::string || codec == nullptr) {
            throw DescriptionError(where + ": needs a 'name' text and a 'codec' object");
        }
        // The loop runs on after a match, so products sharing a serial all get the entry; one that
        // matches none is skipped.
        for (EmulatedProduct &product : products) {
            if (!product.setup.serial || *product.setup.serial != serial) continue;
            product.setup.state.name = name->string();
            read_codec(*codec, where, "codec", product.setup.state.codec);
        }
    }
}

std::string kept_state_text(const std::vector<KeptState> &products) {
    std::vector<std::pair<std::string, kvt_json::Value>> members;
    for (const KeptState &product : products) {
        kvt_json::Value entry = kvt_json::Value::of_object({
            {"name", kvt_json::Value::of_string(product.state.name)},
            {"codec", codec_value(product.state.codec)},
        });
        bool replaced = false;
        // A repeated serial is overwritten in place: A, B, A gives A with its second state, then
        // B.
        for (auto &member : members) {
            if (member.first == product.serial) {
                member.second = entry;
                replaced = true;
            }
        }
        if (!replaced) members.emplace_back(product.serial, entry);
    }
    return kvt_json::write(kvt_json::Value::of_object({{"products", kvt_json::Value::of_object(std::move(members))}}));
}

}  // namespace kvt_emulate
