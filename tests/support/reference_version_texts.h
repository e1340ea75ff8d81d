// The five version texts of a device-information response as printf writes them, the way they
// are defined; tests, fuzz targets and benchmarks hold the library's parser against it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "kvt_comm.h"

namespace kvt_reference {

// response holds at least 28 bytes. A text of 16 characters is cut to 15, as bounded texts are.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-truncation"
#endif
inline void version_texts(const std::uint8_t *response, char (&texts)[5][16]) {
    std::memset(texts, 0, sizeof texts);
    const std::uint8_t *d = response + 8;
    std::snprintf(texts[0], sizeof texts[0], "V%d.%d", d[0], d[1]);
    for (int group = 1; group <= 4; ++group) {
        const std::uint8_t *p = d + 4 * group;
        if (p[3] != 0) std::snprintf(texts[group], sizeof texts[group], "V%d.%d.%d.%d", p[0], p[1], p[2], p[3]);
        else if (group < 4 || p[2] != 0)
            std::snprintf(texts[group], sizeof texts[group], "V%d.%d.%d", p[0], p[1], p[2]);
        else std::snprintf(texts[group], sizeof texts[group], "V%d.%d", p[0], p[1]);
    }
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

}  // namespace kvt_reference
