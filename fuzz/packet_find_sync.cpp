// Sync search on arbitrary bytes: the index found is the first AA 55 pair within the bytes.
#include <cstdint>

#include "fuzz_support.h"
#include "kvt_comm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > INT32_MAX) return 0;
    const auto length = static_cast<int32_t>(size);
    const int32_t index = kvt_packet_find_sync(data, length);
    FUZZ_REQUIRE(index == -1 || (index >= 0 && index < length - 1));
    const int32_t end = index < 0 ? length - 1 : index;
    for (int32_t i = 0; i < end; ++i) FUZZ_REQUIRE(!(data[i] == 0xAA && data[i + 1] == 0x55));
    if (index >= 0) FUZZ_REQUIRE(data[index] == 0xAA && data[index + 1] == 0x55);
    return 0;
}
