// The process-wide tag sequence: seeded by the first frame from the calendar clock in seconds,
// never reseeded. Runs in a process of its own because the seeded state never resets.
#include <gtest/gtest.h>

#include <array>
#include <ctime>
#include <optional>

#include "kvt_comm.h"
#include "usb/frame_tag.h"

namespace {

using Frame = std::array<uint8_t, KVT_FRAME_SIZE>;

uint32_t tag_of(const Frame &frame) {
    return frame[17] | (frame[18] << 8) | (frame[19] << 16) | (static_cast<uint32_t>(frame[20]) << 24);
}

uint32_t next_packed_tag() {
    Frame frame{};
    uint32_t length = 0;
    EXPECT_EQ(kvt_usb_pack_cmd_packet(KVT_CMD_GET_VERSION_INFO, nullptr, 0, frame.data(), &length), KVT_OK);
    return tag_of(frame);
}

TEST(FrameTagSeeding, FirstFrameSeedsFromTheClockAndLaterFramesContinueTheSequence) {
    ASSERT_FALSE(kvt::frame_tag_seeded());
    const auto before = static_cast<uint32_t>(std::time(nullptr));
    std::array<uint32_t, 4> tags{next_packed_tag()};
    const auto after = static_cast<uint32_t>(std::time(nullptr));
    EXPECT_TRUE(kvt::frame_tag_seeded());
    for (size_t i = 1; i < tags.size(); ++i) tags[i] = next_packed_tag();

    // Some second in [before, after] seeded the sequence, and the frames follow it in order.
    std::optional<kvt::FrameTagSequence> sequence;
    for (uint32_t seed = before; seed <= after && !sequence; ++seed) {
        kvt::FrameTagSequence candidate(seed);
        bool matches = true;
        for (const uint32_t tag : tags) matches = matches && candidate.next() == tag;
        if (matches) sequence = candidate;
    }
    ASSERT_TRUE(sequence) << "tags " << tags[0] << ", " << tags[1] << ", " << tags[2] << ", " << tags[3];

    // A fixed tag replaces one value of the sequence without advancing it.
    kvt::fix_next_frame_tag_for_test(0x12345);
    EXPECT_EQ(next_packed_tag(), 0x12345U);
    EXPECT_EQ(next_packed_tag(), sequence->next());
    EXPECT_EQ(next_packed_tag(), sequence->next());
}

}  // namespace
