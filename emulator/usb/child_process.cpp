// Runs a program whose requests the testbed of this process answers.
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "kvt_emulator.h"

// The child gets this process's environment with the preload entry put in by setenv, which stays
// set here after the call returns.
extern char **environ;

namespace kvt_emu {

int run_child(const char *who, char *const argv[], const std::function<void()> &while_waiting) {
    const char *old = std::getenv("LD_PRELOAD");
    // A list already naming the library is kept whole, so repeated calls don't lengthen it;
    // otherwise "libx.so" becomes "libumockdev-preload.so.0:libx.so".
    const std::string preload = old == nullptr || old[0] == '\0' ? std::string(preload_library)
                                : std::strstr(old, "libumockdev-preload") != nullptr
                                    ? std::string(old)
                                    : std::string(preload_library) + ":" + old;
    setenv("LD_PRELOAD", preload.c_str(), 1);
    pid_t child = 0;
    const int error = posix_spawnp(&child, argv[0], nullptr, nullptr, argv, environ);
    // posix_spawnp returns the error number itself, so errno is not consulted.
    if (error != 0) {
        std::fprintf(stderr, "%s: cannot run '%s': %s\n", who, argv[0], std::strerror(error));
        return 127;
    }
    int status = 0;
    for (;;) {
        // WNOHANG yields 0 while the child runs, leaving room for the callback; without one,
        // waitpid blocks. An EINTR failure just loops again.
        const pid_t ended = waitpid(child, &status, while_waiting ? WNOHANG : 0);
        if (ended == child) break;
        if (ended < 0 && errno != EINTR) return 1;
        if (ended == 0) {
            while_waiting();
            const timespec pause = {0, 50 * 1000 * 1000};
            nanosleep(&pause, nullptr);
        }
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // A child killed by SIGKILL (9) gives 137.
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 1;
}

}  // namespace kvt_emu
