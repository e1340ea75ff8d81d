#include "confirm.h"

#include <cctype>
#include <cstdio>

#include "messages.h"
#include "report.h"
#include "terminal.h"

namespace kvtctl {

bool confirmed(const std::string &question) {
    std::FILE *const stream = message_stream();
    // The question quotes what users typed (a serial number, a file name): shown escaped.
    std::fprintf(stream, "%s [y/N] ", display_text(question).c_str());
    std::fflush(stream);
    char answer[16] = {};
    const bool answered = std::fgets(answer, sizeof answer, stdin) != nullptr;
    // Only a terminal echoes the answer and its line end; otherwise end the question's line here.
    if (!answered || !is_terminal(stdin)) std::fputc('\n', stream);
    if (!answered) return false;
    std::string word(answer);
    while (!word.empty() && (word.back() == '\n' || word.back() == '\r')) word.pop_back();
    for (char &c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return word == "y" || word == "yes";
}

}  // namespace kvtctl
