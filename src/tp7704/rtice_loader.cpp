#include "tp7704/rtice_loader.h"

#include <cstring>

#include "core/diag.h"
#include "tp7704/rtice_module.h"

namespace kvt::rtice {

namespace {

using rtice_module::ModuleLayer;
using rtice_module::PathAnswer;

using PathQuestion = PathAnswer (*)(char *, std::size_t);

SdkState g_sdk;

// One of the two folder strategies: the SDK beside the module that where() names, traced as
// "[RTICE] Trying <folder_label>: <path>". With no module the path is empty and nothing is
// loaded; a module the platform cannot name has the empty folder, so the bare file name is
// tried; a path that does not fit is skipped without a line. The loaded module, or null.
void *load_beside(const ModuleLayer &modules, PathQuestion where, const char *folder_label) {
    char module_path[path_size] = {};
    const PathAnswer answer = where(module_path, sizeof module_path);
    if (answer == PathAnswer::too_long) return nullptr;
    char candidate[path_size] = {};
    const bool module_found = answer == PathAnswer::named || answer == PathAnswer::unnamed;
    if (module_found && !sdk_path_beside(module_path, modules.sdk_file_name, candidate)) return nullptr;
    diag_out("[RTICE] Trying %s: %s\n", folder_label, candidate);
    // The empty path loads nothing; some loaders would take it for the program itself.
    if (candidate[0] == '\0') return nullptr;
    return modules.load_from_path(candidate);
}

void *find_sdk(const ModuleLayer &modules) {
    if (void *module = load_beside(modules, modules.own_module_path, "kvt_comm dir")) return module;
    if (void *module = load_beside(modules, modules.program_path, "exe dir")) return module;
    diag_out("[RTICE] Trying DLL name only: %s\n", modules.sdk_file_name);
    return modules.load_by_name(modules.sdk_file_name);
}

}  // namespace

bool sdk_path_beside(const char *module_path, const char *file_name, char *candidate) {
    candidate[0] = '\0';
    const char *cut = std::strrchr(module_path, '\\');
    if (cut == nullptr) cut = std::strrchr(module_path, '/');
    const std::size_t folder_length = cut != nullptr ? static_cast<std::size_t>(cut - module_path) + 1 : 0;
    const std::size_t name_length = std::strlen(file_name);
    if (folder_length + name_length >= path_size) return false;
    std::memcpy(candidate, module_path, folder_length);
    std::memcpy(candidate + folder_length, file_name, name_length + 1);
    return true;
}

kvt_status load_sdk(SdkState &state) {
    if (state.loaded) return KVT_OK;

    const ModuleLayer &modules = rtice_module::ModuleSeam::in_use();
    void *module = find_sdk(modules);
    if (module == nullptr) {
        diag_out("[RTICE] All load strategies failed\n");
        return KVT_ERR_CHIP_SDK;
    }
    diag_out("[RTICE] DLL loaded, handle=%p\n", module);

    SdkState found;
    found.module = module;
    bool core_missing = false;
    for (std::size_t i = 0; i < entry_count; ++i) {
        found.entries[i] = modules.find_entry(module, entry_facts[i].name);
        if (found.entries[i] == nullptr) {
            diag_out("[RTICE] Warning: failed to resolve %s\n", entry_facts[i].name);
            if (entry_facts[i].core) core_missing = true;
        }
    }
    if (core_missing) {
        diag_out("[RTICE] Core functions missing, cannot proceed\n");
        // Addresses into a released module are never kept.
        modules.release(module);
        return KVT_ERR_CHIP_SDK;
    }

    found.loaded = true;
    state = found;
    diag_out("[RTICE] SDK loaded OK, all core functions resolved\n");
    diag_out("[RTICE] pfn_initialize=%p pfn_setPort=%p pfn_openPort=%p\n",
             state.entries[static_cast<std::size_t>(Entry::initialize)],
             state.entries[static_cast<std::size_t>(Entry::setPort)],
             state.entries[static_cast<std::size_t>(Entry::openPort)]);
    return KVT_OK;
}

kvt_status load_sdk() { return load_sdk(g_sdk); }

bool sdk_loaded() { return g_sdk.loaded; }

void *entry_address(Entry entry) {
    if (!g_sdk.loaded) return nullptr;
    return g_sdk.entries[static_cast<std::size_t>(entry)];
}

}  // namespace kvt::rtice
