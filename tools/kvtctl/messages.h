// The tool's own lines on standard error: why a command failed, which product it picked, its
// questions, and a progress line while a slow step runs. They go to standard error as it was when
// the tool started, while the library's own lines are diverted (see library_output.h).
#pragma once

#include <cstdio>
#include <string>

namespace kvtctl {

// Set once by main: where the messages go, and whether progress lines are wanted there (a
// terminal, and not --json). Until then messages go to stderr without progress lines.
void use_message_stream(std::FILE *stream, bool progress);
std::FILE *message_stream();

// "kvtctl: <text>" on a line of its own. Messages quote what users typed and what devices
// report, so control characters are shown escaped here, as in every text the tool prints.
void say(const std::string &text);

// Shows "kvtctl: <text>…" while it lives and takes the line back when it goes, so that a slow
// step does not look like a hang; nothing at all when progress lines are not wanted.
class Progress {
public:
    explicit Progress(const std::string &text);
    ~Progress();
    Progress(const Progress &) = delete;
    Progress &operator=(const Progress &) = delete;

private:
    std::size_t shown_ = 0;  // columns written, 0 when nothing was shown
};

}  // namespace kvtctl
