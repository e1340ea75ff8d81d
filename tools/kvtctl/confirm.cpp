#include "confirm.h"

#include <cctype>
#include <cstdio>

#include "terminal.h"

namespace kvtctl {

bool confirmed(const std::string &question) {
    std::fprintf(stderr, "%s [y/N] ", question.c_str());
    std::fflush(stderr);
    char answer[16] = {};
    const bool answered = std::fgets(answer, sizeof answer, stdin) != nullptr;
    // Only a terminal echoes the answer and its line end; otherwise end the question's line here.
    if (!answered || !input_is_terminal()) std::fputc('\n', stderr);
    if (!answered) return false;
    std::string word(answer);
    while (!word.empty() && (word.back() == '\n' || word.back() == '\r')) word.pop_back();
    for (char &c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return word == "y" || word == "yes";
}

}  // namespace kvtctl
