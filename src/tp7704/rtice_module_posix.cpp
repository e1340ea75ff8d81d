// Module loading on Linux: dladdr for this library's own file, /proc/self/exe for the program,
// dlopen/dlsym/dlclose for the chip SDK.
#include <dlfcn.h>
#include <unistd.h>

#include <cstring>

#include "tp7704/rtice_module.h"

namespace kvt::rtice_module {

namespace {

PathResult store_path(const char *path, std::size_t length, char *buffer, std::size_t size) {
    buffer[0] = '\0';
    if (length >= size) return PathResult::too_long;
    std::memcpy(buffer, path, length);
    buffer[length] = '\0';
    return PathResult::found;
}

}  // namespace

const char *sdk_file_name() { return "libRTICE_SDK_x64.so"; }

PathResult own_module_path(char *buffer, std::size_t size) {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&own_module_path), &info) == 0 || info.dli_fname == nullptr) {
        buffer[0] = '\0';
        return PathResult::no_module;
    }
    return store_path(info.dli_fname, std::strlen(info.dli_fname), buffer, size);
}

PathResult program_path(char *buffer, std::size_t size) {
    // readlink neither terminates nor reports truncation, so read into a roomy buffer first.
    char link[4096];
    const ssize_t length = readlink("/proc/self/exe", link, sizeof link);
    if (length <= 0) {
        // The program is running, only its file name is unknown: its folder is the empty text.
        buffer[0] = '\0';
        return PathResult::found;
    }
    if (static_cast<std::size_t>(length) >= sizeof link) {
        buffer[0] = '\0';
        return PathResult::too_long;
    }
    return store_path(link, static_cast<std::size_t>(length), buffer, size);
}

void *load_from_path(const char *path) { return dlopen(path, RTLD_NOW | RTLD_LOCAL); }

void *load_by_name(const char *name) { return dlopen(name, RTLD_NOW | RTLD_LOCAL); }

void *find_entry(void *module, const char *name) { return dlsym(module, name); }

void release(void *module) { dlclose(module); }

}  // namespace kvt::rtice_module
