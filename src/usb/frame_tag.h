// The frame tag generator: a new tag for every command frame, from the library's own
// pseudo-random sequence so that both platforms produce the same tags from the same seed.
#pragma once

#include <cstdint>

namespace kvt {

// Largest value the generator produces; tags therefore occupy only bytes 17 and 18 of a frame.
inline constexpr std::uint32_t frame_tag_max = 32767;

// A 32-bit linear congruential generator (multiplier 1664525, increment 1013904223, modulo 2^32)
// whose output is bits 16 to 30 of the new state: values 0..32767. The low bits of such a
// generator repeat with short periods, so they are never used.
class FrameTagSequence {
public:
    explicit FrameTagSequence(std::uint32_t seed = 0) : state_(seed) {}
    void seed(std::uint32_t seed) { state_ = seed; }
    std::uint32_t next() {
        state_ = state_ * 1664525U + 1013904223U;
        return (state_ >> 16) & frame_tag_max;
    }

private:
    std::uint32_t state_;
};

// The next tag of the process. The first call seeds the process-wide sequence from the calendar
// clock in whole seconds; it is never reseeded afterwards.
std::uint32_t next_frame_tag();

// Test hook (not exported): the next call of next_frame_tag returns tag instead of a value of the
// sequence, once. It still seeds the sequence if that has not happened yet.
void fix_next_frame_tag_for_test(std::uint32_t tag);

// Whether the process-wide sequence has been seeded.
bool frame_tag_seeded();

}  // namespace kvt
