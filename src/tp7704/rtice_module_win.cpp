// Module loading on Windows: GetModuleHandleExA/GetModuleFileNameA for this library's own file and
// the program's, LoadLibraryExA/LoadLibraryA/GetProcAddress/FreeLibrary for the chip SDK.
#include <windows.h>

#include "tp7704/rtice_module.h"

namespace kvt::rtice_module {

namespace {

PathAnswer file_name_of(HMODULE module, char *buffer, std::size_t size) {
    buffer[0] = '\0';
    const DWORD length = GetModuleFileNameA(module, buffer, static_cast<DWORD>(size));
    if (length == 0) {
        buffer[0] = '\0';
        return PathAnswer::unnamed;
    }
    // A result that fills the whole buffer means the name was cut.
    if (length >= size) {
        buffer[0] = '\0';
        return PathAnswer::too_long;
    }
    return PathAnswer::named;
}

PathAnswer own_module_path(char *buffer, std::size_t size) {
    HMODULE self = nullptr;
    // Only the file name is wanted: taking a reference here would keep this library loaded for
    // good, as nothing would ever release it.
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCSTR>(&own_module_path), &self) ||
        self == nullptr) {
        buffer[0] = '\0';
        return PathAnswer::no_module;
    }
    return file_name_of(self, buffer, size);
}

PathAnswer program_path(char *buffer, std::size_t size) { return file_name_of(nullptr, buffer, size); }

void *load_from_path(const char *path) {
    return reinterpret_cast<void *>(LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
}

void *load_by_name(const char *name) { return reinterpret_cast<void *>(LoadLibraryA(name)); }

void *find_entry(void *module, const char *name) {
    return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(module), name));
}

void release(void *module) { FreeLibrary(static_cast<HMODULE>(module)); }

constexpr ModuleLayer windows_loader{
    "RTICE_SDK_x64.dll", own_module_path, program_path, load_from_path, load_by_name, find_entry, release,
};

}  // namespace

const ModuleLayer &platform_module_layer() { return windows_loader; }

}  // namespace kvt::rtice_module
