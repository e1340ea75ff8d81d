// kvtctl's EDID checker and decoder on arbitrary bytes: no read past them (the sanitizers watch),
// and what they report stays within what the bytes can hold.
#include <cstdint>
#include <vector>

#include "edid_check.h"
#include "edid_decode.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // A copy of exactly the input's size, so that a read past it is caught.
    const std::vector<uint8_t> bytes(data, data + size);
    const std::vector<std::string> problems = edid::problems(bytes.data(), bytes.size(), 512);
    if (problems.empty()) {
        FUZZ_REQUIRE(edid::has_header(bytes.data(), bytes.size()));
        FUZZ_REQUIRE(size <= 512 && edid::claimed_size(bytes.data()) == size);
    }
    const edid::Decoded decoded = edid::decode(bytes.data(), bytes.size());
    FUZZ_REQUIRE(decoded.manufacturer.size() == (size < edid::block_size ? 0u : 3u));
    FUZZ_REQUIRE(decoded.detailed_timings.size() <= 4);
    FUZZ_REQUIRE(decoded.cta_extensions.size() + decoded.other_extensions.size() ==
                 (size < edid::block_size ? 0 : size / edid::block_size - 1));
    for (const edid::CtaExtension &cta : decoded.cta_extensions) {
        FUZZ_REQUIRE(cta.block >= 1 && (cta.block + 1) * edid::block_size <= size);
        FUZZ_REQUIRE(cta.video_formats.size() <= 124 && cta.audio_formats.size() <= 41);
        for (const edid::VideoFormat &format : cta.video_formats) FUZZ_REQUIRE(format.vic >= 1 && format.vic <= 253);
        for (const edid::AudioFormat &format : cta.audio_formats) {
            FUZZ_REQUIRE(format.max_channels >= 1 && format.max_channels <= 8 && format.sample_rates_khz.size() <= 7);
        }
    }
    if (decoded.monitor_name.has_value()) FUZZ_REQUIRE(decoded.monitor_name->size() <= 13);
    for (const edid::DetailedTiming &timing : decoded.detailed_timings)
        FUZZ_REQUIRE(!edid::mode_text(timing.mode).empty());
    return 0;
}
