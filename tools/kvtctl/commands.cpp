#include "cli.h"

#include "kvt_comm.h"

namespace kvtctl {

const std::vector<Command> &commands() {
    static const std::vector<Command> table = {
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
