// Chip connections: the registry of serial numbers whose port was opened, and the port steps
// shared by the opens and the close.
#pragma once

#include <cstddef>

#include "kvt_comm.h"

namespace kvt::rtice {

// Serial numbers are handled in buffers of this size: 63 characters and the terminator.
inline constexpr std::size_t kSerialSize = 64;

// Registry of open serial numbers: up to 16, in the order they were added, compared exactly.
bool registry_contains(const char *serial);
void registry_add(const char *serial);  // nothing happens when it is full
void registry_remove(const char *serial);

// Loads the SDK if needed, initialises it, selects the port for the serial number and opens it.
kvt_status open_port(const char *serial);

// Closes the SDK's port (closePort, then uninitialize) when the SDK is loaded.
void close_port();

}  // namespace kvt::rtice
