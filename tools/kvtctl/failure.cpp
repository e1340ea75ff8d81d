#include "failure.h"

namespace kvtctl {

namespace {

struct StatusEntry {
    kvt_status status;
    const char *name;
    const char *hint;  // what the user can do about it, or null
};

const StatusEntry status_table[] = {
    {KVT_OK, "KVT_OK", nullptr},
    {KVT_ERR_INVALID_PARAM, "KVT_ERR_INVALID_PARAM", "a value was refused by the library"},
    {KVT_ERR_NO_MEMORY, "KVT_ERR_NO_MEMORY", nullptr},
    {KVT_ERR_NOT_FOUND, "KVT_ERR_NOT_FOUND", "'kvtctl list' shows the attached products"},
    {KVT_ERR_TIMEOUT, "KVT_ERR_TIMEOUT", nullptr},
    {KVT_ERR_BAD_RESPONSE, "KVT_ERR_BAD_RESPONSE", "the device sent an answer the library cannot read"},
    {KVT_ERR_NO_FREE_SLOT, "KVT_ERR_NO_FREE_SLOT", "every EDID slot 1 to 5 is named; choose one with --slot"},
    {KVT_ERR_VERSION, "KVT_ERR_VERSION", nullptr},
    {KVT_ERR_NOT_READY, "KVT_ERR_NOT_READY", nullptr},
    {KVT_ERR_USB_IO, "KVT_ERR_USB_IO", "the device did not take the request or did not answer it over USB"},
    {KVT_ERR_USB_OPEN, "KVT_ERR_USB_OPEN", "the device could not be opened; check its access rights"},
    {KVT_ERR_USB_CLAIM, "KVT_ERR_USB_CLAIM", "another program holds the device; close it and try again"},
    {KVT_ERR_NETWORK, "KVT_ERR_NETWORK", nullptr},
    {KVT_ERR_CHIP_SDK, "KVT_ERR_CHIP_SDK", "run with --verbose to see the chip SDK's trace"},
};

const StatusEntry *find_status(kvt_status status) {
    for (const StatusEntry &entry : status_table) {
        if (entry.status == status) return &entry;
    }
    return nullptr;
}

}  // namespace

std::string status_name(kvt_status status) {
    const StatusEntry *entry = find_status(status);
    return entry != nullptr ? entry->name : "status " + std::to_string(status);
}

void usage_error(const std::string &message) {
    throw Failure{exit_usage, message};
}

namespace {

[[noreturn]] void fail(kvt_status status, const std::string &what, const std::string &detail) {
    std::string message = what + ": " + status_name(status);
    if (!detail.empty()) message += ": " + detail;
    const StatusEntry *entry = find_status(status);
    if (entry != nullptr && entry->hint != nullptr) message += " (" + std::string(entry->hint) + ")";
    throw Failure{exit_failed, message};
}

}  // namespace

void check(kvt_status status, const std::string &what) {
    if (status != KVT_OK) fail(status, what, "");
}

void check_device(kvt_status status, const std::string &what) {
    if (status == KVT_OK) return;
    char detail[128] = {};
    kvt_device_get_last_error(detail, static_cast<int32_t>(sizeof detail));
    fail(status, what, detail);
}

}  // namespace kvtctl
