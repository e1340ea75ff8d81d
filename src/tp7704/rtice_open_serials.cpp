/*
 * A fixed table of up to 16 serial strings shared by the whole process, kept packed at the front
 * in the order of adding, so that a lookup scans only the first g_registry_count entries.
 */
#include <cstring>

#include "tp7704/rtice_connection.h"

namespace kvt::rtice {

namespace {

constexpr int32_t registry_capacity = 16;

char g_registry[registry_capacity][serial_size] = {};
int32_t g_registry_count = 0;

int32_t registry_find(const char *serial) {
    for (int32_t i = 0; i < g_registry_count; ++i) {
        if (std::strcmp(g_registry[i], serial) == 0) return i;
    }
    return -1;
}

}  // namespace

bool registry_contains(const char *serial) { return registry_find(serial) >= 0; }

void registry_add(const char *serial) {
    if (g_registry_count >= registry_capacity) return;
    kvt_strncpy(g_registry[g_registry_count], serial, serial_size);
    ++g_registry_count;
}

void registry_remove(const char *serial) {
    const int32_t found = registry_find(serial);
    if (found < 0) return;
    // Closes the gap: removing entry 1 of 3 copies entry 2 down, then slot 2 is zeroed.
    for (int32_t i = found; i + 1 < g_registry_count; ++i) {
        std::memcpy(g_registry[i], g_registry[i + 1], serial_size);
    }
    --g_registry_count;
    std::memset(g_registry[g_registry_count], 0, serial_size);
}

}  // namespace kvt::rtice
