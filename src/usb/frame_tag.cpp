#include "usb/frame_tag.h"

#include <ctime>
#include <optional>

namespace kvt {
namespace {

// Process-wide and unsynchronised, like every piece of the library's global state: hosts
// serialise their calls. The seeded flag is set once and never cleared, not even by cleanup.
FrameTagSequence g_sequence;
bool g_seeded = false;
std::optional<std::uint32_t> g_fixed_next_tag;

}  // namespace

std::uint32_t next_frame_tag() {
    if (!g_seeded) {
        g_sequence.seed(static_cast<std::uint32_t>(std::time(nullptr)));
        g_seeded = true;
    }
    if (g_fixed_next_tag) {
        const std::uint32_t tag = *g_fixed_next_tag;
        g_fixed_next_tag.reset();
        return tag;
    }
    return g_sequence.next();
}

void fix_next_frame_tag_for_test(std::uint32_t tag) { g_fixed_next_tag = tag; }

bool frame_tag_seeded() { return g_seeded; }

}  // namespace kvt
