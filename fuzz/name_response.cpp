// The device-name parser on arbitrary responses and buffer sizes: reads nothing past the
// response, writes nothing past the name buffer, always terminates the name.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "kvt_comm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzedDataProvider input(data, size);
    // The name buffer's size comes from the input's last byte; the rest is the response.
    const auto name_size = input.ConsumeIntegralInRange<int32_t>(1, 40);
    const std::vector<uint8_t> response = input.ConsumeRemainingBytes<uint8_t>();
    std::vector<char> name(static_cast<size_t>(name_size), 'x');
    const kvt_status status =
        kvt_usb_parse_get_device_name_response(response.data(), response.size(), name.data(), name_size);
    if (status != KVT_OK) {
        FUZZ_REQUIRE(status == KVT_ERR_BAD_RESPONSE || status == KVT_ERR_INVALID_PARAM);
        FUZZ_REQUIRE(name[0] == 'x');
        return 0;
    }
    FUZZ_REQUIRE(name.back() == '\0');
    // The kept bytes: at most 24, all from the response, and no trailing space.
    size_t kept = name.size();
    while (kept > 0 && name[kept - 1] == '\0') --kept;
    FUZZ_REQUIRE(kept <= 24 && kept + 8 <= response.size());
    FUZZ_REQUIRE(kept == 0 || name[kept - 1] != ' ');
    FUZZ_REQUIRE(std::memcmp(name.data(), response.data() + 8, kept) == 0);
    return 0;
}
