// The command line of kvtctl: global switches, the command word, its arguments and options, and
// the table of commands that main dispatches through.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "product.h"
#include "report.h"

namespace kvtctl {

struct CommandLine {
    std::string command;                         // empty when none was given
    std::vector<std::string> words;              // the command's arguments, in order
    std::map<std::string, std::string> options;  // "--slot 3" as {"slot", "3"}
    bool json = false;
    bool verbose = false;
    bool yes = false;
    bool help = false;
    bool version = false;
};

// The options are those the commands name (a command refuses the others' later); every other
// word starting with "--" is a global switch or an error. A word such as "-6" or "-0.5" is an
// argument, not an option.
CommandLine parse_command_line(const std::vector<std::string> &args);

// Where a command writes its result: one report, as text or as one JSON document.
class Output {
public:
    Output(std::FILE *stream, bool json) : stream_(stream), json_(json) {}
    // Exit status 1 when the report cannot be written (a full disk, a closed pipe).
    void report(const Node &node);

private:
    std::FILE *stream_;
    bool json_;
};

struct Context {
    const CommandLine &line;
    Output &out;

    // The argument at index, or a usage error naming what is missing.
    const std::string &word(std::size_t index, const char *what) const;
    bool has_word(std::size_t index) const { return index < line.words.size(); }
    // A usage error when more than count arguments were given.
    void at_most(std::size_t count) const;
    const std::string *option(const std::string &name) const;
};

// An option a command takes, named without "--".
struct CommandOption {
    std::string name;
    bool takes_value;  // "--slot 3" or "--slot=3"; otherwise a switch such as "--force"
};

struct Command {
    const char *name;
    const char *synopsis;  // the usage line after "kvtctl "
    std::string summary;   // one line for the command list
    std::string details;   // the rest of the command's --help text
    std::vector<CommandOption> options;
    bool asks_confirmation;  // accepts --yes
    // The product its first word, SERIAL, names. SERIAL may be left out: then the command has no
    // words, or its first word is one of actions, and the only attached product of the kind is
    // used.
    ProductKind product;
    std::vector<std::string> actions;
    void (*run)(Context &context);
};

const std::vector<Command> &commands();
const Command *find_command(const std::string &name);

// Whether the command line gives SERIAL as the command's first word.
bool serial_given(const Command &command, const CommandLine &line);

void print_overview(std::FILE *stream);
void print_command_help(std::FILE *stream, const Command &command);
// The tool's and the library's versions, for --version.
void print_versions(std::FILE *stream);

// Flushes what was written to the stream; exit status 1 with a message when it could not be
// written.
void finish_output(std::FILE *stream);

// The commands, one entry point each (defined by the command files).
void run_version(Context &context);

}  // namespace kvtctl
