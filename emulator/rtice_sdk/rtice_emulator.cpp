// The emulated chip SDK: every entry point of the chip vendor's SDK with its argument forms and
// success rules, acting on a chip state kept in memory (and, on request, in a file), plus the
// controls the tests use. Build variants leave entry points out (EMU_OMIT_<name>). The entry
// points are declared by the SDK's interface (rtice_sdk_interface.h), not by the library's list:
// a definition that differs from that interface fails to compile.
#include "rtice_emulator.h"
#include "rtice_sdk_interface.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

extern "C" {
// Answers the chip SDK's calls from one process-wide Emulator object, which holds the chip's
// contents, the port state and the faults a test has asked for. A typical call is first written to
// the journal, may then be cut off by a forced result, next needs an open port, and last reads or
// changes the chip; changes made through the SDK are saved to the state file if one is set. A port
// opens after initialize, setPort and openPort, in that order. The starting state is loaded during
// static initialization, and the test controls act on the same object, with no locking.
EMU_EXPORT emu_rtice_chip *emu_rtice_chip_state(void);
EMU_EXPORT void emu_rtice_save(void);
EMU_EXPORT void emu_rtice_reset(void);
EMU_EXPORT void emu_rtice_accept_serials(const char *comma_separated);
EMU_EXPORT void emu_rtice_fail_set_port(int32_t times, int32_t result);
EMU_EXPORT void emu_rtice_force_result(const char *entry, int32_t result, int32_t after_calls);
EMU_EXPORT int32_t emu_rtice_journal(char *buffer, int32_t size);
EMU_EXPORT void emu_rtice_clear_journal(void);
EMU_EXPORT int32_t emu_rtice_port_open(void);
EMU_EXPORT int32_t emu_rtice_port_serial(char *buffer, int32_t size);
EMU_EXPORT void emu_rtice_short_flash_reads(int32_t times, int32_t bytes);
}

namespace {

// Together with the size this lets load_chip turn down a file that is not a state file or was
// written with a differently sized emu_rtice_chip.
constexpr uint32_t state_magic = 0x4B564543;  // file tag, followed by the state's size
constexpr std::size_t name_list_size = 384;

// calls_before counts down as calls pass through; once it is zero the result is given on every
// later call until the entry is removed or replaced.
struct Forced {
    int32_t result;
    int32_t calls_before;
};

struct Emulator {
    emu_rtice_chip chip{};
    bool initialized = false;
    // Outlives closePort and is cleared by uninitialize.
    std::string selected_serial;  // empty: no port selected
    bool port_open = false;
    std::vector<std::string> accepted;  // empty: any serial number
    int32_t set_port_failures = 0;
    int32_t set_port_failure_result = 0;
    int32_t short_flash_reads = 0;       // flash table reads still to come short
    int32_t short_flash_read_bytes = 0;  // bytes each of them delivers
    std::map<std::string, Forced> forced;
    // One line per recorded call, such as "setPort(2,ABC)"; it grows until a test clears or resets
    // it.
    std::string journal;
};

// Built on first use, so it is ready when g_startup's constructor reaches for it during static
// initialization.
Emulator &emu() {
    static Emulator instance;
    return instance;
}

// An unset variable and an empty one both give null, which turns saving and loading off. The
// environment is read at each call, so a change of the variable takes effect at the next save.
const char *state_file() {
    const char *path = std::getenv("KVT_EMU_CHIP_STATE");
    return path != nullptr && path[0] != '\0' ? path : nullptr;
}

// Adds up all bytes but the last two and stores the low 16 bits of the sum there, high byte first.
// The factory configuration block holds just 0xA5 and 0x01, so it ends in 0x00, 0xA6. The size
// must be at least 2, and later changes to the block need a new seal.
void seal_block(uint8_t *block, std::size_t size) {
    uint32_t sum = 0;
    for (std::size_t i = 0; i + 2 < size; ++i) sum += block[i];
    block[size - 2] = static_cast<uint8_t>((sum >> 8) & 0xFF);
    block[size - 1] = static_cast<uint8_t>(sum & 0xFF);
}

// A two-block EDID (base block and one extension) for a 3840x2160 display, each block with its
// VESA checksum.
void factory_edid(uint8_t *edid) {
    static const uint8_t header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    std::memset(edid, 0, 256);
    std::memcpy(edid, header, sizeof header);
    edid[8] = 0x2C;  // manufacturer "KVT"
    edid[9] = 0xD4;
    edid[10] = 0x04;  // product code 7704
    edid[11] = 0x77;
    edid[18] = 1;  // EDID 1.4
    edid[19] = 4;
    edid[126] = 1;     // one extension block
    edid[128] = 0x02;  // CTA extension
    edid[129] = 0x03;
    // Runs after all other bytes are set, since each block's last byte must bring its 128 bytes to
    // a multiple of 256. The extension holds 2 + 3 = 5, so its last byte becomes 251. The outer
    // mask turns 256 into 0 when the sum is already a multiple.
    for (int block = 0; block < 2; ++block) {
        uint32_t sum = 0;
        for (int i = 0; i < 127; ++i) sum += edid[block * 128 + i];
        edid[block * 128 + 127] = static_cast<uint8_t>((256 - (sum & 0xFF)) & 0xFF);
    }
}

// Also serves AT_RestoreToDefault, so it must leave the flash tables, the customer area and the
// names alone. The active EDID is copied from flash table 0 as it stands, which is the factory
// EDID only while nobody has rewritten that table.
void factory_settings(emu_rtice_chip &chip) {
    std::memcpy(chip.ddc_rx, chip.flash[0], sizeof chip.ddc_rx);
    chip.default_table = 0;
    std::memset(chip.color_range, 0, sizeof chip.color_range);
    chip.hdmidprx_gain = 0;
    chip.uac_gain = 0;
    chip.i2sout_mixer = 0x0001;
    chip.uacout2_mixer = 0x0003;
    chip.edid_mode = 1;
}

void factory_chip(emu_rtice_chip &chip) {
    // The later steps count on this clearing: the copied texts get their terminators from it, and
    // the seals add up zeros for bytes not set.
    std::memset(&chip, 0, sizeof chip);
    factory_edid(chip.flash[0]);
    // The name list names the factory EDID in slot 0; slots 1 to 5 are free.
    uint8_t *names = chip.flash[6];
    names[0] = 0xA5;
    names[1] = 0x01;
    std::memcpy(names + 3, "Factory 4K", 10);
    // Must follow the name. 0xA5 + 0x01 is 166 and the ten characters add up to 887, together 1053
    // or 0x041D, so bytes 382 and 383 become 0x04 and 0x1D.
    seal_block(names, name_list_size);
    // Configuration block with the factory configuration record 0, 0.
    chip.customer_area[0] = 0xA5;
    chip.customer_area[1] = 0x01;
    seal_block(chip.customer_area, sizeof chip.customer_area);
    // Has to come after factory_edid, because it copies flash table 0 into the active EDID.
    factory_settings(chip);
    std::strcpy(chip.usb_iproduct, "EMU 4K Capture");
    std::strcpy(chip.uvc_name, "EMU 4K Video");
    std::strcpy(chip.uac_name, "EMU 4K Audio");
    std::strcpy(chip.uac_out2_name, "EMU 4K Audio Out");
    std::strcpy(chip.uac_in_name, "EMU 4K Audio In");
    std::strcpy(chip.customer_version, "EMU-7704 v1.0.0");
    // 3840x2160 progressive at 60.00 Hz, RGB 8 bit, full range, HDMI, HDCP off.
    // clang-format off
    static const uint8_t timing[40] = {
        0x00, 0x00,                                      // flags, VRR type
        0xCA, 0x08, 0x30, 0x11, 0x70, 0x08, 0x00, 0x0F,  // v_total 2250, h_total 4400, 2160, 3840
        0x5A, 0x00, 0x30, 0x02, 0x70, 0x17, 0x52, 0x02,  // 90, 560, refresh 6000, 594
        0x00,                                            // HDR type
        0x08, 0x00, 0x58, 0x00,                          // 8, 88
        0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,        // port, depth, format, range, ..., HDCP
        0x00, 0x00,
        0x80, 0xF0, 0xFA, 0x02, 0x00, 0x00, 0x00, 0x00,  // pixel clock 50000000, 0
    };
    // clang-format on
    std::memcpy(chip.raw_timing, timing, sizeof timing);
}

// Rewrites the whole file with the structure's raw bytes, so the file fits programs built with the
// same structure layout and byte order. Without a state file, or when it cannot be opened, the
// change lives in memory alone.
void save_chip() {
    const char *path = state_file();
    if (path == nullptr) return;
    if (std::FILE *file = std::fopen(path, "wb")) {
        const uint32_t header[2] = {state_magic, static_cast<uint32_t>(sizeof(emu_rtice_chip))};
        std::fwrite(header, sizeof header, 1, file);
        std::fwrite(&emu().chip, sizeof(emu_rtice_chip), 1, file);
        std::fclose(file);
    }
}

bool load_chip() {
    const char *path = state_file();
    if (path == nullptr) return false;
    std::FILE *file = std::fopen(path, "rb");
    if (file == nullptr) return false;
    uint32_t header[2] = {};
    // Read into a local copy first, so a file that ends early leaves the emulator's chip
    // untouched.
    emu_rtice_chip chip{};
    // The checks stop at the first failure, so the chip's bytes are read only after both tag and
    // size have matched.
    const bool ok = std::fread(header, sizeof header, 1, file) == 1 && header[0] == state_magic &&
                    header[1] == sizeof(emu_rtice_chip) && std::fread(&chip, sizeof chip, 1, file) == 1;
    std::fclose(file);
    if (ok) emu().chip = chip;
    return ok;
}

void accept_from_text(const char *text) {
    Emulator &e = emu();
    // A new text replaces the old list. Null, or a text of commas alone, leaves it empty, which
    // setPort takes as any serial number.
    e.accepted.clear();
    if (text == nullptr) return;
    std::string item;
    for (const char *p = text;; ++p) {
        if (*p == ',' || *p == '\0') {
            // Empty items are dropped, so "A1,,B2" gives two serial numbers; spaces are kept as
            // part of an item.
            if (!item.empty()) e.accepted.push_back(item);
            item.clear();
            if (*p == '\0') break;
        } else {
            item.push_back(*p);
        }
    }
}

// "ENTRY:RESULT:AFTER_CALLS", or several of them separated by commas, forces results as
// emu_rtice_force_result does, for a program that cannot reach the test controls (a tool run under
// kvt-emulate).
void force_from_text(const char *text) {
    if (text == nullptr) return;
    const std::string settings(text);
    std::size_t start = 0;
    while (start < settings.size()) {
        std::size_t end = settings.find(',', start);
        if (end == std::string::npos) end = settings.size();
        const std::string setting = settings.substr(start, end - start);
        // For the last setting, end is the text's length, so start moves past it and the loop
        // ends.
        start = end + 1;
        const std::size_t first = setting.find(':');
        const std::size_t second = first == std::string::npos ? first : setting.find(':', first + 1);
        // A setting with fewer than two colons is skipped and the rest are still read.
        if (second == std::string::npos) continue;
        // A later setting for the same entry replaces an earlier one. Numbers go through atoi, so
        // a field without leading digits counts as 0.
        emu().forced[setting.substr(0, first)] =
            Forced{std::atoi(setting.substr(first + 1, second - first - 1).c_str()),
                   std::atoi(setting.substr(second + 1).c_str())};
    }
}

// Puts the emulator into its starting state: the chip from the state file when there is one,
// else the factory chip.
struct Startup {
    // A missing or rejected state file is replaced by the factory chip at once, so the next
    // program to start finds a valid one. The two environment texts are read here, before main
    // when the emulator is linked in or loaded at program start.
    Startup() {
        if (!load_chip()) {
            factory_chip(emu().chip);
            save_chip();
        }
        accept_from_text(std::getenv("KVT_EMU_CHIP_SERIALS"));
        force_from_text(std::getenv("KVT_EMU_CHIP_FORCE"));
    }
} g_startup;

// Records the call; a forced result, once its calls have passed, replaces the call's effect.
std::optional<int32_t> enter(const char *name, const std::string &arguments = {}) {
    Emulator &e = emu();
    // Written before the forced result is looked up, so calls that are cut off appear in the
    // journal too.
    e.journal += name;
    e.journal += '(' + arguments + ")\n";
    const auto found = e.forced.find(name);
    if (found == e.forced.end()) return std::nullopt;
    // With "openPort:5:2" the first two calls lower the count to 1 and then 0 and run normally;
    // the third and all later ones return 5.
    if (found->second.calls_before > 0) {
        --found->second.calls_before;
        return std::nullopt;
    }
    // Callers test whether a value is present, not what it is, so a forced 0 reports success while
    // the call's effect is skipped.
    return found->second.result;
}

// Joins the numbers with commas and no spaces, so {6, 384} becomes "6,384"; tests that compare
// journal lines depend on this form.
std::string args(std::initializer_list<long long> values) {
    std::string text;
    for (const long long value : values) {
        if (!text.empty()) text += ',';
        text += std::to_string(value);
    }
    return text;
}

// What the feature entry points give while no port is open.
constexpr int32_t closed_zero_rule = EMU_RTICE_ERR_PORT_CLOSED;
// For entry points where 1 means success, 0 is the failure, so a closed port gives that.
constexpr int32_t closed_non_zero_rule = 0;

// Bounded text copy as a device would do it: up to size bytes, terminated only if room is left.
void copy_text(char *text, int32_t size, const char *source) {
    if (text == nullptr || size <= 0) return;
    // strncpy fills the rest of the buffer with zeros. "EMU 4K Video" has 12 characters: a size of
    // 13 leaves room for the terminator, a size of 12 does not.
    std::strncpy(text, source, static_cast<std::size_t>(size));
}

// The scalar settings: read into the caller's variable, or set from a value, with the port open.
template <typename T>
int32_t get_setting(const char *entry, T *out, T emu_rtice_chip::*field) {
    // The member pointer picks the chip field, and its type must match the caller's variable. On a
    // forced result or a closed port the caller's variable keeps its value.
    if (const auto forced = enter(entry)) return *forced;
    if (!emu().port_open) return closed_zero_rule;
    *out = emu().chip.*field;
    return 0;
}

template <typename T>
int32_t set_setting(const char *entry, T value, T emu_rtice_chip::*field) {
    // Widened to long long so that 8, 16 and 32 bit settings all appear in the journal as numbers,
    // a gain of -5 as "(-5)".
    if (const auto forced = enter(entry, args({static_cast<long long>(value)}))) return *forced;
    if (!emu().port_open) return closed_zero_rule;
    emu().chip.*field = value;
    save_chip();
    return 0;
}

// The names written straight into the caller's buffer; success is `success`.
int32_t get_name(const char *entry, char *text, int32_t size, const char *name, int32_t success,
                 int32_t *result_len = nullptr) {
    if (const auto forced = enter(entry, args({size}))) return *forced;
    // The success value also tells which rule the entry point follows, and so what a closed port
    // returns.
    if (!emu().port_open) return success == 0 ? closed_zero_rule : closed_non_zero_rule;
    copy_text(text, size, name);
    // Gives the name's whole length even when the copy was cut: with size 4, "EMU 4K Video"
    // delivers "EMU " without a terminator and reports 12.
    if (result_len != nullptr) *result_len = static_cast<int32_t>(std::strlen(name));
    return success;
}

}  // namespace

// Returns from the enclosing function, so it belongs before any effect. It is variadic because
// enter takes a name with or without an arguments text.
#define EMU_ENTER(...) \
    if (const auto forced_ = enter(__VA_ARGS__)) return *forced_;

// Also returns from the enclosing function. Placed after EMU_ENTER, it lets a forced result win
// over the closed-port error and keeps refused calls in the journal.
#define EMU_NEED_PORT(closed_result) \
    if (!emu().port_open) return closed_result;

extern "C" {

#ifndef EMU_OMIT_initialize
int32_t initialize(void) {
    EMU_ENTER("initialize");
    emu().initialized = true;
    return 0;
}
#endif

#ifndef EMU_OMIT_uninitialize
int32_t uninitialize(void) {
    EMU_ENTER("uninitialize");
    Emulator &e = emu();
    // Undoes the port selection as well, so setPort is needed again before openPort. The chip's
    // contents and the test controls stay.
    e.initialized = false;
    e.port_open = false;
    e.selected_serial.clear();
    return 0;
}
#endif

#ifndef EMU_OMIT_setPort
int32_t setPort(uint8_t kind, const char *serial) {
    EMU_ENTER("setPort", std::to_string(kind) + "," + (serial != nullptr ? serial : "(null)"));
    Emulator &e = emu();
    // Checked ahead of every other condition, so a planned failure is used up even when the call
    // would have been refused anyway.
    if (e.set_port_failures > 0) {
        --e.set_port_failures;
        return e.set_port_failure_result;
    }
    if (!e.initialized) return 1;
    if (kind != 2 || serial == nullptr) return 2;
    // An empty list starts out as accepted; otherwise one exact match is needed.
    bool accepted = e.accepted.empty();
    for (const std::string &candidate : e.accepted) accepted = accepted || candidate == serial;
    if (!accepted) return EMU_RTICE_ERR_NO_DEVICE;
    // Selects the serial number without opening anything; a port that is already open stays open.
    e.selected_serial = serial;
    return 0;
}
#endif

#ifndef EMU_OMIT_openPort
int32_t openPort(void) {
    EMU_ENTER("openPort");
    Emulator &e = emu();
    // A refused setPort does not clear an earlier selection, so openPort can still succeed with
    // the previous serial number.
    if (!e.initialized || e.selected_serial.empty()) return 5;
    e.port_open = true;
    return 0;
}
#endif

#ifndef EMU_OMIT_closePort
int32_t closePort(void) {
    EMU_ENTER("closePort");
    // The selected serial number is kept, so openPort can follow without another setPort. Closing
    // a closed port also returns 0.
    emu().port_open = false;
    return 0;
}
#endif

#ifndef EMU_OMIT_AT2_Get_Customer_Ver_Example
int32_t AT2_Get_Customer_Ver_Example(char *text128) {
    EMU_ENTER("AT2_Get_Customer_Ver_Example");
    EMU_NEED_PORT(closed_zero_rule);
    // Copies the whole field, not just the text, so the caller's buffer must hold all of it.
    std::memcpy(text128, emu().chip.customer_version, sizeof emu().chip.customer_version);
    return 0;
}
#endif

#ifndef EMU_OMIT_AT_USB_Get_iProduct
int32_t AT_USB_Get_iProduct(char *text, int32_t size) {
    // The last argument makes 1 the success value, so a closed port yields 0 here, unlike the UVC
    // and UAC name calls that report a length.
    return get_name("AT_USB_Get_iProduct", text, size, emu().chip.usb_iproduct, 1);
}
#endif

#ifndef EMU_OMIT_AT_Get_UVC_Name
int32_t AT_Get_UVC_Name(char *text, int32_t size, int32_t *result_len) {
    return get_name("AT_Get_UVC_Name", text, size, emu().chip.uvc_name, 0, result_len);
}
#endif

#ifndef EMU_OMIT_AT_Get_UAC_Name
int32_t AT_Get_UAC_Name(char *text, int32_t size, int32_t *result_len) {
    return get_name("AT_Get_UAC_Name", text, size, emu().chip.uac_name, 0, result_len);
}
#endif

#ifndef EMU_OMIT_AT_UAC_Get_UAC_OUT2_Name
int32_t AT_UAC_Get_UAC_OUT2_Name(char *text, int32_t size) {
    return get_name("AT_UAC_Get_UAC_OUT2_Name", text, size, emu().chip.uac_out2_name, 1);
}
#endif

#ifndef EMU_OMIT_AT_UAC_Get_UAC_IN_Name
int32_t AT_UAC_Get_UAC_IN_Name(char *text, int32_t size) {
    return get_name("AT_UAC_Get_UAC_IN_Name", text, size, emu().chip.uac_in_name, 1);
}
#endif

#ifndef EMU_OMIT_AT_HdmiRX_GetRawTimingInfo
int32_t AT_HdmiRX_GetRawTimingInfo(uint8_t *raw40) {
    EMU_ENTER("AT_HdmiRX_GetRawTimingInfo");
    EMU_NEED_PORT(closed_zero_rule);
    std::memcpy(raw40, emu().chip.raw_timing, sizeof emu().chip.raw_timing);
    return 0;
}
#endif

#ifndef EMU_OMIT_AT_Audio_Get_HdmiDPRX_VolumeGain
int32_t AT_Audio_Get_HdmiDPRX_VolumeGain(int16_t *gain) {
    return get_setting("AT_Audio_Get_HdmiDPRX_VolumeGain", gain, &emu_rtice_chip::hdmidprx_gain);
}
#endif

#ifndef EMU_OMIT_AT_Audio_Set_HdmiDPRX_VolumeGain
int32_t AT_Audio_Set_HdmiDPRX_VolumeGain(int16_t gain) {
    return set_setting("AT_Audio_Set_HdmiDPRX_VolumeGain", gain, &emu_rtice_chip::hdmidprx_gain);
}
#endif

#ifndef EMU_OMIT_AT_Audio_Get_UAC_VolumeGain
int32_t AT_Audio_Get_UAC_VolumeGain(int16_t *gain) {
    return get_setting("AT_Audio_Get_UAC_VolumeGain", gain, &emu_rtice_chip::uac_gain);
}
#endif

#ifndef EMU_OMIT_AT_Audio_Set_UAC_VolumeGain
int32_t AT_Audio_Set_UAC_VolumeGain(int16_t gain) {
    return set_setting("AT_Audio_Set_UAC_VolumeGain", gain, &emu_rtice_chip::uac_gain);
}
#endif

#ifndef EMU_OMIT_AT_Audio_Get_I2SOut_MixerSource
int32_t AT_Audio_Get_I2SOut_MixerSource(uint16_t *mask) {
    return get_setting("AT_Audio_Get_I2SOut_MixerSource", mask, &emu_rtice_chip::i2sout_mixer);
}
#endif

#ifndef EMU_OMIT_AT_Audio_Set_I2SOut_MixerSource
int32_t AT_Audio_Set_I2SOut_MixerSource(const uint16_t *mask) {
    // The value must be read before set_setting can record it, so a null pointer returns here
    // without a journal line and without counting towards a forced result.
    if (mask == nullptr) return 2;
    return set_setting("AT_Audio_Set_I2SOut_MixerSource", *mask, &emu_rtice_chip::i2sout_mixer);
}
#endif

#ifndef EMU_OMIT_AT_Audio_Get_UacOut2_MixerSource
int32_t AT_Audio_Get_UacOut2_MixerSource(uint16_t *mask) {
    return get_setting("AT_Audio_Get_UacOut2_MixerSource", mask, &emu_rtice_chip::uacout2_mixer);
}
#endif

#ifndef EMU_OMIT_AT_Audio_Set_UacOut2_MixerSource
int32_t AT_Audio_Set_UacOut2_MixerSource(const uint16_t *mask) {
    if (mask == nullptr) return 2;
    return set_setting("AT_Audio_Set_UacOut2_MixerSource", *mask, &emu_rtice_chip::uacout2_mixer);
}
#endif

#ifndef EMU_OMIT_AT_EDID_Get_EDID_mode
int32_t AT_EDID_Get_EDID_mode(uint32_t *mode) {
    return get_setting("AT_EDID_Get_EDID_mode", mode, &emu_rtice_chip::edid_mode);
}
#endif

#ifndef EMU_OMIT_AT_EDID_Set_EDID_mode
int32_t AT_EDID_Set_EDID_mode(uint32_t mode) {
    return set_setting("AT_EDID_Set_EDID_mode", mode, &emu_rtice_chip::edid_mode);
}
#endif

#ifndef EMU_OMIT_AT_Get_ColorRange
int32_t AT_Get_ColorRange(uint8_t selector, uint8_t *range) {
    EMU_ENTER("AT_Get_ColorRange", args({selector}));
    EMU_NEED_PORT(closed_zero_rule);
    *range = emu().chip.color_range[selector];
    return 0;
}
#endif

#ifndef EMU_OMIT_AT_Set_ColorRange
int32_t AT_Set_ColorRange(emu_rtice_color_range cmd) {
    EMU_ENTER("AT_Set_ColorRange", args({cmd.selector, cmd.range}));
    EMU_NEED_PORT(closed_zero_rule);
    emu().chip.color_range[cmd.selector] = cmd.range;
    save_chip();
    return 0;
}
#endif

#ifndef EMU_OMIT_AT_EDID_DDC_Get_RX_table
int32_t AT_EDID_DDC_Get_RX_table(int32_t size, uint8_t *edid) {
    EMU_ENTER("AT_EDID_DDC_Get_RX_table", args({size}));
    EMU_NEED_PORT(closed_zero_rule);
    // Any length from 1 up to the table size is allowed for reading, whereas writing demands whole
    // blocks.
    if (size <= 0 || size > EMU_RTICE_TABLE_SIZE) return 2;
    std::memcpy(edid, emu().chip.ddc_rx, static_cast<std::size_t>(size));
    return 0;
}
#endif

#ifndef EMU_OMIT_AT_EDID_DDC_Set_RX_table
int32_t AT_EDID_DDC_Set_RX_table(int32_t size, const uint8_t *edid) {
    EMU_ENTER("AT_EDID_DDC_Set_RX_table", args({size}));
    EMU_NEED_PORT(closed_zero_rule);
    // EDID data comes in blocks of 128 bytes, so 256 passes and 200 is refused with the old table
    // intact.
    if (size <= 0 || size > EMU_RTICE_TABLE_SIZE || size % 128 != 0) return 2;
    // Clears the old table first: writing 128 bytes over a 256-byte EDID must leave zeros behind
    // them, not the old extension block.
    std::memset(emu().chip.ddc_rx, 0, sizeof emu().chip.ddc_rx);
    std::memcpy(emu().chip.ddc_rx, edid, static_cast<std::size_t>(size));
    save_chip();
    return 0;
}
#endif

#ifndef EMU_OMIT_AT_EDID_Flash_Get_table
int32_t AT_EDID_Flash_Get_table(uint8_t table, uint8_t *data, int32_t size) {
    EMU_ENTER("AT_EDID_Flash_Get_table", args({table, size}));
    EMU_NEED_PORT(closed_zero_rule);
    if (table >= EMU_RTICE_FLASH_TABLES || size <= 0 || size > EMU_RTICE_TABLE_SIZE) return 2;
    Emulator &e = emu();
    int32_t delivered = size;
    if (e.short_flash_reads > 0) {
        // A read cut short on the wire: it succeeds with only its first bytes.
        --e.short_flash_reads;
        // With a limit of 100 and a request for 256, the first 100 bytes are written, the rest of
        // the caller's buffer keeps its contents, and the call still returns 0. A limit above the
        // request changes nothing but uses up one short read.
        if (e.short_flash_read_bytes < delivered) delivered = e.short_flash_read_bytes;
    }
    std::memcpy(data, e.chip.flash[table], static_cast<std::size_t>(delivered));
    return 0;
}
#endif

#ifndef EMU_OMIT_AT_EDID_Flash_Set_table
int32_t AT_EDID_Flash_Set_table(uint8_t table, const uint8_t *data, int32_t size) {
    EMU_ENTER("AT_EDID_Flash_Set_table", args({table, size}));
    EMU_NEED_PORT(closed_zero_rule);
    if (table >= EMU_RTICE_FLASH_TABLES || size <= 0 || size > EMU_RTICE_TABLE_SIZE) return 2;
    // The whole table is cleared whatever the new size, so bytes past the written data read as
    // zero. The active EDID does not follow a change of table 0 until the settings are restored.
    std::memset(emu().chip.flash[table], 0, EMU_RTICE_TABLE_SIZE);
    std::memcpy(emu().chip.flash[table], data, static_cast<std::size_t>(size));
    save_chip();
    return 0;
}
#endif

#ifndef EMU_OMIT_AT_EDID_Flash_Get_Default_table
int32_t AT_EDID_Flash_Get_Default_table(uint8_t *table) {
    return get_setting("AT_EDID_Flash_Get_Default_table", table, &emu_rtice_chip::default_table);
}
#endif

#ifndef EMU_OMIT_AT_EDID_Flash_Set_Default_table
int32_t AT_EDID_Flash_Set_Default_table(uint8_t table) {
    // Stores the table's number alone; the active EDID is not reloaded from that table.
    return set_setting("AT_EDID_Flash_Set_Default_table", table, &emu_rtice_chip::default_table);
}
#endif

#ifndef EMU_OMIT_AT_Flash_Get_CustomerProprietary
int32_t AT_Flash_Get_CustomerProprietary(uint8_t *area32) {
    EMU_ENTER("AT_Flash_Get_CustomerProprietary");
    EMU_NEED_PORT(closed_zero_rule);
    std::memcpy(area32, emu().chip.customer_area, sizeof emu().chip.customer_area);
    return 0;
}
#endif

#ifndef EMU_OMIT_AT_Flash_Set_CustomerProprietary
int32_t AT_Flash_Set_CustomerProprietary(const uint8_t *area32) {
    EMU_ENTER("AT_Flash_Set_CustomerProprietary");
    EMU_NEED_PORT(closed_zero_rule);
    // Stored exactly as given, with the closing sum neither checked nor computed, so the caller
    // supplies a complete, sealed block.
    std::memcpy(emu().chip.customer_area, area32, sizeof emu().chip.customer_area);
    save_chip();
    return 0;
}
#endif

#ifndef EMU_OMIT_AT_RestoreToDefault
int32_t AT_RestoreToDefault(void) {
    EMU_ENTER("AT_RestoreToDefault");
    EMU_NEED_PORT(closed_zero_rule);
    // Settings return to their factory values; the flash tables and the customer area stay.
    factory_settings(emu().chip);
    save_chip();
    return 0;
}
#endif

// ---- test controls -----------------------------------------------------------------------------

emu_rtice_chip *emu_rtice_chip_state(void) { return &emu().chip; }

// Changes made directly through the pointer from emu_rtice_chip_state reach the state file by this
// call or by the next setter that saves.
void emu_rtice_save(void) { save_chip(); }

// Leaves initialization, the selected serial number and the open port as they are. Forced results
// are dropped, including those from the environment, which are not read again; the accepted serial
// numbers are.
void emu_rtice_reset(void) {
    Emulator &e = emu();
    factory_chip(e.chip);
    save_chip();
    e.set_port_failures = 0;
    e.short_flash_reads = 0;
    e.forced.clear();
    e.journal.clear();
    accept_from_text(std::getenv("KVT_EMU_CHIP_SERIALS"));
}

void emu_rtice_accept_serials(const char *comma_separated) { accept_from_text(comma_separated); }

void emu_rtice_fail_set_port(int32_t times, int32_t result) {
    emu().set_port_failures = times;
    emu().set_port_failure_result = result;
}

void emu_rtice_force_result(const char *entry, int32_t result, int32_t after_calls) {
    // A null name removes the forced results of all entry points at once.
    if (entry == nullptr) {
        emu().forced.clear();
        return;
    }
    // Setting the same entry again replaces its result and restarts its count. The name must match
    // the one the entry point passes to enter, letter for letter.
    emu().forced[entry] = Forced{result, after_calls};
}

namespace {

// Bounded copy of a text into a test's buffer; returns the text's whole length.
int32_t copy_out(const std::string &text, char *buffer, int32_t size) {
    // A null buffer or a size of 0 copies nothing, so a caller can ask for the length first. A
    // text of 10 characters with size 4 gives 3 characters and a terminator, and still returns 10.
    if (buffer != nullptr && size > 0) {
        const std::size_t count =
            text.size() < static_cast<std::size_t>(size) - 1 ? text.size() : static_cast<std::size_t>(size) - 1;
        std::memcpy(buffer, text.data(), count);
        buffer[count] = '\0';
    }
    return static_cast<int32_t>(text.size());
}

}  // namespace

// Reading does not empty the journal, so a test clears it before the calls it wants to look at.
int32_t emu_rtice_journal(char *buffer, int32_t size) { return copy_out(emu().journal, buffer, size); }

void emu_rtice_clear_journal(void) { emu().journal.clear(); }

int32_t emu_rtice_port_open(void) { return emu().port_open ? 1 : 0; }

int32_t emu_rtice_port_serial(char *buffer, int32_t size) {
    // A closed port gives an empty text and length 0, even though the selection itself may still
    // be held.
    return copy_out(emu().port_open ? emu().selected_serial : std::string(), buffer, size);
}

void emu_rtice_short_flash_reads(int32_t times, int32_t bytes) {
    emu().short_flash_reads = times;
    emu().short_flash_read_bytes = bytes;
}

}  // extern "C"
