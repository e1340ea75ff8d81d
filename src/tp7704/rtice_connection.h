// Chip connections: the registry of serial numbers whose port was opened, the serial number the
// SDK's single port is open for now, and the port steps shared by the opens and the close.
#pragma once

#include <cstddef>

#include "kvt_comm.h"

namespace kvt::rtice {

// Serial numbers are handled in buffers of this size: 63 characters and the terminator.
inline constexpr std::size_t serial_size = 64;

// The serial number as the chip SDK is given it: at most 63 characters, without trailing bytes of
// 32 or less (blanks, line ends and other control characters); bytes of 128 and above stay.
// Returns the cleaned length; clean holds serial_size bytes.
std::size_t clean_serial(const char *serial, char *clean);

// Registry of open serial numbers: up to 16, in the order they were added, compared exactly.
bool registry_contains(const char *serial);
void registry_add(const char *serial);  // nothing happens when it is full
void registry_remove(const char *serial);

// Loads the SDK if needed, initialises it, selects the port for the serial number and opens it.
// From the first SDK call on, the port counts as open for no serial number until it succeeds.
kvt_status open_port(const char *serial);

// Closes the SDK's port (closePort, then uninitialize) when the SDK is loaded.
void close_port();

// True while the SDK's single port is open for exactly this serial number: the feature calls
// then act on that device.
bool port_open_for(const char *serial);

}  // namespace kvt::rtice
