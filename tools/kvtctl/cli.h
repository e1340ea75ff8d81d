// The command line of kvtctl: global switches, the command word, its arguments and options, and
// the table of commands that main dispatches through.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "report.h"

namespace kvtctl {

struct CommandLine {
    std::string command;             // empty when none was given
    std::vector<std::string> words;  // the command's arguments, in order
    std::map<std::string, std::string> options;  // "--slot 3" as {"slot", "3"}
    bool json = false;
    bool verbose = false;
    bool yes = false;
    bool help = false;
};

// Options that take a value; every other word starting with "--" is a switch or an error.
// A word such as "-6" or "-0.5" is an argument, not an option.
CommandLine parse_command_line(const std::vector<std::string> &args);

// Where a command writes its result: one report, as text or as one JSON document.
class Output {
public:
    Output(std::FILE *stream, bool json) : stream_(stream), json_(json) {}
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

struct Command {
    const char *name;
    const char *synopsis;  // the usage line after "kvtctl "
    const char *summary;   // one line for the command list
    const char *details;   // the rest of the command's --help text
    std::vector<std::string> options;  // value options the command accepts, without "--"
    bool asks_confirmation;            // accepts --yes
    void (*run)(Context &context);
};

const std::vector<Command> &commands();
const Command *find_command(const std::string &name);

void print_overview(std::FILE *stream);
void print_command_help(std::FILE *stream, const Command &command);

// The commands, one entry point each (defined by the command files).
void run_version(Context &context);

}  // namespace kvtctl
