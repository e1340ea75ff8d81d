/*
 * Turns the argument words into a CommandLine, gives commands checked access to it, and prints
 * results and help. Parsing only sorts words into command, arguments and options; whether the
 * command exists or its arguments fit is left to find_command and the Context methods. The table
 * from commands() drives option lookup, serial detection and the help texts alike. Bad input goes
 * to usage_error, which must not return, since the code after it relies on the check having
 * passed.
 */
#include "cli.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "failure.h"

namespace kvtctl {

namespace {

// The option of that name among the commands' options, or null.
const CommandOption *find_option(const std::string &name) {
    // The first match wins whichever command was typed, so commands sharing an option name must
    // agree on whether it takes a value. The pointer returned leads into the table, which has to
    // outlive the call.
    for (const Command &command : commands()) {
        for (const CommandOption &option : command.options) {
            if (option.name == name) return &option;
        }
    }
    return nullptr;
}

// "-6", "-0.5", "-.5": negative numbers are arguments (volumes and gains go below zero).
bool is_negative_number(const std::string &word) {
    // The cast matters because isdigit is undefined for negative char values, which UTF-8 bytes
    // can be.
    return word.size() >= 2 && word[0] == '-' && (std::isdigit(static_cast<unsigned char>(word[1])) || word[1] == '.');
}

// The help to point at: the command's own once the command word has been read.
std::string help_command(const CommandLine &line) {
    return find_command(line.command) == nullptr ? "kvtctl --help" : "kvtctl " + line.command + " --help";
}

}  // namespace

// Options may stand before or after the command: "--json codec S1 -6" sets json, makes codec the
// command and leaves S1 and -6 as words.
CommandLine parse_command_line(const std::vector<std::string> &args) {
    CommandLine line;
    bool options_done = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &arg = args[i];
        // A lone "-" is too short to be an option and counts as a word.
        const bool looks_like_option = arg.size() > 1 && arg[0] == '-' && !is_negative_number(arg);
        if (options_done || !looks_like_option) {
            if (line.command.empty()) {
                line.command = arg;
            } else {
                line.words.push_back(arg);
            }
            continue;
        }
        if (arg == "--") {
            options_done = true;
        } else if (arg == "--json") {
            line.json = true;
        } else if (arg == "--verbose" || arg == "-v") {
            line.verbose = true;
        } else if (arg == "--yes" || arg == "-y") {
            line.yes = true;
        } else if (arg == "--help" || arg == "-h") {
            line.help = true;
        } else if (arg == "--version" && line.command.empty()) {
            // Once a command has been read, --version is looked up among the commands' options
            // instead.
            line.version = true;
        } else if (arg.rfind("--", 0) == 0) {
            const std::size_t equals = arg.find('=');
            // For "--slot=3" the equals sign is at 6, so 4 characters from position 2 give "slot".
            const std::string name = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
            const CommandOption *option = find_option(name);
            if (option == nullptr) usage_error("unknown option '" + arg + "' (see '" + help_command(line) + "')");
            // A switch is kept as an option with an empty value.
            const bool is_switch = !option->takes_value;
            // Testing for the key rather than its value catches repeated switches too, as theirs
            // is empty.
            if (line.options.count(name) != 0) usage_error("option '--" + name + "' given twice");
            if (is_switch) {
                if (equals != std::string::npos) usage_error("option '--" + name + "' takes no value");
                line.options[name] = "";
            } else if (equals != std::string::npos) {
                line.options[name] = arg.substr(equals + 1);
            } else if (i + 1 < args.size()) {
                // The next word is taken whole, even with a leading dash, and stepping i keeps the
                // loop from reading it again.
                line.options[name] = args[++i];
            } else {
                usage_error("option '--" + name + "' needs a value");
            }
        } else {
            usage_error("unknown option '" + arg + "' (see '" + help_command(line) + "')");
        }
    }
    return line;
}

// The text is complete before anything is written, so a failure while building it prints nothing.
// A failed fputs is picked up by finish_output.
void Output::report(const Node &node) {
    std::string text;
    if (json_) {
        node.write_json(text);
        text += '\n';
    } else {
        node.write_text(text);
    }
    std::fputs(text.c_str(), stream_);
    finish_output(stream_);
}

void finish_output(std::FILE *stream) {
    // Buffered output may fail only when flushed, while ferror remembers a write that failed
    // earlier; both are needed.
    if (std::fflush(stream) != 0 || std::ferror(stream)) {
        // Saved first, because later calls may change errno.
        const int error = errno;
        std::clearerr(stream);
        throw Failure{exit_failed, std::string("cannot write the output: ") + std::strerror(error)};
    }
}

bool serial_given(const Command &command, const CommandLine &line) {
    // A first word that equals one of the command's actions is taken as the action, not as a
    // serial.
    if (command.product == ProductKind::none || line.words.empty()) return false;
    const std::vector<std::string> &actions = command.actions;
    return std::find(actions.begin(), actions.end(), line.words.front()) == actions.end();
}

// Index counts from 0 after the command word; the reference is into line and lasts no longer than
// it.
const std::string &Context::word(std::size_t index, const char *what) const {
    if (index >= line.words.size()) {
        usage_error(std::string("missing ") + what + " (see 'kvtctl " + line.command + " --help')");
    }
    return line.words[index];
}

void Context::at_most(std::size_t count) const {
    if (line.words.size() > count) {
        // words[count] is the first surplus word: with count 2 and three words, words[2] is named.
        usage_error("unexpected argument '" + line.words[count] + "' (see 'kvtctl " + line.command + " --help')");
    }
}

// Null means not given; a switch that was given yields a pointer to an empty string, so test the
// pointer, not the text.
const std::string *Context::option(const std::string &name) const {
    const auto found = line.options.find(name);
    return found == line.options.end() ? nullptr : &found->second;
}

const Command *find_command(const std::string &name) {
    for (const Command &command : commands()) {
        if (name == command.name) return &command;
    }
    return nullptr;
}

void print_overview(std::FILE *stream) {
    std::fputs(
        "kvtctl: configure the maker's USB video products through kvt_comm.\n"
        "\n"
        "usage: kvtctl [--json] [--verbose] COMMAND [ARGUMENTS]\n"
        "       kvtctl --version\n"
        "\n"
        "commands:\n",
        stream);
    // The longest name sets the column width, which "%-*s" takes as an int, hence the cast below.
    std::size_t width = 0;
    for (const Command &command : commands()) width = std::max(width, std::string(command.name).size());
    for (const Command &command : commands()) {
        std::fprintf(stream, "  %-*s  %s\n", static_cast<int>(width), command.name, command.summary.c_str());
    }
    std::fputs(
        "\n"
        "options:\n"
        "  --json     print the result of a read command as one JSON document\n"
        "  --verbose  show the library's own trace and error lines (on standard error)\n"
        "  --help     show this text, or a command's arguments and settings: kvtctl COMMAND --help\n"
        "  --version  show the versions of kvtctl and of the kvt_comm library in use\n"
        "\n"
        "SERIAL is a product's USB serial number, as 'kvtctl list' shows it. It may be left out\n"
        "when only one product of the kind the command works on is attached (for codec, chip,\n"
        "edid, config and restore a capture device); kvtctl then says on standard error which\n"
        "product it uses.\n"
        "\n"
        "Exit status: 0 done; 1 the library or the device failed (the message names the status\n"
        "code), the output or an output file could not be written or a restore or an import into\n"
        "EDID slot 0 was not confirmed; 2 wrong command line or input file, or SERIAL left out with\n"
        "no product or several of the kind attached (nothing was changed).\n",
        stream);
}

void print_versions(std::FILE *stream) {
    std::fprintf(stream, "kvtctl %s\nkvt_comm %s\n", KVTCTL_VERSION, kvt_comm_get_version_string());
}

void print_command_help(std::FILE *stream, const Command &command) {
    std::fprintf(stream, "usage: kvtctl %s\n\n%s\n", command.synopsis, command.summary.c_str());
    // No newline is added after the details, so they must bring their own.
    if (!command.details.empty()) std::fprintf(stream, "\n%s", command.details.c_str());
}

}  // namespace kvtctl
