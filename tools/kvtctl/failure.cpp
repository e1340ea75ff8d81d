/*
 * Builds the one-line messages of failed commands and throws them as Failure. check and
 * check_device return on KVT_OK and otherwise end in fail, which joins the caller's text, the
 * status name, an optional detail and an optional hint. usage_error throws directly, with the exit
 * status for wrong input.
 */
#include "failure.h"

namespace kvtctl {

namespace {

// What the user can do about a status; the status's name comes from the library.
struct StatusHint {
    kvt_status status;
    const char *hint;
};

const StatusHint status_hints[] = {
    {KVT_ERR_INVALID_PARAM, "a value was refused by the library"},
    {KVT_ERR_NOT_FOUND, "'kvtctl list' shows the attached products"},
    {KVT_ERR_BAD_RESPONSE, "the device sent an answer the library cannot read"},
    {KVT_ERR_NO_FREE_SLOT, "every EDID slot 1 to 5 is named; choose one with --slot"},
    {KVT_ERR_USB_IO, "the device did not take the request or did not answer it over USB"},
    {KVT_ERR_USB_OPEN, "the device could not be opened; check its access rights"},
    {KVT_ERR_USB_CLAIM, "another program holds the device; close it and try again"},
    {KVT_ERR_CHIP_SDK, "run with --verbose to see the chip SDK's trace"},
};

const char *find_hint(kvt_status status) {
    for (const StatusHint &entry : status_hints) {
        if (entry.status == status) return entry.hint;
    }
    return nullptr;
}

bool is_listed(kvt_status status) {
// Expands to one comparison for each entry of the library's status list, so a status added there
// is recognised without a change here.
#define KVTCTL_IS_STATUS(name, value, text) \
    if (status == (name)) return true;
    KVT_STATUS_LIST(KVTCTL_IS_STATUS)
#undef KVTCTL_IS_STATUS
    return false;
}

}  // namespace

std::string status_name(kvt_status status) {
    return is_listed(status) ? kvt_status_name(status) : "status " + std::to_string(status);
}

void usage_error(const std::string &message) { throw Failure{exit_usage, message}; }

namespace {

[[noreturn]] void fail(kvt_status status, const std::string &what, const std::string &detail) {
    // For example: "cannot restore X: KVT_ERR_USB_CLAIM (another program holds the device; close
    // it and try again)".
    std::string message = what + ": " + status_name(status);
    if (!detail.empty()) message += ": " + detail;
    const char *hint = find_hint(status);
    if (hint != nullptr) message += " (" + std::string(hint) + ")";
    throw Failure{exit_failed, message};
}

}  // namespace

void check(kvt_status status, const std::string &what) {
    if (status != KVT_OK) fail(status, what, "");
}

void check_device(kvt_status status, const std::string &what) {
    if (status == KVT_OK) return;
    // Zeroed, so that if no text is written the detail is empty and fail leaves it out.
    char detail[128] = {};
    // Fetched straight after the failure, before another device call can replace the text.
    kvt_device_get_last_error(detail, static_cast<int32_t>(sizeof detail));
    fail(status, what, detail);
}

}  // namespace kvtctl
