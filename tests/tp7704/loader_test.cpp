// The chip SDK loader over a substitute module layer: where each strategy looks and what it
// traces, an SDK found nowhere, without a core entry point or without optional ones. The
// substitute answers the path questions and the loads from each case; the module it "loads" is
// the full emulated SDK, which this program loads once through the platform's real layer, and
// the entry points a case leaves out are hidden from the lookup.
//
// The cases load into states of their own; the process's SDK, which stays loaded once it is,
// is loaded last (without some optional entry points) for the operations that act on it.
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chip_support.h"
#include "support/capture.h"
#include "tp7704/rtice_loader.h"
#include "tp7704/rtice_module.h"

namespace {

using kvt::rtice::SdkState;
using kvt::rtice_module::ModuleLayer;
using kvt::rtice_module::PathAnswer;
using kvt::rtice_module::platform_module_layer;

const std::string sdk_file = platform_module_layer().sdk_file_name;

// What the substitute answers, and where it finds the SDK.
struct FakeModules {
    PathAnswer own_answer = PathAnswer::named;
    std::string own_path = "/opt/host/lib/libkvt_comm.so.1";
    PathAnswer program_answer = PathAnswer::named;
    std::string program_path = "C:\\Host\\bin\\host.exe";
    std::string sdk_at;               // the path load_from_path finds the SDK at; empty: none
    bool sdk_on_search_path = false;  // load_by_name finds it
    std::set<std::string> hidden;     // entry points the SDK lacks

    std::vector<std::string> loads;  // every load asked for: "path:<path>" or "name:<name>"
    std::vector<void *> released;
};

FakeModules g_fake;
void *g_real_sdk = nullptr;  // the full emulated SDK, loaded for good by this program

PathAnswer answer(PathAnswer given, const std::string &path, char *buffer, std::size_t size) {
    buffer[0] = '\0';
    if (given == PathAnswer::named) kvt_strncpy(buffer, path.c_str(), size);
    return given;
}

constexpr ModuleLayer fake_layer{
    "libRTICE_SDK_x64.so",
    [](char *buffer, std::size_t size) { return answer(g_fake.own_answer, g_fake.own_path, buffer, size); },
    [](char *buffer, std::size_t size) { return answer(g_fake.program_answer, g_fake.program_path, buffer, size); },
    [](const char *path) -> void * {
        g_fake.loads.push_back(std::string("path:") + path);
        return !g_fake.sdk_at.empty() && g_fake.sdk_at == path ? g_real_sdk : nullptr;
    },
    [](const char *name) -> void * {
        g_fake.loads.push_back(std::string("name:") + name);
        return g_fake.sdk_on_search_path ? g_real_sdk : nullptr;
    },
    [](void *module, const char *name) -> void * {
        if (g_fake.hidden.count(name) != 0) return nullptr;
        return platform_module_layer().find_entry(module, name);
    },
    [](void *module) { g_fake.released.push_back(module); },
};

const std::string fake_sdk = fake_layer.sdk_file_name;

std::string tried(const std::string &label, const std::string &path) {
    return "[RTICE] Trying " + label + ": " + path + "\n";
}

std::string tried_by_name() { return "[RTICE] Trying DLL name only: " + fake_sdk + "\n"; }

const std::string all_failed = "[RTICE] All load strategies failed\n";

std::string handle_line() { return "[RTICE] DLL loaded, handle=" + chip_test::pointer_text(g_real_sdk) + "\n"; }

std::string warning(const std::string &name) { return "[RTICE] Warning: failed to resolve " + name + "\n"; }

// The lines after the handle line of a load that succeeded.
std::string resolved_lines() {
    return "[RTICE] SDK loaded OK, all core functions resolved\n"
           "[RTICE] pfn_initialize=" +
           chip_test::pointer_text(chip_test::sdk_entry("initialize")) +
           " pfn_setPort=" + chip_test::pointer_text(chip_test::sdk_entry("setPort")) +
           " pfn_openPort=" + chip_test::pointer_text(chip_test::sdk_entry("openPort")) + "\n";
}

const std::string core_missing = "[RTICE] Core functions missing, cannot proceed\n";

const std::vector<std::string> partial_entry_names = {"uninitialize", "closePort", "AT_USB_Get_iProduct",
                                                      "AT_RestoreToDefault"};

// Runs a load with the substitute in place; the trace lines it wrote.
std::string load_with(const FakeModules &fake, SdkState &state, kvt_status &status) {
    g_fake = fake;
    kvt::rtice_module::ModuleSeam::substitute(&fake_layer);
    const std::string out = kvt_test::capture_stdout([&] { status = kvt::rtice::load_sdk(state); });
    kvt::rtice_module::ModuleSeam::substitute(nullptr);
    return out;
}

// The platform's real layer, before this program holds the SDK: the search finds the emulated SDK
// (its folder is on the search path), its entry points resolve by name, and releasing the only
// reference unloads it. Then the program loads it for good, for the cases below.
TEST(ChipModuleLayer, PlatformLoadsResolvesAndReleases) {
    const ModuleLayer &real = platform_module_layer();
    ASSERT_EQ(sdk_file, chip_test::sdk_file_name());
    ASSERT_EQ(chip_test::loaded_sdk(), nullptr);
    void *module = real.load_by_name(real.sdk_file_name);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(chip_test::loaded_sdk(), module);
    EXPECT_NE(real.find_entry(module, "initialize"), nullptr);
    EXPECT_NE(real.find_entry(module, "AT_RestoreToDefault"), nullptr);
    EXPECT_EQ(real.find_entry(module, "no_such_entry_point"), nullptr);
    real.release(module);
    EXPECT_EQ(chip_test::loaded_sdk(), nullptr) << "a released module stays loaded";

    // This program's code is linked into the program itself: both questions name it.
    char own[kvt::rtice::path_size];
    char program[kvt::rtice::path_size];
    ASSERT_EQ(real.own_module_path(own, sizeof own), PathAnswer::named);
    ASSERT_EQ(real.program_path(program, sizeof program), PathAnswer::named);
    EXPECT_STREQ(own, program);
    // A buffer too small for the name gives the empty text.
    char tiny[4] = "xyz";
    EXPECT_EQ(real.program_path(tiny, sizeof tiny), PathAnswer::too_long);
    EXPECT_STREQ(tiny, "");

    g_real_sdk = real.load_by_name(real.sdk_file_name);
    ASSERT_NE(g_real_sdk, nullptr);
}

struct LoadCase {
    const char *what;
    FakeModules fake;
    kvt_status status;
    std::function<std::string()> expected_out;
    std::vector<std::string> loads;
    bool refused = false;  // the module was loaded, refused and released
};

TEST(ChipLoader, EachStrategyLooksWhereItsModuleLives) {
    ASSERT_NE(g_real_sdk, nullptr);
    const std::string beside_library = "/opt/host/lib/" + fake_sdk;
    const std::string beside_program = "C:\\Host\\bin\\" + fake_sdk;
    const std::string long_folder = std::string(240, 'd') + "/";
    auto fake = [](std::function<void(FakeModules &)> change) {
        FakeModules modules;
        change(modules);
        return modules;
    };
    const std::vector<LoadCase> cases = {
        {"beside the library: no other strategy is tried",
         fake([&](FakeModules &m) { m.sdk_at = beside_library; }),
         KVT_OK,
         [&] { return tried("kvt_comm dir", beside_library) + handle_line() + resolved_lines(); },
         {"path:" + beside_library}},
        {"beside the program",
         fake([&](FakeModules &m) { m.sdk_at = beside_program; }),
         KVT_OK,
         [&] {
             return tried("kvt_comm dir", beside_library) + tried("exe dir", beside_program) + handle_line() +
                    resolved_lines();
         },
         {"path:" + beside_library, "path:" + beside_program}},
        {"through the search",
         fake([](FakeModules &m) { m.sdk_on_search_path = true; }),
         KVT_OK,
         [&] {
             return tried("kvt_comm dir", beside_library) + tried("exe dir", beside_program) + tried_by_name() +
                    handle_line() + resolved_lines();
         },
         {"path:" + beside_library, "path:" + beside_program, "name:" + fake_sdk}},
        {"nowhere",
         FakeModules{},
         KVT_ERR_CHIP_SDK,
         [&] {
             return tried("kvt_comm dir", beside_library) + tried("exe dir", beside_program) + tried_by_name() +
                    all_failed;
         },
         {"path:" + beside_library, "path:" + beside_program, "name:" + fake_sdk}},
        {"no module holds this library: the path stays empty and nothing is loaded from it",
         fake([](FakeModules &m) { m.own_answer = PathAnswer::no_module; }),
         KVT_ERR_CHIP_SDK,
         [&] { return tried("kvt_comm dir", "") + tried("exe dir", beside_program) + tried_by_name() + all_failed; },
         {"path:" + beside_program, "name:" + fake_sdk}},
        {"a program the platform cannot name: its folder is the empty text, the bare name is tried",
         fake([](FakeModules &m) { m.program_answer = PathAnswer::unnamed; }),
         KVT_ERR_CHIP_SDK,
         [&] {
             return tried("kvt_comm dir", beside_library) + tried("exe dir", fake_sdk) + tried_by_name() + all_failed;
         },
         {"path:" + beside_library, "path:" + fake_sdk, "name:" + fake_sdk}},
        {"a program path too long for the buffer: that strategy is skipped without a line",
         fake([](FakeModules &m) { m.program_answer = PathAnswer::too_long; }),
         KVT_ERR_CHIP_SDK,
         [&] { return tried("kvt_comm dir", beside_library) + tried_by_name() + all_failed; },
         {"path:" + beside_library, "name:" + fake_sdk}},
        {"a library folder too long for the SDK's name beside it: skipped as well",
         fake([&](FakeModules &m) { m.own_path = long_folder + "libkvt_comm.so.1"; }),
         KVT_ERR_CHIP_SDK,
         [&] { return tried("exe dir", beside_program) + tried_by_name() + all_failed; },
         {"path:" + beside_program, "name:" + fake_sdk}},
        {"without a core entry point: refused and released",
         fake([](FakeModules &m) {
             m.sdk_on_search_path = true;
             m.hidden = {"openPort"};
         }),
         KVT_ERR_CHIP_SDK,
         [&] {
             return tried("kvt_comm dir", beside_library) + tried("exe dir", beside_program) + tried_by_name() +
                    handle_line() + warning("openPort") + core_missing;
         },
         {"path:" + beside_library, "path:" + beside_program, "name:" + fake_sdk},
         true},
        {"without optional entry points: each is warned about, the load succeeds",
         fake([](FakeModules &m) {
             m.sdk_on_search_path = true;
             m.hidden = {partial_entry_names.begin(), partial_entry_names.end()};
         }),
         KVT_OK,
         [&] {
             std::string lines = tried("kvt_comm dir", beside_library) + tried("exe dir", beside_program) +
                                 tried_by_name() + handle_line();
             for (const std::string &name : partial_entry_names) lines += warning(name);
             return lines + resolved_lines();
         },
         {"path:" + beside_library, "path:" + beside_program, "name:" + fake_sdk}},
    };
    for (const LoadCase &c : cases) {
        SdkState state;
        kvt_status status = KVT_OK;
        const std::string out = load_with(c.fake, state, status);
        EXPECT_EQ(status, c.status) << c.what;
        EXPECT_EQ(out, c.expected_out()) << c.what;
        EXPECT_EQ(g_fake.loads, c.loads) << c.what;
        EXPECT_EQ(state.loaded, c.status == KVT_OK) << c.what;
        EXPECT_EQ(state.module, c.status == KVT_OK ? g_real_sdk : nullptr) << c.what;
        // What was loaded and refused is released; nothing else is.
        EXPECT_EQ(g_fake.released, c.refused ? std::vector<void *>{g_real_sdk} : std::vector<void *>{}) << c.what;
        for (std::size_t i = 0; i < kvt::rtice::entry_count; ++i) {
            const char *name = kvt::rtice::entry_facts[i].name;
            const bool expected = c.status == KVT_OK && c.fake.hidden.count(name) == 0;
            EXPECT_EQ(state.entries[i] != nullptr, expected) << c.what << ": " << name;
            if (expected) {
                EXPECT_EQ(state.entries[i], chip_test::sdk_entry(name)) << c.what << ": " << name;
            }
        }
    }
}

TEST(ChipLoader, ALoadedStateIsNotLoadedAgain) {
    FakeModules found;
    found.sdk_on_search_path = true;
    SdkState state;
    kvt_status status = KVT_ERR_INVALID_PARAM;
    load_with(found, state, status);
    ASSERT_EQ(status, KVT_OK);
    EXPECT_EQ(load_with(found, state, status), "");
    EXPECT_EQ(status, KVT_OK);
    EXPECT_TRUE(g_fake.loads.empty());
}

// Where the loader looks for the SDK beside a module: the folder of the module's file name, cut at
// its last backslash, else its last forward slash, else nothing; never past the path buffer.
TEST(ChipLoaderPath, FolderOfTheModule) {
    struct PathCase {
        const char *module_path;
        const char *expected;
    };
    const PathCase cases[] = {
        {"C:\\Program Files\\App\\kvt_comm_x64.dll", "C:\\Program Files\\App\\SDK.dll"},
        {"/usr/lib/libkvt_comm.so.1", "/usr/lib/SDK.dll"},
        {"Z:\\mixed/dir\\sub/kvt_comm_x64.dll", "Z:\\mixed/dir\\SDK.dll"},  // backslash wins
        {"kvt_comm_x64.dll", "SDK.dll"},
        {"", "SDK.dll"},
        {"/", "/SDK.dll"},
    };
    for (const PathCase &c : cases) {
        char candidate[kvt::rtice::path_size];
        EXPECT_TRUE(kvt::rtice::sdk_path_beside(c.module_path, "SDK.dll", candidate)) << c.module_path;
        EXPECT_STREQ(candidate, c.expected) << c.module_path;
    }
}

TEST(ChipLoaderPath, PathsThatDoNotFitAreRefused) {
    const std::string name = "RTICE_SDK_x64.dll";  // 17 characters
    char candidate[kvt::rtice::path_size];
    // Folder and name together take 259 characters: they fit with the terminator.
    const std::string fits = std::string(259 - name.size() - 1, 'd') + "\\module.dll";
    ASSERT_TRUE(kvt::rtice::sdk_path_beside(fits.c_str(), name.c_str(), candidate));
    EXPECT_EQ(std::string(candidate).size(), 259U);
    const std::string too_long = std::string(260 - name.size() - 1, 'd') + "\\module.dll";
    candidate[0] = 'x';
    EXPECT_FALSE(kvt::rtice::sdk_path_beside(too_long.c_str(), name.c_str(), candidate));
    EXPECT_STREQ(candidate, "");
}

// The process's SDK, through the library's own operations. Found nowhere: every chip operation
// is not ready and every open tries again from the first strategy.
class ProcessSdk : public testing::Test {
protected:
    void SetUp() override { kvt::rtice_module::ModuleSeam::substitute(&fake_layer); }
    void TearDown() override { kvt::rtice_module::ModuleSeam::substitute(nullptr); }

    static std::string open(const char *serial, kvt_status &status) {
        return kvt_test::capture_stdout([&] { status = kvt_tp7704_rtice_open_by_sn(serial); });
    }
    static std::string all_tried() {
        return tried("kvt_comm dir", "/opt/host/lib/" + fake_sdk) + tried("exe dir", "C:\\Host\\bin\\" + fake_sdk) +
               tried_by_name();
    }
};

TEST_F(ProcessSdk, FoundNowhereEveryOpenTriesAgain) {
    g_fake = FakeModules{};
    for (int round = 0; round < 2; ++round) {
        kvt_status status = KVT_OK;
        EXPECT_EQ(open("EMU-0001", status), all_tried() + all_failed) << "round " << round;
        EXPECT_EQ(status, KVT_ERR_CHIP_SDK);
    }
}

TEST_F(ProcessSdk, BadSerialNumbersAreRefusedBeforeAnyLoad) {
    g_fake = FakeModules{};
    for (const char *serial : {static_cast<const char *>(nullptr), "", "   ", " \t\r\n"}) {
        kvt_status status = KVT_OK;
        EXPECT_EQ(open(serial, status), "");
        EXPECT_EQ(status, KVT_ERR_INVALID_PARAM);
    }
    EXPECT_TRUE(g_fake.loads.empty());
}

TEST_F(ProcessSdk, EveryChipOperationIsNotReady) {
    uint8_t bytes[1024] = {};
    char text[256] = {};
    char names[KVT_TP7704_EDID_NAME_LIST_SIZE] = {};
    int16_t gain = 0;
    uint16_t mask = 0;
    uint32_t mode = 0;
    uint8_t value = 0;
    uint16_t version = 0;
    uint32_t length = 0;
    kvt_tp7704_timing_info timing;
    for (kvt_model_handle *handle : {chip_test::any_handle(), static_cast<kvt_model_handle *>(nullptr)}) {
        const std::vector<std::function<kvt_status()>> calls = {
            [&] { return kvt_tp7704_rtice_get_customer_version(handle, text, 256); },
            [&] { return kvt_tp7704_rtice_get_usb_iproduct(handle, text, 256); },
            [&] { return kvt_tp7704_rtice_get_uvc_name(handle, text, 256); },
            [&] { return kvt_tp7704_rtice_get_uac_name(handle, text, 256); },
            [&] { return kvt_tp7704_rtice_get_uac_out2_name(handle, text, 256); },
            [&] { return kvt_tp7704_rtice_get_uac_in_name(handle, text, 256); },
            [&] { return kvt_tp7704_rtice_get_hdmirx_timing(handle, &timing); },
            [&] { return kvt_tp7704_rtice_get_hdmidprx_gain(handle, &gain); },
            [&] { return kvt_tp7704_rtice_set_hdmidprx_gain(handle, 0); },
            [&] { return kvt_tp7704_rtice_get_uac_gain(handle, &gain); },
            [&] { return kvt_tp7704_rtice_set_uac_gain(handle, 0); },
            [&] { return kvt_tp7704_rtice_get_i2sout_mixer_src(handle, &mask); },
            [&] { return kvt_tp7704_rtice_set_i2sout_mixer_src(handle, 1); },
            [&] { return kvt_tp7704_rtice_get_uacout2_mixer_src(handle, &mask); },
            [&] { return kvt_tp7704_rtice_set_uacout2_mixer_src(handle, 1); },
            [&] { return kvt_tp7704_rtice_get_edid_mode(handle, &mode); },
            [&] { return kvt_tp7704_rtice_set_edid_mode(handle, 1); },
            [&] { return kvt_tp7704_rtice_get_color_range(handle, 0, &value); },
            [&] { return kvt_tp7704_rtice_set_color_range(handle, 1); },
            [&] { return kvt_tp7704_rtice_get_edid_ddc_rx(handle, bytes, 512); },
            [&] { return kvt_tp7704_rtice_set_edid_ddc_rx(handle, bytes, 128); },
            [&] { return kvt_tp7704_rtice_get_edid_flash_table(handle, 0, bytes, 512); },
            [&] { return kvt_tp7704_rtice_set_edid_flash_table(handle, 0, bytes, 128); },
            [&] { return kvt_tp7704_rtice_get_edid_flash_default(handle, &value); },
            [&] { return kvt_tp7704_rtice_set_edid_flash_default(handle, 0); },
            [&] { return kvt_tp7704_rtice_get_customer_proprietary(handle, bytes, 32); },
            [&] { return kvt_tp7704_rtice_set_customer_proprietary(handle, bytes, 32); },
            [&] { return kvt_tp7704_rtice_restore_to_default(handle); },
            [&] { return kvt_tp7704_rtice_get_edid_flash_name_list(handle, names); },
            [&] { return kvt_tp7704_rtice_set_edid_flash_name_list(handle, names); },
            [&] { return kvt_tp7704_rtice_get_config_data(handle, bytes, 27, &length, &version); },
            [&] { return kvt_tp7704_rtice_set_config_data(handle, bytes, 2); },
        };
        for (std::size_t i = 0; i < calls.size(); ++i) {
            EXPECT_EQ(calls[i](), KVT_ERR_NOT_READY) << "operation " << i << (handle ? "" : ", null handle");
        }
    }
    EXPECT_EQ(kvt_tp7704_full_restore(chip_test::any_handle()), KVT_ERR_NOT_READY);
    EXPECT_EQ(kvt_tp7704_full_restore(nullptr), KVT_ERR_INVALID_PARAM);
    // Import and export test their own arguments first, then report through what they call.
    EXPECT_EQ(kvt_tp7704_rtice_import_edid_flash(nullptr, 1, "x", bytes, 128, nullptr), KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_tp7704_rtice_import_edid_flash(chip_test::any_handle(), 1, "x", bytes, 128, nullptr),
              KVT_ERR_NOT_READY);
    EXPECT_EQ(kvt_tp7704_rtice_export_edid_flash(chip_test::any_handle(), 0, bytes, 511, &length),
              KVT_ERR_INVALID_PARAM);
    EXPECT_EQ(kvt_tp7704_rtice_export_edid_flash(chip_test::any_handle(), 0, bytes, 512, &length), KVT_ERR_NOT_READY);
}

// Without a core entry point: refused and released at every open, which tries again from the
// first strategy; the chip operations stay not ready.
TEST_F(ProcessSdk, WithoutACoreEntryPointRefusedReleasedAndRetried) {
    FakeModules no_core;
    no_core.sdk_on_search_path = true;
    no_core.hidden = {"openPort"};
    g_fake = no_core;
    for (int round = 0; round < 2; ++round) {
        kvt_status status = KVT_OK;
        EXPECT_EQ(open("EMU-0001", status), all_tried() + handle_line() + warning("openPort") + core_missing)
            << "round " << round;
        EXPECT_EQ(status, KVT_ERR_CHIP_SDK);
        EXPECT_EQ(kvt_tp7704_rtice_restore_to_default(chip_test::any_handle()), KVT_ERR_NOT_READY);
    }
    EXPECT_EQ(g_fake.released, (std::vector<void *>{g_real_sdk, g_real_sdk}));
}

// Without optional entry points (uninitialize, closePort, AT_USB_Get_iProduct,
// AT_RestoreToDefault): the load succeeds and nothing ever calls what is missing. From here on
// the process's SDK is loaded.
TEST_F(ProcessSdk, WithoutOptionalEntryPointsWarnsAndLoads) {
    FakeModules partial;
    partial.sdk_on_search_path = true;
    partial.hidden = {partial_entry_names.begin(), partial_entry_names.end()};
    g_fake = partial;
    const chip_test::Emulator emulator = chip_test::attach();
    emulator.reset();
    kvt_status status = KVT_ERR_INVALID_PARAM;
    std::string expected = all_tried() + handle_line();
    for (const std::string &name : partial_entry_names) expected += warning(name);
    expected += resolved_lines() +
                "[RTICE] initialize()...\n"
                "[RTICE] setPort(2, 'EMU-0001')... (attempt 1)\n"
                "[RTICE] openPort()...\n"
                "[RTICE] open OK, registered sn='EMU-0001'\n";
    EXPECT_EQ(open("EMU-0001", status), expected);
    ASSERT_EQ(status, KVT_OK);
    EXPECT_EQ(emulator.journal(), "initialize()\nsetPort(2,EMU-0001)\nopenPort()\n");

    // A second serial number opens the port again but does not look for the SDK again.
    g_fake.loads.clear();
    EXPECT_EQ(open("EMU-0002", status),
              "[RTICE] initialize()...\n"
              "[RTICE] setPort(2, 'EMU-0002')... (attempt 1)\n"
              "[RTICE] openPort()...\n"
              "[RTICE] open OK, registered sn='EMU-0002'\n");
    EXPECT_EQ(status, KVT_OK);
    EXPECT_TRUE(g_fake.loads.empty());
}

TEST_F(ProcessSdk, OperationsOnMissingEntryPointsFailWithoutACall) {
    ASSERT_TRUE(kvt::rtice::sdk_loaded());
    const chip_test::Emulator emulator = chip_test::attach();
    emulator.clear_journal();
    char text[64] = "untouched";
    EXPECT_EQ(kvt_tp7704_rtice_get_usb_iproduct(chip_test::any_handle(), text, sizeof text), KVT_ERR_CHIP_SDK);
    EXPECT_STREQ(text, "untouched");
    EXPECT_EQ(kvt_tp7704_rtice_restore_to_default(chip_test::any_handle()), KVT_ERR_CHIP_SDK);
    EXPECT_EQ(kvt_tp7704_full_restore(chip_test::any_handle()), KVT_ERR_CHIP_SDK);
    // What the SDK has still works.
    EXPECT_EQ(kvt_tp7704_rtice_get_uvc_name(chip_test::any_handle(), text, sizeof text), KVT_OK);
    EXPECT_EQ(emulator.journal(), "AT_Get_UVC_Name(64)\n");
}

TEST_F(ProcessSdk, FailedOpenSkipsTheMissingUninitialize) {
    ASSERT_TRUE(kvt::rtice::sdk_loaded());
    const chip_test::Emulator emulator = chip_test::attach();
    emulator.clear_journal();
    emulator.force_result("openPort", 6, 0);
    kvt_status status = KVT_OK;
    open("EMU-0003", status);
    EXPECT_EQ(status, KVT_ERR_CHIP_SDK);
    emulator.force_result(nullptr, 0, 0);
    EXPECT_EQ(emulator.journal(), "initialize()\nsetPort(2,EMU-0003)\nopenPort()\n");
}

TEST_F(ProcessSdk, CloseSkipsTheMissingEntryPoints) {
    ASSERT_TRUE(kvt::rtice::sdk_loaded());
    const chip_test::Emulator emulator = chip_test::attach();
    const chip_test::SerialHandle handle("EMU-0001");
    emulator.clear_journal();
    const std::string out = kvt_test::capture_stdout([&] { kvt_tp7704_rtice_close(handle.get()); });
    EXPECT_EQ(out, "[RTICE] closed, unregistered sn='EMU-0001'\n");
    EXPECT_EQ(kvt_tp7704_rtice_is_open(handle.get()), 0);
    EXPECT_EQ(emulator.journal(), "");
}

}  // namespace
