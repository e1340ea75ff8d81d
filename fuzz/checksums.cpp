// Every checksum method on arbitrary bytes, start values and offsets against the bit-by-bit
// references: the table and carry-less multiplication methods, the exported functions, and the
// checksum fields of the packets and frames the packers build.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <vector>

#include "core/byte_sum.h"
#include "core/crc.h"
#include "fuzz_support.h"
#include "kvt_comm.h"
#include "support/reference_checksums.h"

// Takes the start value and the offset from the end of the input, as FuzzedDataProvider does for
// integers, and leaves the front bytes as the data to sum. Each result is compared with a
// reference computed from the same bytes, so an abort names the method that disagrees.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzedDataProvider input(data, size);
    const auto init = input.ConsumeIntegral<uint32_t>();
    const auto offset = input.ConsumeIntegralInRange<size_t>(0, 15);
    const std::vector<uint8_t> remaining = input.ConsumeRemainingBytes<uint8_t>();
    // The bytes at an offset from the start of an allocation: unaligned loads are exercised.
    std::vector<uint8_t> buffer(offset + remaining.size());
    std::copy(remaining.begin(), remaining.end(), buffer.begin() + static_cast<std::ptrdiff_t>(offset));
    const uint8_t *bytes = buffer.data() + offset;
    const size_t len = remaining.size();
    const auto len32 = static_cast<int32_t>(len);

    const auto init16 = static_cast<uint16_t>(init);
    const uint16_t crc16 = kvt_reference::crc16(bytes, len, init16);
    FUZZ_REQUIRE(kvt_crc16(bytes, len32, init16) == crc16);
    FUZZ_REQUIRE(kvt::crc16_by_table(init16, bytes, len) == crc16);
    const uint32_t crc32 = kvt_reference::crc32(bytes, len, init);
    FUZZ_REQUIRE(kvt_crc32(bytes, len32, init) == crc32);
    // The table and carry-less methods return the raw register, while kvt_crc32 returns its
    // complement, hence the ~ here. With no bytes the register stays at init and both sides are
    // ~init.
    FUZZ_REQUIRE(~kvt::crc32_by_table(init, bytes, len) == crc32);
    // The carry-less methods need processor support and a minimum length; shorter inputs are
    // checked through the table methods alone.
    if (kvt::clmul_supported() && len >= kvt::clmul_min_len) {
        FUZZ_REQUIRE(kvt::crc16_by_clmul(init16, bytes, len) == crc16);
        FUZZ_REQUIRE(~kvt::crc32_by_clmul(init, bytes, len) == crc32);
    }

    const uint64_t sum = kvt_reference::byte_sum(bytes, len);
    FUZZ_REQUIRE(kvt::byte_sum(bytes, len) == sum);
    // The cast wraps 0x100 to 0 when the sum's low byte is 0; a sum of 0x1FE gives 0x100 - 0xFE =
    // 2.
    FUZZ_REQUIRE(kvt_usb_calc_checksum(bytes, len) == static_cast<uint8_t>(0x100U - (sum & 0xFFU)));

    if (len <= 1024) {
        std::vector<uint8_t> packet(len + 10);
        int32_t packet_len = static_cast<int32_t>(packet.size());
        FUZZ_REQUIRE(kvt_packet_pack(1, bytes, len32, packet.data(), &packet_len, 2) == KVT_OK);
        const uint16_t field = static_cast<uint16_t>(packet[8] | (packet[9] << 8));
        // The header stores the CRC low byte first at bytes 8 and 9. An empty payload stores 0,
        // not the start value 0xFFFF.
        FUZZ_REQUIRE(field == (len == 0 ? 0 : kvt_reference::crc16(bytes, len, 0xFFFF)));
        FUZZ_REQUIRE(kvt_packet_verify_crc(packet.data(), packet_len) == 1);
    }
    // The largest payload, 552 bytes, plus 24 bytes of framing exactly fills the 576-byte frame.
    if (len <= KVT_MODEL_PAYLOAD_MAX) {
        std::vector<uint8_t> frame(KVT_FRAME_SIZE);
        uint32_t frame_len = 0;
        FUZZ_REQUIRE(kvt_usb_pack_cmd_packet(3, len == 0 ? nullptr : bytes, static_cast<uint16_t>(len), frame.data(),
                                             &frame_len) == KVT_OK);
        // The sum covers the 21 bytes before the payload and the payload itself, and is stored low
        // byte first right after them: at 573 and 574 for 552 bytes.
        const uint64_t frame_sum = kvt_reference::byte_sum(frame.data(), 21 + len);
        FUZZ_REQUIRE(frame[21 + len] == (frame_sum & 0xFFU) && frame[22 + len] == ((frame_sum >> 8) & 0xFFU));
    }
    return 0;
}
