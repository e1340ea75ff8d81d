// restore: the capture model's full factory restore, after the user has confirmed it.
#include <cctype>
#include <cstdio>
#include <string>

#include "chip_connection.h"
#include "cli.h"
#include "failure.h"
#include "messages.h"
#include "product.h"
#include "terminal.h"

namespace kvtctl {

namespace {

// Anything but y or yes, end of input included, keeps the device as it is.
bool confirmed(const std::string &serial) {
    std::FILE *const question = message_stream();
    std::fprintf(question,
                 "Restore %s to its factory state? This resets the capture chip, the audio codec and the "
                 "configuration data. [y/N] ",
                 display_text(serial).c_str());
    std::fflush(question);
    char answer[16] = {};
    const bool answered = std::fgets(answer, sizeof answer, stdin) != nullptr;
    // Only a terminal echoes the answer and its line end; otherwise end the question's line here.
    if (!answered || !is_terminal(stdin)) std::fputc('\n', question);
    if (!answered) return false;
    std::string word(answer);
    while (!word.empty() && (word.back() == '\n' || word.back() == '\r')) word.pop_back();
    for (char &c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return word == "y" || word == "yes";
}

}  // namespace

void run_restore(Context &context) {
    const std::string &serial = context.word(0, "SERIAL");
    context.at_most(1);
    const kvt_model_entry entry = find_product(serial);
    require_capture_model(entry, "restore");
    if (!context.line.yes && !confirmed(serial)) {
        throw Failure{exit_failed, "restore of " + serial + " cancelled; nothing was changed"};
    }
    OpenProduct product(entry);
    ChipConnection chip(serial);
    check(kvt_tp7704_full_restore(product.handle()), "cannot restore " + serial);
    Node report = Node::object();
    report.add("serial_number", Node::text(serial));
    report.add("restored", Node::boolean(true));
    context.out.report(report);
}

}  // namespace kvtctl
