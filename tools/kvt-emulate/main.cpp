// kvt-emulate: runs a program against emulated products, without hardware.
//
// It attaches emulated products (USB device and HID interface, through a umockdev testbed this
// process owns and answers): by default a capture device and a switcher, or those a description
// file or the command line asks for. It points the chip SDK loader at the emulated chip SDK and
// runs the program with that environment. Everything the program and its children do in one run
// sees the same devices and the same chip: the devices live in this process, the chip's contents
// in a state file that every load of the emulated SDK reads and rewrites. With a named state
// file the products' names and codec states are kept beside it, from run to run.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include "kvt_emulator.h"
#include "product_description.h"
#include "product_state.h"

namespace {

constexpr const char *preload_library = KVT_UMOCKDEV_PRELOAD_PATH;
constexpr const char *reexec_marker = "KVT_EMULATE_PRELOADED";
// What the chip SDK is told to accept when no product's chip may be found (empty would mean any).
constexpr const char *no_chip_serial = "-";

void usage(std::FILE *stream) {
    std::fputs(
        "usage: kvt-emulate [OPTION]... [--] PROGRAM [ARGUMENTS...]\n"
        "\n"
        "Runs PROGRAM with emulated products attached. Without --products, --product or --none:\n",
        stream);
    for (const kvt_emulate::EmulatedProduct &product : kvt_emulate::default_products().products) {
        std::fprintf(stream, "  %-14s %s (\"%s\")\n", product.setup.serial->c_str(), product.setup.product.c_str(),
                     product.setup.state.name.c_str());
    }
    std::fprintf(stream,
                 "\n"
                 "  --products FILE        the products a JSON description names (see the README)\n"
                 "  --product MODEL:SERIAL[:NAME]\n"
                 "                         one more product (MODEL as the catalogue names it)\n"
                 "  --none                 no products at all\n"
                 "  --fault SERIAL:FAULT   a fault of that product: no-answer, wrong-magic, claim-busy,\n"
                 "                         open-refused, out-hangs, chip-not-found, answer-length=N,\n"
                 "                         unplug-after=N (gone after N exchanges)\n"
                 "  --chip-fail ENTRY[=RESULT[@CALLS]]\n"
                 "                         the chip SDK's entry point ENTRY answers RESULT (default 1)\n"
                 "                         after CALLS normal calls (default 0); repeatable, one entry\n"
                 "                         point each\n"
                 "  --only SERIAL          just the products with that serial number (repeatable)\n"
                 "\n"
                 "Models: %s.\n",
                 kvt_emulate::model_names().c_str());
    std::fputs(
        "PROGRAM is looked up in the folder of kvt-emulate first, so 'kvt-emulate -- kvtctl list'\n"
        "runs the kvtctl built beside it. Devices and chip keep their state for the whole run; run\n"
        "several commands in one run with, for example, kvt-emulate -- sh -c 'kvtctl ...; kvtctl ...'.\n"
        "KVT_EMU_CHIP_STATE, when set, names a file that keeps the chip's contents across runs, and\n"
        "the products' names and codec states in FILE.products beside it.\n",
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

// A wrong command line: said on standard error with the usage, exit status 2.
int refuse(const std::string &message) {
    std::fprintf(stderr, "kvt-emulate: %s\n\n", message.c_str());
    usage(stderr);
    return 2;
}

struct Options {
    std::string products_file;
    std::vector<std::string> products;  // --product, in order
    bool none = false;
    std::vector<std::string> faults;
    std::vector<std::string> chip_fails;
    std::vector<std::string> only;
    int program = 0;  // index of PROGRAM in argv
};

// The options before PROGRAM; 0 when they are fine, else the exit status.
int read_options(int argc, char **argv, Options &options) {
    int at = 1;
    const char *missing = nullptr;  // an option given without its value
    auto value_of = [&](const char *option, std::string &value) {
        if (std::strcmp(argv[at], option) != 0) return false;
        ++at;
        if (at >= argc || std::strcmp(argv[at], "--") == 0) {
            missing = option;
        } else {
            value = argv[at++];
        }
        return true;
    };
    while (at < argc) {
        std::string value;
        if (std::strcmp(argv[at], "--only") == 0) {
            // Checked against the products once they are known.
            if (at + 1 >= argc) return refuse("--only takes the serial number of an emulated product");
            options.only.emplace_back(argv[at + 1]);
            at += 2;
        } else if (value_of("--products", value)) {
            options.products_file = value;
        } else if (value_of("--product", value)) {
            options.products.push_back(value);
        } else if (value_of("--fault", value)) {
            options.faults.push_back(value);
        } else if (value_of("--chip-fail", value)) {
            options.chip_fails.push_back(value);
        } else if (std::strcmp(argv[at], "--none") == 0) {
            options.none = true;
            ++at;
        } else {
            break;
        }
    }
    if (missing != nullptr) return refuse(std::string(missing) + " needs a value");
    if (at < argc && std::strcmp(argv[at], "--") == 0) ++at;
    if (at >= argc) return refuse("missing PROGRAM");
    if (argv[at][0] == '-') return refuse(std::string("unknown option '") + argv[at] + "'");
    if (options.none && (!options.products_file.empty() || !options.products.empty())) {
        return refuse("--none attaches no products; leave out --products and --product");
    }
    options.program = at;
    return 0;
}

// The products and chip failures the options ask for; throws DescriptionError.
kvt_emulate::Description describe(const Options &options) {
    kvt_emulate::Description description;
    if (!options.products_file.empty()) description = kvt_emulate::read_description(options.products_file);
    for (const std::string &product : options.products) {
        description.products.push_back(kvt_emulate::product_shorthand(product));
    }
    if (!options.none && options.products_file.empty() && options.products.empty()) {
        description = kvt_emulate::default_products();
    }
    for (const std::string &fault : options.faults) kvt_emulate::apply_fault_shorthand(description, fault);
    for (const std::string &fail : options.chip_fails) {
        kvt_emulate::add_chip_failure(description, kvt_emulate::chip_failure_shorthand(fail), "--chip-fail " + fail);
    }
    return description;
}

bool has_serial(const kvt_emulate::EmulatedProduct &product, const std::vector<std::string> &serials) {
    return product.setup.serial && std::find(serials.begin(), serials.end(), *product.setup.serial) != serials.end();
}

// The chip SDK accepts the serial numbers of the capture devices whose chip may be found.
std::string chip_serials(const std::vector<kvt_emulate::EmulatedProduct> &products) {
    std::string serials;
    for (const kvt_emulate::EmulatedProduct &product : products) {
        if (!product.setup.capture_model || !product.chip_found || !product.setup.serial) continue;
        serials += (serials.empty() ? "" : ",") + *product.setup.serial;
    }
    return serials.empty() ? no_chip_serial : serials;
}

// Writes the products' kept state when it changed since the last write.
class StateKeeper {
public:
    StateKeeper(const kvt_emu::Testbed &testbed, std::vector<std::pair<kvt_emu::ProductId, std::string>> serials,
                std::string path)
        : testbed_(testbed), serials_(std::move(serials)), path_(std::move(path)) {}

    void keep() {
        if (path_.empty()) return;
        std::vector<kvt_emulate::KeptState> kept;
        for (const auto &[id, serial] : serials_) kept.push_back({serial, testbed_.state(id)});
        const std::string text = kvt_emulate::kept_state_text(kept);
        if (text == written_) return;
        const std::string temporary = path_ + ".new";
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << text;
        file.close();
        if (!file || std::rename(temporary.c_str(), path_.c_str()) != 0) {
            if (!warned_) std::fprintf(stderr, "kvt-emulate: cannot write '%s'\n", path_.c_str());
            warned_ = true;
            return;
        }
        written_ = text;
    }

private:
    const kvt_emu::Testbed &testbed_;
    std::vector<std::pair<kvt_emu::ProductId, std::string>> serials_;
    std::string path_;
    std::string written_;
    bool warned_ = false;
};

int emulate(int argc, char **argv) {
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        usage(stdout);
        return 0;
    }
    Options options;
    if (const int refused = read_options(argc, argv, options)) return refused;
    kvt_emulate::Description description;
    try {
        description = describe(options);
    } catch (const kvt_emulate::DescriptionError &error) {
        std::fprintf(stderr, "kvt-emulate: %s\n", error.what());
        return 2;
    }
    for (const std::string &serial : options.only) {
        const bool known = std::any_of(description.products.begin(), description.products.end(),
                                       [&](const kvt_emulate::EmulatedProduct &p) { return has_serial(p, {serial}); });
        if (!known) return refuse("--only takes the serial number of an emulated product");
    }
    if (!options.only.empty()) {
        std::erase_if(description.products,
                      [&](const kvt_emulate::EmulatedProduct &p) { return !has_serial(p, options.only); });
    }

    // The emulated chip SDK quietly keeps its state in memory when the file cannot be written,
    // which would lose it between programs without a word.
    const char *named_state = std::getenv("KVT_EMU_CHIP_STATE");
    const std::string state_file = named_state != nullptr ? named_state : "";
    std::string product_state;
    if (!state_file.empty()) {
        std::error_code error;
        const std::filesystem::path folder = std::filesystem::absolute(state_file, error).parent_path();
        if (error || !std::filesystem::is_directory(folder, error)) {
            std::fprintf(stderr, "kvt-emulate: KVT_EMU_CHIP_STATE names '%s', whose folder does not exist\n",
                         state_file.c_str());
            return 2;
        }
        product_state = kvt_emulate::product_state_file(state_file);
        try {
            kvt_emulate::apply_kept_state(product_state, description.products);
        } catch (const kvt_emulate::DescriptionError &refusal) {
            std::fprintf(stderr, "kvt-emulate: %s\n", refusal.what());
            return 2;
        }
    }
    if (!kvt_emu::Testbed::preload_active()) restart_with_preload(argv);
    unsetenv(reexec_marker);

    kvt_emu::Testbed testbed;
    std::vector<std::pair<kvt_emu::ProductId, std::string>> kept;
    for (const kvt_emulate::EmulatedProduct &product : description.products) {
        const kvt_emu::ProductId id = testbed.add(product.setup);
        testbed.set_faults(id, product.faults);
        if (product.setup.serial) kept.emplace_back(id, *product.setup.serial);
    }
    StateKeeper keeper(testbed, kept, product_state);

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
    setenv("KVT_EMU_CHIP_SERIALS", chip_serials(description.products).c_str(), 1);
    if (!description.chip_failures.empty()) {
        std::string force;
        for (const kvt_emulate::ChipFailure &failure : description.chip_failures) {
            if (!force.empty()) force += ',';
            force += failure.entry + ":" + std::to_string(failure.result) + ":" + std::to_string(failure.after_calls);
        }
        setenv("KVT_EMU_CHIP_FORCE", force.c_str(), 1);
    }
    setenv("UMOCKDEV_DIR", testbed.root_dir().c_str(), 1);
    // The loader's last strategy asks the system's search path for the chip SDK by name.
    if (KVT_EMULATED_CHIP_SDK_DIR[0] != '\0') prepend_path("LD_LIBRARY_PATH", KVT_EMULATED_CHIP_SDK_DIR);
    prepend_path("PATH", own_folder());

    // While the program runs: products a fault unplugged leave the system, and what the
    // products keep is written as it changes.
    const int status = kvt_emu::run_child("kvt-emulate", argv + options.program, [&] {
        testbed.unplug_gone();
        keeper.keep();
    });
    keeper.keep();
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
