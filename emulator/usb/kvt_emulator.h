// Emulated USB products for tests and demos (Linux only).
//
// A Testbed holds any number of emulated products. Each one is a USB device that libusb lists
// and opens (bulk endpoints 0x01 OUT and 0x81 IN on interface 0; manufacturer, product and
// serial-number strings) and a HID interface with the same strings that hidapi (and, under Wine,
// Wine's HID bus) lists. Every command frame the product receives is decoded, recorded and
// answered from the state it keeps.
//
// The process using the library must run with umockdev's preload library
// (LD_PRELOAD=libumockdev-preload.so.0, as umockdev-wrapper sets it); tests registered with
// kvt_add_device_test get it. The testbed may instead live in a launcher process that runs
// another program with the preload and UMOCKDEV_DIR=root_dir(): requests are answered on a
// thread of umockdev's, so the launcher can wait for its child meanwhile, and every accessor
// below may be called from any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kvt_emu {

inline constexpr std::uint16_t maker_vendor_id = 0x0483;
inline constexpr std::uint16_t maker_product_id = 0x5750;

// Why a frame written to endpoint 0x01 was not accepted as a command frame.
enum class FrameError {
    none,
    too_short,     // fewer bytes than the smallest frame (24)
    bad_sync,      // bytes 0 and 1 are not A5 6C
    bad_length,    // the length field is below 24 or beyond the bytes received
    bad_checksum,  // the 16-bit sum of the bytes before the checksum does not match
    bad_end_byte,  // the byte after the checksum is not AE
};

const char *frame_error_name(FrameError error);

// One transfer the product received on endpoint 0x01, decoded.
struct ReceivedFrame {
    std::vector<std::uint8_t> bytes;  // exactly as written
    FrameError error = FrameError::none;
    std::uint8_t command = 0;  // the fields below are valid when error is none
    std::uint32_t tag = 0;
    std::vector<std::uint8_t> payload;
};

// The capture model's audio codec: what command 208 reports and commands 209 to 212 change.
struct CodecState {
    std::uint8_t hp_step = 8;     // headphone volume step (0 = +12 dB, 1.5 dB per step)
    std::uint8_t line_step = 8;   // line output volume step
    std::uint8_t mic_gain = 4;    // microphone gain index 0..7
    std::uint8_t mute_flags = 0;  // bit 0 headphone, bit 1 line, bit 2 microphone
    std::uint8_t mixer = 0;       // bit i set = mixer input i off
};

// What a product keeps and answers from.
struct ProductState {
    // Response bytes 8 to 27 of the device-information answer (commands 20 and 22): version 1
    // (2 bytes), two extra bytes, versions 2 to 5 (4 bytes each).
    std::array<std::uint8_t, 20> version_bytes = {1, 2, 0, 0, 3, 4, 5, 0, 6, 7, 8, 9, 0, 0, 1, 0, 2, 0, 0, 0};
    std::uint8_t control_lock = 0;  // response byte 29; 1 = the product refuses control
    std::string name;               // the user-visible name, up to 24 bytes
    CodecState codec;
};

// Faults on demand; each applies from the next request on.
struct Faults {
    bool no_answer = false;                 // commands are recorded but never answered
    std::size_t answer_length = 0;          // > 0: every answer cut or zero-padded to this length
    bool wrong_magic = false;               // answers begin 5F 6C A5 F5 instead of F5 A5 6C 5F
    bool claim_busy = false;                // claiming an interface fails with EBUSY
    bool out_hangs = false;                 // bulk OUT transfers are never taken (senders time out)
    std::size_t unplug_after_commands = 0;  // > 0: this many more commands are taken, then the
                                            // device is gone (its node answers ENODEV)
};

// Length of every answer unless a fault says otherwise.
inline constexpr std::size_t default_answer_length = 64;

struct ProductSetup {
    std::string manufacturer = "KVT Video";
    std::string product = "TP7704-4K HDMI USB Capture";
    std::optional<std::string> serial = std::string("TP7704-000001");  // nullopt: no serial string
    std::uint16_t vendor_id = maker_vendor_id;
    std::uint16_t product_id = maker_product_id;
    std::uint8_t bus = 1;
    std::uint8_t address = 0;   // 0: the next free address on the bus (from 2)
    bool capture_model = true;  // answers the capture model's commands 22 and 208 to 212
    bool open_refused = false;  // opening the device node fails (libusb: NO_DEVICE)
    // false: received() and string_requests() stay empty, so a long run keeps no record growing
    bool record_requests = true;
    ProductState state;
};

// A product of the library's model catalogue (types 1 to 10), recognised by its product
// string; only type 10, the capture model, answers the capture commands.
ProductSetup catalogue_product(int model_type, const std::string &serial);

using ProductId = std::size_t;

// What a child process needs in LD_PRELOAD to reach the testbed.
inline constexpr const char *preload_library = "libumockdev-preload.so.0";

// Runs a program (argv null-terminated, looked up on PATH) with umockdev's preload first in
// LD_PRELOAD and this process's environment (UMOCKDEV_DIR included), and waits for it. Returns
// its exit status, 128 + the signal that ended it, or 127 after telling on standard error, as
// who, that it could not start.
// With while_waiting, that is called about every 50 ms until the program ends.
int run_child(const char *who, char *const argv[], const std::function<void()> &while_waiting = {});

// Who talks to the emulated products: this process (which must then run with umockdev's
// preload) or only the child processes it starts with the preload (a launcher). A launcher
// without the preload sends no uevents (umockdev could not deliver them): its children see the
// products that are in place when they start.
enum class Clients { this_process, child_processes };

class Testbed {
public:
    // Throws std::runtime_error when the clients are this process and it runs without
    // umockdev's preload library. Sets UMOCKDEV_DIR in this process's environment, so child
    // processes started afterwards inherit it.
    explicit Testbed(Clients clients = Clients::this_process);
    ~Testbed();
    Testbed(const Testbed &) = delete;
    Testbed &operator=(const Testbed &) = delete;

    // True when umockdev's preload library is active in this process.
    static bool preload_active();

    // The folder to hand to a child process as UMOCKDEV_DIR.
    std::string root_dir() const;

    ProductId add(const ProductSetup &setup);
    // The device disappears from the system; open handles fail with ENODEV from now on.
    void unplug(ProductId id);
    // Unplugs every product still attached, so the next scenario starts from an empty bus.
    void unplug_all();
    // Takes out of the system the products a fault left gone (Faults::unplug_after_commands),
    // as unplug does; their nodes answer ENODEV already. Call it from the thread that adds.
    void unplug_gone();

    std::uint8_t bus_number(ProductId id) const;
    std::uint8_t device_address(ProductId id) const;

    void set_faults(ProductId id, const Faults &faults);
    Faults faults(ProductId id) const;
    void set_open_refused(ProductId id, bool refused);

    ProductState state(ProductId id) const;
    void set_state(ProductId id, const ProductState &state);

    std::vector<ReceivedFrame> received(ProductId id) const;
    void clear_received(ProductId id);
    // String descriptor indexes asked for by control transfers, in order (0 = language list).
    std::vector<std::uint8_t> string_requests(ProductId id) const;
    // 1 while an open file holds interface 0 (one at a time, as usbdevfs allows), else 0.
    int claimed_interfaces(ProductId id) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kvt_emu
