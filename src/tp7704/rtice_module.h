// What the chip SDK loader asks of the platform: where this library and the running program live,
// and how to load a module, look up an entry point and release the module again.
#pragma once

#include <cstddef>

namespace kvt::rtice_module {

// Outcome of a path question.
enum class PathResult {
    found,      // the module is known; the buffer holds its file name, empty when the platform
                // could not name it
    no_module,  // no such module was found; the buffer holds the empty text
    too_long,   // the path does not fit the buffer; the buffer holds the empty text
};

// File name of the chip SDK on this platform.
const char *sdk_file_name();

// Full file name of the module (shared library or program) that holds this library's code.
PathResult own_module_path(char *buffer, std::size_t size);

// Full file name of the running program.
PathResult program_path(char *buffer, std::size_t size);

// Loads the module at this path, resolving its own dependencies from its folder first.
void *load_from_path(const char *path);

// Loads a module by its bare file name through the platform's standard search.
void *load_by_name(const char *name);

// Address of an exported entry point, or null.
void *find_entry(void *module, const char *name);

void release(void *module);

}  // namespace kvt::rtice_module
