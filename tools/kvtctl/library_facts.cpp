/*
 * Derives the figures and labels shown to users from the library's conversions and constants, so
 * they follow the library.
 */
#include "library_facts.h"

#include "edid_check.h"
#include "kvt_comm.h"

namespace kvtctl {

double volume_max_db() { return kvt_tp7704_codec_raw_to_db(0); }
double volume_min_db() { return kvt_tp7704_codec_raw_to_db(255); }
double volume_step_db() { return kvt_tp7704_codec_raw_to_db(0) - kvt_tp7704_codec_raw_to_db(1); }

std::string mic_gain_label(int index) { return kvt_tp7704_mic_volume_str(static_cast<uint8_t>(index)); }

std::string edid_sizes_text() {
    std::string text;
    for (std::size_t size = edid::block_size; size <= KVT_TP7704_EDID_READ_SIZE; size += edid::block_size) {
        // With 128-byte blocks and a limit of 512, only 512 gets " or " before it, since 512 + 128
        // passes the limit.
        if (!text.empty()) text += size + edid::block_size > KVT_TP7704_EDID_READ_SIZE ? " or " : ", ";
        text += std::to_string(size);
    }
    return text;
}

}  // namespace kvtctl
