// What the chip tests share: the controls of the emulated SDK that the library loaded, the
// expected trace lines of a load, and a handle that stands for a device.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "kvt_comm.h"
#include "rtice_emulator.h"

namespace chip_test {

// The emulated SDK's file name on this platform.
const char *sdk_file_name();

// The loaded SDK module (a test's own reference to it), or null when it is not loaded.
void *loaded_sdk();

// Address of an entry point of the loaded SDK, or null.
void *sdk_entry(const char *name);

// The emulated SDK's controls; attach() binds them to the loaded SDK and fails the test when
// it is not loaded.
struct Emulator {
    emu_rtice_chip_state_fn chip = nullptr;
    emu_rtice_reset_fn reset = nullptr;
    emu_rtice_accept_serials_fn accept_serials = nullptr;
    emu_rtice_fail_set_port_fn fail_set_port = nullptr;
    emu_rtice_force_result_fn force_result = nullptr;
    emu_rtice_journal_fn journal_text = nullptr;
    emu_rtice_clear_journal_fn clear_journal = nullptr;
    emu_rtice_port_open_fn port_open = nullptr;
    emu_rtice_port_serial_fn port_serial_text = nullptr;
    emu_rtice_short_flash_reads_fn short_flash_reads = nullptr;

    // The calls made since the journal was last cleared, one "name(arguments)" line each.
    std::string journal() const;
    // The serial number the open port was selected for; empty while no port is open.
    std::string port_serial() const;
};
Emulator attach();

// "%p" of an address, as the library's trace lines print it.
std::string pointer_text(const void *address);

std::string environment(const char *name);

// Where the loader looks beside this library and beside this program, as its trace lines show.
std::string sdk_beside_library();
std::string sdk_beside_program();

// The "Trying" lines of the strategies up to the given one (1 library, 2 program, 3 search).
std::string tried_lines(int last_strategy);

// The trace lines of a successful load after the given "Trying" lines.
std::string loaded_lines();

// Any non-null model handle: the chip operations only test their handle for null.
kvt_model_handle *any_handle();

// A serial-number model handle, released with the object.
class SerialHandle {
public:
    explicit SerialHandle(const std::string &serial);
    ~SerialHandle();
    SerialHandle(const SerialHandle &) = delete;
    SerialHandle &operator=(const SerialHandle &) = delete;
    kvt_model_handle *get() const { return handle_; }

private:
    kvt_model_handle *handle_ = nullptr;
};

// A suite over one chip connection, opened once per program (the loaded SDK and its open port
// stay for the process). Each test starts from the emulated chip's reset state, no result forced.
class ConnectedChip : public testing::Test {
public:
    static constexpr const char *chip_serial = "EMU-CHIP";

protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    kvt_model_handle *const handle_ = any_handle();
    Emulator emulator_;
    emu_rtice_chip *chip_ = nullptr;
};

}  // namespace chip_test
