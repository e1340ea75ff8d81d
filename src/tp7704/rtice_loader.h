// The chip SDK loader: finds and loads the SDK once per process, resolves its entry points by
// name and says whether it is usable. Once loaded the SDK stays loaded for the life of the process.
#pragma once

#include <cstddef>

#include "kvt_comm.h"
#include "tp7704/rtice_entries.h"
#include "tp7704/rtice_module.h"

namespace kvt::rtice {

// One value per entry point, in resolution order.
enum class Entry : int {
#define KVT_RTICE_ENUM(name, core, result, params) name,
    KVT_RTICE_ENTRY_POINTS(KVT_RTICE_ENUM)
#undef KVT_RTICE_ENUM
    count
};

inline constexpr std::size_t kEntryCount = static_cast<std::size_t>(Entry::count);

// Paths are handled in buffers of this size, terminator included.
inline constexpr std::size_t kPathSize = 260;

// The typed function pointer of each entry point.
template <Entry E>
struct EntryType;
#define KVT_RTICE_TYPE(name, core, result, params) \
    template <>                                    \
    struct EntryType<Entry::name> {                \
        using type = result(*) params;             \
    };
KVT_RTICE_ENTRY_POINTS(KVT_RTICE_TYPE)
#undef KVT_RTICE_TYPE

// Loads the SDK unless it is loaded already; writes the loader's trace lines.
kvt_status load_sdk();

// Set once the SDK has been loaded with all its core entry points; never cleared.
bool sdk_loaded();

// Address of an entry point, or null when it did not resolve or the SDK is not loaded.
void *entry_address(Entry entry);

template <Entry E>
typename EntryType<E>::type entry() {
    return reinterpret_cast<typename EntryType<E>::type>(entry_address(E));
}

// Builds "<folder of module_path><file_name>" into candidate (kPathSize bytes): the folder ends at
// the last backslash, or else the last forward slash, or is empty. False, with the empty text,
// when the result would not fit.
bool sdk_path_beside(const char *module_path, const char *file_name, char *candidate);

// Tells where a module lives (rtice_module::own_module_path or program_path).
using PathQuestion = rtice_module::PathResult (*)(char *, std::size_t);

// One of the two folder strategies: the SDK beside the module that where() names, traced as
// "[RTICE] Trying <folder_label>: <path>". With no module the path is empty and nothing is
// loaded; a path that does not fit is skipped without a line. The loaded module, or null.
void *load_beside(PathQuestion where, const char *folder_label);

}  // namespace kvt::rtice
