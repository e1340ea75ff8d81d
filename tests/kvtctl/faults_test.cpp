// kvtctl as a program among emulated products that this test sets up case by case: a product that
// does not answer, one that another program holds, a bus with one product or none of the kind a
// command needs. The test holds the testbed; kvtctl runs as a child process that reaches it.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "kvt_emulator.h"

namespace {

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

std::string read_all(int fd) {
    std::string text;
    char chunk[512];
    ssize_t n = 0;
    while ((n = read(fd, chunk, sizeof chunk)) > 0) text.append(chunk, static_cast<size_t>(n));
    close(fd);
    return text;
}

// kvtctl with the words, its standard output and error read after it ends (they stay small).
Outcome run_kvtctl(const std::vector<std::string> &words) {
    int out[2];
    int err[2];
    if (pipe(out) != 0 || pipe(err) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        close(out[0]);
        close(err[0]);
        setenv("LD_PRELOAD", kvt_emu::preload_library, 1);
        // A sanitizer runtime refuses to start when another library is preloaded before it.
        setenv("ASAN_OPTIONS", "verify_asan_link_order=0", 1);
        std::vector<char *> argv{const_cast<char *>(KVTCTL_PATH)};
        for (const std::string &word : words) argv.push_back(const_cast<char *>(word.c_str()));
        argv.push_back(nullptr);
        execv(KVTCTL_PATH, argv.data());
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    Outcome run;
    // Small outputs: one pipe cannot fill while the other is read.
    run.out = read_all(out[0]);
    run.err = read_all(err[0]);
    int status = 0;
    if (waitpid(child, &status, 0) == child && WIFEXITED(status)) run.status = WEXITSTATUS(status);
    return run;
}

kvt_emu::ProductSetup product(int model_type, const std::string &serial, const std::string &name) {
    kvt_emu::ProductSetup setup = kvt_emu::catalogue_product(model_type, serial);
    setup.state.name = name;
    return setup;
}

constexpr int capture_model = 10;
constexpr int switcher_model = 3;
const char *const usb_io_hint = "(the device did not take the request or did not answer it over USB)";
const char *const claim_hint = "(another program holds the device; close it and try again)";

struct Case {
    const char *what;
    std::vector<kvt_emu::ProductSetup> products;
    kvt_emu::Faults faults;  // of the first product
    std::vector<std::string> words;
    int status;
    std::string err;                // standard error, whole
    std::string out_fragment;       // a part of standard output ("" when it must be empty)
    std::string err_fragment = {};  // with --verbose: a part of standard error
};

TEST(KvtctlAmongProducts, PicksTheOnlyProductAndSaysWhatFailedInItsOwnWords) {
    const kvt_emu::ProductSetup capture = product(capture_model, "TP7704-000001", "Studio capture");
    const kvt_emu::ProductSetup switcher = product(switcher_model, "KX3510-000002", "Desk switcher");
    kvt_emu::Faults no_answer;
    no_answer.no_answer = true;
    kvt_emu::Faults busy;
    busy.claim_busy = true;
    // clang-format off
    const std::vector<Case> cases = {
        {"the only product, any model", {switcher}, {}, {"info"}, 0,
         "kvtctl: using KX3510-000002 (KX3510-12G), the only product attached\n", "name:              Desk switcher\n"},
        {"the only capture device beside a switcher", {capture, switcher}, {}, {"--json", "codec"}, 0,
         "kvtctl: using TP7704-000001, the only TP7704-4K attached\n", "{\"serial_number\":\"TP7704-000001\","},
        {"a name shown without SERIAL", {capture}, {}, {"name"}, 0,
         "kvtctl: using TP7704-000001 (TP7704-4K), the only product attached\n", "name:          Studio capture\n"},
        {"no capture device", {switcher}, {}, {"codec", "set", "line-mute=on"}, 2,
         "kvtctl: no TP7704-4K is attached (attached: KX3510-000002 (KX3510-12G))\n", ""},
        {"two products", {capture, switcher}, {}, {"info"}, 2,
         "kvtctl: 2 products are attached: TP7704-000001 (TP7704-4K), KX3510-000002 (KX3510-12G); give the "
         "SERIAL of one\n", ""},
        {"nothing attached", {}, {}, {"name"}, 2, "kvtctl: no product is attached\n", ""},
        {"a product that does not answer", {capture}, no_answer, {"info", "TP7704-000001"}, 1,
         "kvtctl: cannot read the firmware versions of TP7704-000001: KVT_ERR_USB_IO: Failed to receive device "
         "info response " + std::string(usb_io_hint) + "\n", ""},
        {"a product another program holds", {capture}, busy, {"info", "TP7704-000001"}, 1,
         "kvtctl: cannot open TP7704-000001: KVT_ERR_USB_CLAIM " + std::string(claim_hint) + "\n", ""},
        {"the library's own line with --verbose", {capture}, busy, {"--verbose", "info", "TP7704-000001"}, 1, "",
         "", "Failed to claim interface: BUSY\n"},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        kvt_emu::Testbed testbed(kvt_emu::Clients::child_processes);
        for (const kvt_emu::ProductSetup &setup : c.products) testbed.add(setup);
        if (!c.products.empty()) testbed.set_faults(0, c.faults);
        const Outcome run = run_kvtctl(c.words);
        EXPECT_EQ(run.status, c.status) << run.err;
        if (c.err_fragment.empty()) {
            EXPECT_EQ(run.err, c.err);
        } else {
            EXPECT_NE(run.err.find(c.err_fragment), std::string::npos) << run.err;
            EXPECT_NE(run.err.find("kvtctl: cannot open TP7704-000001: KVT_ERR_USB_CLAIM"), std::string::npos)
                << run.err;
        }
        if (c.out_fragment.empty()) {
            EXPECT_EQ(run.out, "");
        } else {
            EXPECT_NE(run.out.find(c.out_fragment), std::string::npos) << run.out;
        }
    }
}

}  // namespace
