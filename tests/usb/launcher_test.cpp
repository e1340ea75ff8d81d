// The testbed held by a process that does not talk to the products itself: a child started
// with the preload and the testbed's UMOCKDEV_DIR reaches them, and the parent sees what the
// child did (the way a launcher runs a program against emulated products).
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "kvt_emulator.h"

namespace {

TEST(Launcher, ChildProcessTalksToTheParentsProducts) {
    ASSERT_FALSE(kvt_emu::Testbed::preload_active());
    kvt_emu::Testbed testbed(kvt_emu::Clients::child_processes);
    kvt_emu::ProductSetup setup;
    setup.state.name = "Studio A";
    const kvt_emu::ProductId id = testbed.add(setup);
    EXPECT_EQ(std::string(std::getenv("UMOCKDEV_DIR")), testbed.root_dir());

    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        setenv("LD_PRELOAD", kvt_emu::preload_library, 1);
        execl(KVT_CHILD_PROBE, KVT_CHILD_PROBE, static_cast<char *>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string printed;
    char chunk[256];
    ssize_t n = 0;
    while ((n = read(out[0], chunk, sizeof chunk)) > 0) printed.append(chunk, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(printed, "64 Studio A\n");

    const auto received = testbed.received(id);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].command, 26);
    EXPECT_EQ(testbed.claimed_interfaces(id), 0);
}

}  // namespace
