// list, info, name: what every recognised product answers over its USB connection.
#include <cstring>

#include "cli.h"
#include "failure.h"
#include "product.h"

namespace kvtctl {

namespace {

// Lists the connected products, describes one, and shows or changes its name. run_list scans and
// opens the products one by one, while run_info and run_name look one up by serial number and open
// it. All three get the name through device_name, which asks the device itself and throws when it
// cannot be read; run_list alone catches that, so a single failing product does not end the list.
std::string device_name(const OpenProduct &product) {
    char name[KVT_FRAME_SIZE] = {};
    check_device(kvt_device_get_name(product.device(), name, static_cast<int32_t>(sizeof name)),
                 "cannot read the name of " + product.serial());
    return name;
}

}  // namespace

void run_list(Context &context) {
    context.at_most(0);
    Node report = Node::object();
    Node &rows = report.add("products", Node::array());
    for (const kvt_model_entry &entry : scan_products()) {
        Node &row = rows.push(Node::object());
        row.add("model", Node::text(model_name(entry.model_type)));
        row.add("serial_number", Node::text(serial_of(entry)));
        row.add("product", Node::text(entry.product_name));
        // The name needs the device itself; one that cannot be opened still gets its row.
        try {
            OpenProduct product(entry);
            // The name is read before add is called, so a failure here leaves the row without a
            // "name" and the handler adds it just once.
            row.add("name", Node::text(device_name(product)));
        } catch (const Failure &) {
            row.add("name", Node::null_value());
        }
    }
    context.out.report(report);
}

void run_info(Context &context) {
    const std::string &serial = context.word(0, "SERIAL");
    context.at_most(1);
    const kvt_model_entry entry = find_product(serial);
    OpenProduct product(entry);
    kvt_version_info versions;
    std::memset(&versions, 0, sizeof versions);
    check_device(kvt_device_get_info(product.device(), &versions), "cannot read the firmware versions of " + serial);
    // Sized after the library's own product field, so the buffer follows if that field changes.
    char product_string[sizeof entry.info.product] = {};
    check_device(
        kvt_device_get_product_name(product.device(), product_string, static_cast<int32_t>(sizeof product_string)),
        "cannot read the product string of " + serial);

    Node report = Node::object();
    report.add("serial_number", Node::text(serial_of(entry)));
    report.add("model", Node::text(model_name(entry.model_type)));
    report.add("product", Node::text(product_string));
    report.add("name", Node::text(device_name(product)));
    Node &firmware = report.add("firmware_versions", Node::array());
    // Each version is a fixed-size character array, but the loop variable is a plain pointer, so
    // the length has to come from the array's element.
    for (const char *version : versions.version)
        firmware.push(Node::text(fixed_text(version, sizeof versions.version[0])));
    report.add("controllable", Node::boolean(versions.controllable != 0));
    context.out.report(report);
}

// Without a second word the name is only shown. A new name is checked before the product is looked
// up, so a bad one never reaches the device.
void run_name(Context &context) {
    const std::string &serial = context.word(0, "SERIAL");
    context.at_most(2);
    const bool renaming = context.has_word(1);
    if (renaming) {
        const std::string &name = context.line.words[1];
        // size() counts bytes, not characters: "é" in UTF-8 uses up 2 of the KVT_DEVICE_NAME_MAX.
        if (name.empty() || name.size() > KVT_DEVICE_NAME_MAX) {
            usage_error("a device name has 1 to " + std::to_string(KVT_DEVICE_NAME_MAX) + " bytes; '" + name +
                        "' has " + std::to_string(name.size()));
        }
    }
    const kvt_model_entry entry = find_product(serial);
    OpenProduct product(entry);
    if (renaming) {
        check_device(kvt_device_set_name(product.device(), context.line.words[1].c_str()), "cannot rename " + serial);
    }
    Node report = Node::object();
    report.add("serial_number", Node::text(serial_of(entry)));
    // Read from the device again after a rename, so the report shows the name it now returns
    // rather than the argument.
    report.add("name", Node::text(device_name(product)));
    context.out.report(report);
}

}  // namespace kvtctl
