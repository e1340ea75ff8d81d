#include "tp7704/rtice_loader.h"

#include <cstring>

#include "core/diag.h"
#include "tp7704/rtice_module.h"

namespace kvt::rtice {

namespace {

struct EntryName {
    const char *name;
    bool core;
};

constexpr EntryName kEntryNames[kEntryCount] = {
#define KVT_RTICE_NAME(name, core, result, params) {#name, core},
    KVT_RTICE_ENTRY_POINTS(KVT_RTICE_NAME)
#undef KVT_RTICE_NAME
};

void *g_module = nullptr;
int32_t g_loaded = 0;
void *g_entries[kEntryCount] = {};

void *find_sdk() {
    if (void *module = load_beside(&rtice_module::own_module_path, "kvt_comm dir")) {
        return module;
    }
    if (void *module = load_beside(&rtice_module::program_path, "exe dir")) {
        return module;
    }
    diag_out("[RTICE] Trying DLL name only: %s\n", rtice_module::sdk_file_name());
    return rtice_module::load_by_name(rtice_module::sdk_file_name());
}

}  // namespace

void *load_beside(PathQuestion where, const char *folder_label) {
    char module_path[kPathSize] = {};
    const rtice_module::PathResult found = where(module_path, sizeof module_path);
    // A path that does not fit its buffer skips the strategy altogether: nothing is written and
    // nothing loaded.
    if (found == rtice_module::PathResult::too_long) return nullptr;
    char candidate[kPathSize] = {};
    // Without the module there is no folder to look in: the path stays empty.
    if (found == rtice_module::PathResult::found &&
        !sdk_path_beside(module_path, rtice_module::sdk_file_name(), candidate)) {
        return nullptr;
    }
    diag_out("[RTICE] Trying %s: %s\n", folder_label, candidate);
    // The empty path loads nothing; some loaders would take it for the program itself.
    if (candidate[0] == '\0') return nullptr;
    return rtice_module::load_from_path(candidate);
}

bool sdk_path_beside(const char *module_path, const char *file_name, char *candidate) {
    candidate[0] = '\0';
    const char *cut = std::strrchr(module_path, '\\');
    if (cut == nullptr) cut = std::strrchr(module_path, '/');
    const std::size_t folder_length = cut != nullptr ? static_cast<std::size_t>(cut - module_path) + 1 : 0;
    const std::size_t name_length = std::strlen(file_name);
    if (folder_length + name_length >= kPathSize) return false;
    std::memcpy(candidate, module_path, folder_length);
    std::memcpy(candidate + folder_length, file_name, name_length + 1);
    return true;
}

kvt_status load_sdk() {
    if (g_loaded != 0) return KVT_OK;

    void *module = find_sdk();
    if (module == nullptr) {
        diag_out("[RTICE] All load strategies failed\n");
        return KVT_ERR_CHIP_SDK;
    }
    g_module = module;
    diag_out("[RTICE] DLL loaded, handle=%p\n", module);

    bool core_missing = false;
    for (std::size_t i = 0; i < kEntryCount; ++i) {
        g_entries[i] = rtice_module::find_entry(module, kEntryNames[i].name);
        if (g_entries[i] == nullptr) {
            diag_out("[RTICE] Warning: failed to resolve %s\n", kEntryNames[i].name);
            if (kEntryNames[i].core) core_missing = true;
        }
    }
    if (core_missing) {
        diag_out("[RTICE] Core functions missing, cannot proceed\n");
        rtice_module::release(module);
        g_module = nullptr;
        // Addresses into a released module must never be called.
        for (void *&address : g_entries) address = nullptr;
        return KVT_ERR_CHIP_SDK;
    }

    g_loaded = 1;
    diag_out("[RTICE] SDK loaded OK, all core functions resolved\n");
    diag_out("[RTICE] pfn_initialize=%p pfn_setPort=%p pfn_openPort=%p\n",
             entry_address(Entry::initialize), entry_address(Entry::setPort),
             entry_address(Entry::openPort));
    return KVT_OK;
}

bool sdk_loaded() { return g_loaded != 0; }

void *entry_address(Entry entry) {
    if (g_loaded == 0) return nullptr;
    return g_entries[static_cast<std::size_t>(entry)];
}

}  // namespace kvt::rtice
