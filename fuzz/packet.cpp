// Network packet decoding on arbitrary bytes: unpack writes only within the payload buffer,
// verify reads only the given bytes, and a packet that unpacks and verifies repacks identically.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "kvt_comm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzedDataProvider input(data, size);
    // The range starts at 0 and passes the 1024-byte payload limit, so buffers both too small and
    // larger than needed occur.
    const auto capacity = input.ConsumeIntegralInRange<int32_t>(0, 1100);
    const std::vector<uint8_t> packet = input.ConsumeRemainingBytes<uint8_t>();
    const auto packet_len = static_cast<int32_t>(packet.size());

    const int32_t verified = kvt_packet_verify_crc(packet.data(), packet_len);
    FUZZ_REQUIRE(verified == 0 || verified == 1);

    kvt_packet_header header;
    std::vector<uint8_t> payload(static_cast<size_t>(capacity));
    // Holds the buffer's capacity going in and the payload's length coming out.
    int32_t payload_len = capacity;
    const kvt_status status =
        kvt_packet_unpack(packet.data(), packet_len, &header, payload.empty() ? nullptr : payload.data(), &payload_len);
    if (status != KVT_OK) {
        FUZZ_REQUIRE(status == KVT_ERR_INVALID_PARAM || status == KVT_ERR_VERSION);
        return 0;
    }
    // The length must account for the whole packet: 14 bytes can only unpack to a payload of 4
    // after the 10-byte header.
    FUZZ_REQUIRE(payload_len >= 0 && payload_len <= capacity && payload_len + 10 == packet_len);

    // Empty payloads are left out because verify accepts them with any CRC field, while pack
    // writes 0 there, so the repacked bytes could differ.
    if (verified == 1 && payload_len > 0) {
        std::vector<uint8_t> repacked(packet.size());
        int32_t repacked_len = packet_len;
        FUZZ_REQUIRE(kvt_packet_pack(header.command, payload.data(), payload_len, repacked.data(), &repacked_len,
                                     header.sequence) == KVT_OK);
        FUZZ_REQUIRE(repacked_len == packet_len && repacked == packet);
    }
    return 0;
}
