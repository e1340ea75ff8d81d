// Opening the chip SDK's single port for a device's serial number, and closing it.
#include "tp7704/rtice_connection.h"

#include <cstring>

#include "core/diag.h"
#include "tp7704/rtice_calls.h"

namespace kvt::rtice {

namespace {

constexpr int32_t set_port_attempts = 5;
constexpr uint32_t set_port_delay_ms = 500;
constexpr uint8_t port_kind = 2;
constexpr int32_t no_found_device = 4;

// The serial number the SDK's port is open for; empty while it is open for none. The registry
// remembers every serial number opened and not closed, but the SDK has one port: a later open or
// any close moves or shuts it, so only this says which device the feature calls reach.
char g_port_serial[serial_size] = {};

// Selects the port for the serial number, giving the SDK's device search time before each try.
// True once setPort succeeded.
bool select_port(const char *serial) {
    for (int32_t attempt = 1; attempt <= set_port_attempts; ++attempt) {
        kvt_sleep_ms(set_port_delay_ms);
        diag_out("[RTICE] setPort(%u, '%s')... (attempt %d)\n", static_cast<unsigned>(port_kind), serial,
                 static_cast<int>(attempt));
        const CallResult selected = call<Entry::setPort>(port_kind, serial);
        if (selected.succeeded) return true;
        if (attempt < set_port_attempts) {
            diag_out("[RTICE] setPort ret=%d (%s), retrying...\n", static_cast<int>(selected.result),
                     selected.result == no_found_device ? "ecNoFoundDevice" : "other");
        }
    }
    return false;
}

}  // namespace

std::size_t clean_serial(const char *serial, char *clean) {
    // Serial numbers often arrive with trailing blanks or a line end.
    kvt_strncpy(clean, serial, serial_size);
    std::size_t length = std::strlen(clean);
    while (length > 0 && static_cast<unsigned char>(clean[length - 1]) <= 32) clean[--length] = '\0';
    return length;
}

kvt_status open_port(const char *serial) {
    const kvt_status loaded = load_sdk();
    if (loaded != KVT_OK) return loaded;

    g_port_serial[0] = '\0';

    diag_out("[RTICE] initialize()...\n");
    if (const CallResult init = call<Entry::initialize>(); !init.succeeded) {
        diag_out("[RTICE] initialize failed ret=%d\n", static_cast<int>(init.result));
        return KVT_ERR_CHIP_SDK;
    }

    if (!select_port(serial)) {
        diag_out("[RTICE] setPort failed after %d attempts\n", static_cast<int>(set_port_attempts));
        diag_out("[RTICE] HINT: ret=4 (ecNoFoundDevice) usually means:\n");
        diag_out("[RTICE]   1. WinUSB driver not installed for the RTICE interface\n");
        diag_out("[RTICE]   2. SN does not match the device's USB serial_number exactly\n");
        diag_out("[RTICE]   3. Another process holds the RTICE interface\n");
        // uninitialize and closePort are optional: an SDK without them is simply not asked.
        call<Entry::uninitialize>();
        return KVT_ERR_CHIP_SDK;
    }

    diag_out("[RTICE] openPort()...\n");
    if (const CallResult open = call<Entry::openPort>(); !open.succeeded) {
        diag_out("[RTICE] openPort failed, ret=%d\n", static_cast<int>(open.result));
        call<Entry::uninitialize>();
        return KVT_ERR_CHIP_SDK;
    }
    kvt_strncpy(g_port_serial, serial, serial_size);
    return KVT_OK;
}

void close_port() {
    if (!sdk_loaded()) return;
    g_port_serial[0] = '\0';
    call<Entry::closePort>();
    call<Entry::uninitialize>();
}

bool port_open_for(const char *serial) { return g_port_serial[0] != '\0' && std::strcmp(g_port_serial, serial) == 0; }

}  // namespace kvt::rtice

extern "C" kvt_status kvt_tp7704_rtice_open_by_sn(const char *serial) {
    using namespace kvt::rtice;
    if (serial == nullptr || serial[0] == '\0') return KVT_ERR_INVALID_PARAM;

    char clean[serial_size];
    if (clean_serial(serial, clean) == 0) return KVT_ERR_INVALID_PARAM;

    // Registered is not enough: after a close of any serial number the port is shut, and after an
    // open of another one it reaches that device. Only a port open for this serial number needs
    // nothing more; otherwise it is selected for it again.
    if (port_open_for(clean)) {
        kvt::diag_out("[RTICE] device '%s' already open, skip re-init\n", clean);
        return KVT_OK;
    }
    const kvt_status opened = open_port(clean);
    if (opened != KVT_OK) return opened;
    if (!registry_contains(clean)) registry_add(clean);
    kvt::diag_out("[RTICE] open OK, registered sn='%s'\n", clean);
    return KVT_OK;
}
