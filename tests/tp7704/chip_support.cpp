/*
 * Finds the emulated chip SDK among the modules already loaded, binds its control functions into
 * an Emulator, and builds the trace text a load is expected to print. attach() resolves each
 * control through bind(), which goes through sdk_entry() to loaded_sdk(), so a chip connection
 * must have been opened first. ConnectedChip keeps that order: the suite opens the connection
 * once, then each test attaches, resets the emulated chip and takes its state pointer.
 */
#include "chip_support.h"

#include "support/capture.h"

#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace chip_test {

const char *sdk_file_name() {
#if defined(_WIN32)
    return "RTICE_SDK_x64.dll";
#else
    return "libRTICE_SDK_x64.so";
#endif
}

void *loaded_sdk() {
#if defined(_WIN32)
    // GetModuleHandleA takes no reference, so there is nothing to release here.
    return reinterpret_cast<void *>(GetModuleHandleA(sdk_file_name()));
#else
    // Finds the module by its name among those loaded, without loading anything; the reference it
    // takes is dropped again so that the test never keeps the module alive.
    void *module = dlopen(sdk_file_name(), RTLD_NOW | RTLD_NOLOAD);
    if (module != nullptr) dlclose(module);
    return module;
#endif
}

void *sdk_entry(const char *name) {
    void *module = loaded_sdk();
    // glibc defines RTLD_DEFAULT as null, so without this check dlsym would search the whole
    // process instead of failing.
    if (module == nullptr) return nullptr;
#if defined(_WIN32)
    return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(module), name));
#else
    return dlsym(module, name);
#endif
}

namespace {

// A text the emulator copies out bounded, asked for its length first.
template <typename Copy>
std::string text_from(Copy copy) {
    // The reported length leaves out the terminator, hence the extra byte for the copy and the
    // resize that drops it: a journal of 13 characters is copied through 14 bytes.
    const int32_t length = copy(nullptr, 0);
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    copy(text.data(), length + 1);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

}  // namespace

std::string Emulator::journal() const { return text_from(journal_text); }

std::string Emulator::port_serial() const { return text_from(port_serial_text); }

// ASSERT_NE returns from bind() only, so attach() goes on and reports each missing control by
// name.
template <typename Function>
void bind(Function &function, const char *name) {
    function = reinterpret_cast<Function>(sdk_entry(name));
    ASSERT_NE(function, nullptr) << name;
}

Emulator attach() {
    Emulator emulator;
    EXPECT_NE(loaded_sdk(), nullptr) << "the chip SDK is not loaded";
    bind(emulator.chip, "emu_rtice_chip_state");
    bind(emulator.reset, "emu_rtice_reset");
    bind(emulator.accept_serials, "emu_rtice_accept_serials");
    bind(emulator.fail_set_port, "emu_rtice_fail_set_port");
    bind(emulator.force_result, "emu_rtice_force_result");
    bind(emulator.journal_text, "emu_rtice_journal");
    bind(emulator.clear_journal, "emu_rtice_clear_journal");
    bind(emulator.port_open, "emu_rtice_port_open");
    bind(emulator.port_serial_text, "emu_rtice_port_serial");
    bind(emulator.short_flash_reads, "emu_rtice_short_flash_reads");
    return emulator;
}

std::string pointer_text(const void *address) {
    char text[64];
    std::snprintf(text, sizeof text, "%p", address);
    return text;
}

std::string environment(const char *name) {
    const char *value = std::getenv(name);
    // A std::string must not be built from null, so an unset variable reads as empty.
    return value != nullptr ? value : "";
}

namespace {

std::string beside(const char *folder_variable) {
#if defined(_WIN32)
    const char *separator = "\\";
#else
    const char *separator = "/";
#endif
    return environment(folder_variable) + separator + sdk_file_name();
}

}  // namespace

std::string sdk_beside_library() { return beside("KVT_TEST_LIBRARY_DIR"); }

std::string sdk_beside_program() { return beside("KVT_TEST_PROGRAM_DIR"); }

std::string tried_lines(int last_strategy) {
    std::string lines = "[RTICE] Trying kvt_comm dir: " + sdk_beside_library() + "\n";
    if (last_strategy >= 2) lines += "[RTICE] Trying exe dir: " + sdk_beside_program() + "\n";
    if (last_strategy >= 3) lines += std::string("[RTICE] Trying DLL name only: ") + sdk_file_name() + "\n";
    return lines;
}

// Reads the addresses when called, so call it after the load it describes.
std::string loaded_lines() {
    return "[RTICE] DLL loaded, handle=" + pointer_text(loaded_sdk()) + "\n" +
           "[RTICE] SDK loaded OK, all core functions resolved\n" +
           "[RTICE] pfn_initialize=" + pointer_text(sdk_entry("initialize")) +
           " pfn_setPort=" + pointer_text(sdk_entry("setPort")) +
           " pfn_openPort=" + pointer_text(sdk_entry("openPort")) + "\n";
}

kvt_model_handle *any_handle() {
    // Static, so that the address is non-null and lasts for the program. It points to an int, so
    // nothing may read it as a handle.
    static int stand_in;
    return reinterpret_cast<kvt_model_handle *>(&stand_in);
}

SerialHandle::SerialHandle(const std::string &serial) {
    EXPECT_EQ(kvt_model_create_sn_handle(serial.c_str(), &handle_), KVT_OK) << serial;
}

SerialHandle::~SerialHandle() { kvt_model_destroy(handle_); }

void ConnectedChip::SetUpTestSuite() {
    kvt_test::capture_stdout([] { ASSERT_EQ(kvt_tp7704_rtice_open_by_sn(chip_serial), KVT_OK); });
}

void ConnectedChip::SetUp() {
    emulator_ = attach();
    emulator_.reset();
    chip_ = emulator_.chip();
}

// Withdraws a result the test forced, so that it does not carry over to what runs next in the
// process.
void ConnectedChip::TearDown() { emulator_.force_result(nullptr, 0, 0); }

}  // namespace chip_test
