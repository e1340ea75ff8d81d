/*
 * Splits the process's wide command line into UTF-8 words, falling back to argv when the split
 * fails.
 */
#include "arguments.h"

#include <windows.h>
#include <shellapi.h>

#include "wide_text_win.h"

namespace kvtctl {

std::vector<std::string> command_arguments(int argc, char **argv) {
    int count = 0;
    wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) return std::vector<std::string>(argv + 1, argv + argc);
    std::vector<std::string> words;
    for (int i = 1; i < count; ++i) words.push_back(utf8_from_wide(wide[i]));
    // The array and its strings are one block, freed once.
    LocalFree(wide);
    return words;
}

}  // namespace kvtctl
