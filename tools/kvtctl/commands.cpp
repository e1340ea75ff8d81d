// The table of commands: what each takes, its help text, and the function that runs it.
#include "cli.h"

#include "kvt_comm.h"

namespace kvtctl {

void run_list(Context &context);
void run_info(Context &context);
void run_name(Context &context);

const std::vector<Command> &commands() {
    static const std::vector<Command> table = {
        {"list", "list", "list the attached products: model, serial number, product string, name",
         "Products of every recognised model are listed. The name is the user-visible name kept by\n"
         "the device; it shows as '-' when the device cannot be opened (another program holds it).\n",
         {}, false, run_list},
        {"info", "info SERIAL", "show a product's firmware versions, control flag, name and product string",
         "controllable is 'no' when the device has its control lock set.\n", {}, false, run_info},
        {"name", "name SERIAL [NEW]", "show a product's name, or set it to NEW (1 to 24 bytes)",
         "The name is read back from the device after a change.\n", {}, false, run_name},
        {"version", "version", "show the version of the kvt_comm library in use", "", {}, false, run_version},
    };
    return table;
}

void run_version(Context &context) {
    context.at_most(0);
    Node report = Node::object();
    report.add("library_version", Node::text(kvt_comm_get_version_string()));
    context.out.report(report);
}

}  // namespace kvtctl
