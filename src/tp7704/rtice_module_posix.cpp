// Module loading on Linux: dladdr for this library's own file, /proc/self/exe for the program,
// dlopen/dlsym/dlclose for the chip SDK.
#include <dlfcn.h>
#include <unistd.h>

#include <cstring>

#include "tp7704/rtice_module.h"

namespace kvt::rtice_module {

namespace {

PathAnswer store_path(const char *path, std::size_t length, char *buffer, std::size_t size) {
    buffer[0] = '\0';
    if (length >= size) return PathAnswer::too_long;
    std::memcpy(buffer, path, length);
    buffer[length] = '\0';
    return PathAnswer::named;
}

PathAnswer own_module_path(char *buffer, std::size_t size) {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&own_module_path), &info) == 0 || info.dli_fname == nullptr) {
        buffer[0] = '\0';
        return PathAnswer::no_module;
    }
    return store_path(info.dli_fname, std::strlen(info.dli_fname), buffer, size);
}

PathAnswer program_path(char *buffer, std::size_t size) {
    buffer[0] = '\0';
    // readlink neither terminates nor reports truncation, so read into a roomy buffer first.
    char link[4096];
    const ssize_t length = readlink("/proc/self/exe", link, sizeof link);
    if (length <= 0) return PathAnswer::unnamed;
    if (static_cast<std::size_t>(length) >= sizeof link) return PathAnswer::too_long;
    return store_path(link, static_cast<std::size_t>(length), buffer, size);
}

void *load_module(const char *path_or_name) { return dlopen(path_or_name, RTLD_NOW | RTLD_LOCAL); }

void *find_entry(void *module, const char *name) { return dlsym(module, name); }

void release(void *module) { dlclose(module); }

// dlopen takes a path and a bare name alike; a bare name goes through the linker's search.
constexpr ModuleLayer dynamic_linker{
    "libRTICE_SDK_x64.so", own_module_path, program_path, load_module, load_module, find_entry, release,
};

}  // namespace

const ModuleLayer &platform_module_layer() { return dynamic_linker; }

}  // namespace kvt::rtice_module
