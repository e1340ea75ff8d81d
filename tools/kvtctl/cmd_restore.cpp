// restore: the capture model's full factory restore, after the user has confirmed it.
#include <string>

#include "chip_connection.h"
#include "cli.h"
#include "confirm.h"
#include "failure.h"
#include "product.h"

namespace kvtctl {

// Only the serial number is accepted as an argument. The model check comes before the question,
// and the product is opened only after a yes. A failed restore throws in check, so the report with
// restored set to true is reached only on success.
void run_restore(Context &context) {
    const std::string &serial = context.word(0, "SERIAL");
    context.at_most(1);
    const kvt_model_entry entry = find_product(serial);
    require_capture_model(entry, "restore");
    if (!context.line.yes && !confirmed("Restore " + serial +
                                        " to its factory state? This resets the capture chip, the audio codec and "
                                        "the configuration data.")) {
        throw Failure{exit_failed, "restore of " + serial + " cancelled; nothing was changed"};
    }
    OpenProduct product(entry);
    // Declared after product, so it is destroyed first, while the product is still open.
    ChipConnection chip(serial);
    check(kvt_tp7704_full_restore(product.handle()), "cannot restore " + serial);
    Node report = Node::object();
    report.add("serial_number", Node::text(serial));
    report.add("restored", Node::boolean(true));
    context.out.report(report);
}

}  // namespace kvtctl
