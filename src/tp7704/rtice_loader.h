// The chip SDK loader: finds and loads the SDK once per process, resolves its entry points by
// name and says whether it is usable. Once loaded the SDK stays loaded for the life of the process.
#pragma once

#include <cstddef>

#include "kvt_comm.h"
#include "tp7704/rtice_entries.h"

namespace kvt::rtice {

// One value per entry point, in resolution order.
enum class Entry : int {
#define KVT_RTICE_ENUM(name, core, rule, result, params) name,
    KVT_RTICE_ENTRY_POINTS(KVT_RTICE_ENUM)
#undef KVT_RTICE_ENUM
        count
};

inline constexpr std::size_t entry_count = static_cast<std::size_t>(Entry::count);

// Which results of an entry point count as success.
enum class SuccessRule {
    zero_ok,     // 0 is success, anything else a failure
    nonzero_ok,  // any result but 0 is success
    ignored,     // the result is never examined: a call that was made succeeded
};

struct EntryFacts {
    const char *name;
    bool core;  // without it the SDK is refused
    SuccessRule rule;
};

inline constexpr EntryFacts entry_facts[entry_count] = {
#define KVT_RTICE_FACTS(name, core, rule, result, params) {#name, core, SuccessRule::rule},
    KVT_RTICE_ENTRY_POINTS(KVT_RTICE_FACTS)
#undef KVT_RTICE_FACTS
};

constexpr const EntryFacts &facts(Entry entry) { return entry_facts[static_cast<std::size_t>(entry)]; }

// Paths are handled in buffers of this size, terminator included.
inline constexpr std::size_t path_size = 260;

// The typed function pointer of each entry point.
template <Entry E>
struct EntryType;
#define KVT_RTICE_TYPE(name, core, rule, result, params) \
    template <>                                          \
    struct EntryType<Entry::name> {                      \
        using type = result(*) params;                   \
    };
KVT_RTICE_ENTRY_POINTS(KVT_RTICE_TYPE)
#undef KVT_RTICE_TYPE

// What a load leaves: the module, each entry point's address (null when it did not resolve), and
// whether the SDK is usable (loaded with all its core entry points).
struct SdkState {
    void *module = nullptr;
    bool loaded = false;
    void *entries[entry_count] = {};
};

// Loads the SDK into state unless it is loaded there already, through the module seam; writes
// the loader's trace lines. A refused SDK is released and leaves the state as it was.
kvt_status load_sdk(SdkState &state);

// The process's SDK, which the connection and feature operations use.
kvt_status load_sdk();

// Set once the process's SDK has been loaded with all its core entry points; never cleared.
bool sdk_loaded();

// Address of an entry point of the process's SDK, or null when it did not resolve or the SDK is
// not loaded.
void *entry_address(Entry entry);

template <Entry E>
typename EntryType<E>::type entry() {
    return reinterpret_cast<typename EntryType<E>::type>(entry_address(E));
}

// Builds "<folder of module_path><file_name>" into candidate (path_size bytes): the folder ends at
// the last backslash, or else the last forward slash, or is empty. False, with the empty text,
// when the result would not fit.
bool sdk_path_beside(const char *module_path, const char *file_name, char *candidate);

}  // namespace kvt::rtice
