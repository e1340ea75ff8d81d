// kvtctl: the command-line tool over kvt_comm's public interface.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "cli.h"
#include "failure.h"
#include "kvt_comm.h"
#include "library_output.h"

namespace kvtctl {
namespace {

// Usage errors are found before the library is touched, so they change nothing anywhere.
const Command &command_to_run(const CommandLine &line) {
    const Command *command = find_command(line.command);
    if (command == nullptr) usage_error("unknown command '" + line.command + "' (see 'kvtctl --help')");
    for (const auto &option : line.options) {
        bool accepted = false;
        for (const std::string &name : command->options) accepted = accepted || name == option.first;
        if (!accepted) {
            usage_error("'" + line.command + "' takes no option '--" + option.first + "' (see 'kvtctl " +
                        line.command + " --help')");
        }
    }
    if (line.yes && !command->asks_confirmation) usage_error("'" + line.command + "' takes no option '--yes'");
    return *command;
}

int run(const std::vector<std::string> &args) {
    const CommandLine line = parse_command_line(args);
    if (line.command.empty() || line.command == "help") {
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
        return asked ? exit_ok : exit_usage;
    }
    const Command &command = command_to_run(line);
    if (line.help) {
        print_command_help(stdout, command);
        return exit_ok;
    }
    Output out(divert_library_output(line.verbose), line.json);
    Context context{line, out};
    check(kvt_comm_init(), "cannot initialise the library");
    try {
        command.run(context);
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
        return kvtctl::run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const kvtctl::Failure &failure) {
        std::fprintf(stderr, "kvtctl: %s\n", failure.message.c_str());
        return failure.exit_status;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "kvtctl: %s\n", error.what());
        return kvtctl::exit_failed;
    }
}
