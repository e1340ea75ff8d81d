// Short packet decoding on arbitrary bytes: verify and unpack agree with each other, unpack
// writes only within the payload buffer, and a verified packet repacks to the same bytes.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "kvt_comm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzedDataProvider input(data, size);
    const auto payload_size = input.ConsumeIntegralInRange<size_t>(0, 300);
    const std::vector<uint8_t> packet = input.ConsumeRemainingBytes<uint8_t>();

    const int32_t verified = kvt_usb_verify_packet(packet.data(), packet.size());
    FUZZ_REQUIRE(verified == 0 || verified == -1);

    kvt_usb_packet_header header;
    std::vector<uint8_t> payload(payload_size);
    const int32_t length = kvt_usb_unpack_packet(packet.data(), packet.size(), &header,
                                                 payload.empty() ? nullptr : payload.data(), payload.size());
    FUZZ_REQUIRE(length >= -1 && length <= static_cast<int32_t>(payload_size));
    if (length > 0) FUZZ_REQUIRE(std::memcmp(payload.data(), packet.data() + 6, static_cast<size_t>(length)) == 0);

    if (verified == 0 && length >= 0) {
        std::vector<uint8_t> repacked(packet.size());
        FUZZ_REQUIRE(kvt_usb_pack_packet(header.command, payload.data(), header.length, repacked.data(),
                                         repacked.size()) == static_cast<int32_t>(packet.size()));
        // Byte 5 is not examined by verify, and a packet without payload may carry any checksum.
        repacked[5] = packet[5];
        if (header.length == 0) repacked[4] = packet[4];
        FUZZ_REQUIRE(repacked == packet);
    }
    return 0;
}
