/*
 * Tests streams with _isatty, and switches the console's output code page to UTF-8 until exit.
 */
#include "terminal.h"

#include <io.h>
#include <windows.h>

#include <cstdlib>

namespace kvtctl {

namespace {

// A global, because an atexit handler takes no arguments.
UINT g_code_page_before = 0;

void restore_code_page() { SetConsoleOutputCP(g_code_page_before); }

}  // namespace

bool is_terminal(std::FILE *stream) { return _isatty(_fileno(stream)) != 0; }

void use_utf8_console() {
    const UINT before = GetConsoleOutputCP();
    // Zero means the call failed; then no handler is registered.
    if (before == 0 || before == CP_UTF8 || SetConsoleOutputCP(CP_UTF8) == 0) return;
    g_code_page_before = before;
    std::atexit(restore_code_page);
}

}  // namespace kvtctl
