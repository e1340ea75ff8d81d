// The device-information parser on arbitrary responses: reads nothing past the response, always
// leaves NUL-terminated texts, and writes the very bytes printf writes.
#include <cstdint>
#include <cstring>

#include "fuzz_support.h"
#include "kvt_comm.h"
#include "support/reference_version_texts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    kvt_version_info info;
    std::memset(&info, 0xCC, sizeof info);
    const kvt_status status = kvt_usb_parse_dev_info_response(data, size, &info);
    if (status != KVT_OK) {
        FUZZ_REQUIRE(status == KVT_ERR_BAD_RESPONSE || status == KVT_ERR_INVALID_PARAM);
        FUZZ_REQUIRE(reinterpret_cast<const uint8_t *>(&info)[0] == 0xCC);
        return 0;
    }
    for (const auto &text : info.version) FUZZ_REQUIRE(std::memchr(text, '\0', sizeof text) != nullptr);
    FUZZ_REQUIRE(info.controllable == 0 || info.controllable == 1);
    char expected[5][16];
    kvt_reference::version_texts(data, expected);
    FUZZ_REQUIRE(std::memcmp(info.version, expected, sizeof expected) == 0);
    return 0;
}
