// kvt-emulate: runs a program against emulated products, without hardware.
//
// It attaches an emulated capture device and an emulated switcher (USB device and HID
// interface, through a umockdev testbed this process owns and answers), points the chip SDK
// loader at the emulated chip SDK, and runs the program with that environment. Everything the
// program and its children do in one run sees the same devices and the same chip: the devices
// live in this process, the chip's contents in a state file that every load of the emulated SDK
// reads and rewrites.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>

#include "kvt_emulator.h"

namespace {

constexpr const char *preload_library = KVT_UMOCKDEV_PRELOAD_PATH;
constexpr const char *reexec_marker = "KVT_EMULATE_PRELOADED";

struct Emulated {
    int model_type;
    const char *serial;
    const char *name;
};

// The capture model (type 10) and one other catalogue model, a switcher (type 3).
const Emulated emulated_products[] = {
    {10, "TP7704-000001", "Studio capture"},
    {3, "KX3510-000002", "Desk switcher"},
};

void usage(std::FILE *stream) {
    std::fputs(
        "usage: kvt-emulate [--only SERIAL]... [--] PROGRAM [ARGUMENTS...]\n"
        "\n"
        "Runs PROGRAM with emulated products attached (with --only, just the ones named):\n",
        stream);
    for (const Emulated &product : emulated_products) {
        const kvt_emu::ProductSetup setup = kvt_emu::catalogue_product(product.model_type, product.serial);
        std::fprintf(stream, "  %-14s %s (\"%s\")\n", product.serial, setup.product.c_str(), product.name);
    }
    std::fputs(
        "PROGRAM is looked up in the folder of kvt-emulate first, so 'kvt-emulate -- kvtctl list'\n"
        "runs the kvtctl built beside it. Devices and chip keep their state for the whole run; run\n"
        "several commands in one run with, for example, kvt-emulate -- sh -c 'kvtctl ...; kvtctl ...'.\n"
        "KVT_EMU_CHIP_STATE, when set, names a file that keeps the chip's contents across runs.\n",
        stream);
}

std::string own_folder() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string(".") : self.parent_path().string();
}

void prepend_path(const char *variable, const std::string &folder) {
    const char *old = std::getenv(variable);
    const std::string value = old != nullptr && old[0] != '\0' ? folder + ":" + old : folder;
    setenv(variable, value.c_str(), 1);
}

// umockdev's preload must be in this process too, so that the testbed is the one the program sees.
[[noreturn]] void restart_with_preload(char **argv) {
    if (std::getenv(reexec_marker) != nullptr) {
        std::fprintf(stderr, "kvt-emulate: %s did not load; is umockdev installed?\n", preload_library);
        std::exit(1);
    }
    const char *old = std::getenv("LD_PRELOAD");
    const std::string preload =
        old != nullptr && old[0] != '\0' ? std::string(preload_library) + ":" + old : preload_library;
    setenv("LD_PRELOAD", preload.c_str(), 1);
    // A sanitizer runtime refuses to start when another library is preloaded before it.
    const char *asan = std::getenv("ASAN_OPTIONS");
    const std::string asan_options =
        std::string(asan != nullptr && asan[0] != '\0' ? std::string(asan) + ":" : "") + "verify_asan_link_order=0";
    setenv("ASAN_OPTIONS", asan_options.c_str(), 1);
    setenv(reexec_marker, "1", 1);
    execv("/proc/self/exe", argv);
    std::fprintf(stderr, "kvt-emulate: cannot restart itself: %s\n", std::strerror(errno));
    std::exit(1);
}

bool is_emulated(const std::string &serial) {
    for (const Emulated &product : emulated_products) {
        if (serial == product.serial) return true;
    }
    return false;
}

int emulate(int argc, char **argv) {
    int first = 1;
    if (first < argc && (std::strcmp(argv[first], "--help") == 0 || std::strcmp(argv[first], "-h") == 0)) {
        usage(stdout);
        return 0;
    }
    std::vector<std::string> only;
    while (first < argc && std::strcmp(argv[first], "--only") == 0) {
        if (first + 1 >= argc || !is_emulated(argv[first + 1])) {
            std::fprintf(stderr, "kvt-emulate: --only takes the serial number of an emulated product\n\n");
            usage(stderr);
            return 2;
        }
        only.emplace_back(argv[first + 1]);
        first += 2;
    }
    if (first < argc && std::strcmp(argv[first], "--") == 0) ++first;
    if (first >= argc || argv[first][0] == '-') {
        if (first >= argc) {
            std::fputs("kvt-emulate: missing PROGRAM\n\n", stderr);
        } else {
            std::fprintf(stderr, "kvt-emulate: unknown option '%s'\n\n", argv[first]);
        }
        usage(stderr);
        return 2;
    }
    // The emulated chip SDK quietly keeps its state in memory when the file cannot be written,
    // which would lose it between programs without a word.
    const char *named_state = std::getenv("KVT_EMU_CHIP_STATE");
    const std::string state_file = named_state != nullptr ? named_state : "";
    if (!state_file.empty()) {
        std::error_code error;
        const std::filesystem::path folder = std::filesystem::absolute(state_file, error).parent_path();
        if (error || !std::filesystem::is_directory(folder, error)) {
            std::fprintf(stderr, "kvt-emulate: KVT_EMU_CHIP_STATE names '%s', whose folder does not exist\n",
                         state_file.c_str());
            return 2;
        }
    }
    if (!kvt_emu::Testbed::preload_active()) restart_with_preload(argv);
    unsetenv(reexec_marker);

    kvt_emu::Testbed testbed;
    for (const Emulated &product : emulated_products) {
        if (!only.empty() && std::find(only.begin(), only.end(), product.serial) == only.end()) continue;
        kvt_emu::ProductSetup setup = kvt_emu::catalogue_product(product.model_type, product.serial);
        setup.state.name = product.name;
        testbed.add(setup);
    }

    // The chip's contents live in a file of this run unless the caller names one.
    std::filesystem::path scratch;
    if (state_file.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "kvt-emulate-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::fprintf(stderr, "kvt-emulate: cannot make a scratch folder: %s\n", std::strerror(errno));
            return 1;
        }
        scratch = pattern;
        setenv("KVT_EMU_CHIP_STATE", (scratch / "chip-state").c_str(), 1);
    }
    setenv("KVT_EMU_CHIP_SERIALS", emulated_products[0].serial, 1);
    setenv("UMOCKDEV_DIR", testbed.root_dir().c_str(), 1);
    // The loader's last strategy asks the system's search path for the chip SDK by name.
    if (KVT_EMULATED_CHIP_SDK_DIR[0] != '\0') prepend_path("LD_LIBRARY_PATH", KVT_EMULATED_CHIP_SDK_DIR);
    prepend_path("PATH", own_folder());

    const int status = kvt_emu::run_child("kvt-emulate", argv + first);
    if (!scratch.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(scratch, ignored);
    }
    return status;
}

}  // namespace

int main(int argc, char **argv) {
    try {
        return emulate(argc, argv);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "kvt-emulate: %s\n", error.what());
        return 1;
    }
}
