/*
 * Prints the tool's messages on one shared stream, flushing as it goes, and shows a progress line
 * that its destructor wipes.
 */
#include "messages.h"

#include "report.h"

namespace kvtctl {

namespace {

std::FILE *g_stream = nullptr;
bool g_progress = false;

}  // namespace

void use_message_stream(std::FILE *stream, bool progress) {
    g_stream = stream;
    g_progress = progress;
}

std::FILE *message_stream() { return g_stream != nullptr ? g_stream : stderr; }

void say(const std::string &text) {
    std::fprintf(message_stream(), "kvtctl: %s\n", display_text(text).c_str());
    std::fflush(message_stream());
}

Progress::Progress(const std::string &text) {
    if (!g_progress) return;
    const std::string line = "kvtctl: " + display_text(text) + "\xE2\x80\xA6";
    // No newline, so the carriage return in the destructor gets back to the start of this line.
    std::fputs(line.c_str(), message_stream());
    std::fflush(message_stream());
    // Counted in columns, not bytes, since the destructor blanks that many: the ellipsis is three
    // bytes but one column.
    shown_ = display_width(line);
}

Progress::~Progress() {
    if (shown_ == 0) return;
    // Blanks over the line rather than an erase sequence, which not every console knows.
    std::fprintf(message_stream(), "\r%*s\r", static_cast<int>(shown_), "");
    std::fflush(message_stream());
}

}  // namespace kvtctl
