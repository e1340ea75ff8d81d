// How a command fails: one exception type inside the tool, caught once in main, which prints
// its one-line message and ends with its exit status. Nothing here crosses into the library.
#pragma once

#include <string>

#include "kvt_comm.h"

namespace kvtctl {

enum ExitStatus {
    exit_ok = 0,
    exit_failed = 1,  // the library or the device refused or failed an operation
    exit_usage = 2,   // the command line or an input file is wrong; nothing was changed
};

struct Failure {
    int exit_status;
    std::string message;
};

// The status code's name from the library, such as "KVT_ERR_NOT_FOUND", or "status N" for a code the
// library does not know.
std::string status_name(kvt_status status);

// A usage error: the message should say what is wrong and what is expected.
[[noreturn]] void usage_error(const std::string &message);

// Throws when status is not KVT_OK: "<what>: <status name>", plus a hint when there is one.
void check(kvt_status status, const std::string &what);

// The same for a call of the device access layer (kvt_device_get_info, _get_name,
// _get_product_name, _set_name), which says in its last-error text which step failed: the text
// follows the status name ("KVT_ERR_USB_IO: Failed to receive device info response").
void check_device(kvt_status status, const std::string &what);

}  // namespace kvtctl
