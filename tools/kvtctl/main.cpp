// kvtctl: the command-line tool over kvt_comm's public interface.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "arguments.h"
#include "cli.h"
#include "failure.h"
#include "kvt_comm.h"
#include "library_output.h"
#include "messages.h"
#include "terminal.h"

namespace kvtctl {
namespace {

// Usage errors are found before the library is touched, so they change nothing anywhere.
const Command &command_to_run(const CommandLine &line) {
    const Command *command = find_command(line.command);
    if (command == nullptr) usage_error("unknown command '" + line.command + "' (see 'kvtctl --help')");
    for (const auto &option : line.options) {
        bool accepted = false;
        for (const CommandOption &accepts : command->options) accepted = accepted || accepts.name == option.first;
        if (!accepted) {
            usage_error("'" + line.command + "' takes no option '--" + option.first + "' (see 'kvtctl " + line.command +
                        " --help')");
        }
    }
    if (line.yes && !command->asks_confirmation) usage_error("'" + line.command + "' takes no option '--yes'");
    return *command;
}

// Help and versions, which need no library call beyond the version text.
int print_asked_text(const CommandLine &line) {
    if (line.version) {
        print_versions(stdout);
        finish_output(stdout);
        return exit_ok;
    }
    const Command *topic = line.words.empty() ? nullptr : find_command(line.words.front());
    if (!line.words.empty() && topic == nullptr) {
        usage_error("unknown command '" + line.words.front() + "' (see 'kvtctl --help')");
    }
    const bool asked = line.help || line.command == "help";
    std::FILE *stream = asked ? stdout : stderr;
    if (topic != nullptr) {
        print_command_help(stream, *topic);
    } else {
        print_overview(stream);
    }
    finish_output(stream);
    return asked ? exit_ok : exit_usage;
}

void run_command(const Command &command, CommandLine line, Output &out) {
    // SERIAL left out: the only product of the kind takes its place as the first word.
    if (command.product != ProductKind::none && !serial_given(command, line)) {
        line.words.insert(line.words.begin(), only_product_serial(command.product));
    }
    Context context{line, out};
    command.run(context);
}

int run(const std::vector<std::string> &args) {
    use_utf8_console();
    const CommandLine line = parse_command_line(args);
    if (line.version || line.command.empty() || line.command == "help") return print_asked_text(line);
    const Command &command = command_to_run(line);
    if (line.help) {
        print_command_help(stdout, command);
        finish_output(stdout);
        return exit_ok;
    }
    // A progress line only where a person reads it, and never in the way of a JSON document.
    const bool progress = !line.json && is_terminal(stderr);
    take_library_output(line.verbose);
    use_message_stream(stderr, progress);
    Output out(stdout, line.json);
    check(kvt_comm_init(), "cannot initialise the library");
    try {
        run_command(command, line, out);
    } catch (...) {
        kvt_comm_cleanup();
        throw;
    }
    kvt_comm_cleanup();
    return exit_ok;
}

}  // namespace
}  // namespace kvtctl

int main(int argc, char **argv) {
    try {
        return kvtctl::run(kvtctl::command_arguments(argc, argv));
    } catch (const kvtctl::Failure &failure) {
        kvtctl::say(failure.message);
        return failure.exit_status;
    } catch (const std::exception &error) {
        kvtctl::say(error.what());
        return kvtctl::exit_failed;
    }
}
