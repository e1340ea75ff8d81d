// What the chip SDK loader asks of the platform: where this library and the running program live,
// and how to load a module, look up an entry point and release the module again.
//
// The layer only answers each question; what an answer means for the search (which folder to
// look in, what is skipped, what is traced) is the loader's. The loader reaches the layer through
// its seam so that tests can put a substitute in its place.
#pragma once

#include <cstddef>

#include "core/platform_seam.h"

namespace kvt::rtice_module {

// Answer to "where does this module live".
enum class PathAnswer {
    named,      // the buffer holds the module's full file name
    unnamed,    // the module is there, but the platform could not name its file; the buffer holds
                // the empty text
    no_module,  // no such module was found; the buffer holds the empty text
    too_long,   // the file name does not fit the buffer; the buffer holds the empty text
};

struct ModuleLayer {
    // File name of the chip SDK on this platform.
    const char *sdk_file_name;
    // Full file name of the module (shared library or program) that holds this library's code.
    PathAnswer (*own_module_path)(char *buffer, std::size_t size);
    // Full file name of the running program.
    PathAnswer (*program_path)(char *buffer, std::size_t size);
    // Loads the module at this path, resolving its own dependencies from its folder first; null
    // when it cannot be loaded.
    void *(*load_from_path)(const char *path);
    // Loads a module by its bare file name through the platform's standard search; null when
    // it cannot be loaded.
    void *(*load_by_name)(const char *name);
    // Address of an exported entry point, or null.
    void *(*find_entry)(void *module, const char *name);
    void (*release)(void *module);
};

// The platform's own layer (the module loader of Windows, or of the dynamic linker on Linux).
const ModuleLayer &platform_module_layer();

// The layer the chip SDK loader goes through: the platform's, unless a substitute was put in its
// place.
using ModuleSeam = PlatformSeam<ModuleLayer, &platform_module_layer>;

}  // namespace kvt::rtice_module
