// Codec costs against the floor of touching the same bytes: copying a buffer of that size into
// another and clearing it.
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <vector>

#include "kvt_comm.h"

namespace {

constexpr size_t full_packet_payload = 1024;
constexpr size_t full_packet_size = full_packet_payload + 10;

// The reference: copy n bytes, then clear them.
void BM_CopyAndClear(benchmark::State &state) {
    const auto n = static_cast<size_t>(state.range(0));
    std::vector<uint8_t> source(n, 0x5A), target(n);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), n);
        benchmark::ClobberMemory();
        std::memset(target.data(), 0, n);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * n));
}
BENCHMARK(BM_CopyAndClear)->Arg(KVT_FRAME_SIZE)->Arg(full_packet_size);

void BM_BuildCommandFrame(benchmark::State &state) {
    std::array<uint8_t, KVT_FRAME_SIZE> frame;
    uint32_t length = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(kvt_usb_pack_query_dev_info(frame.data(), &length));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * KVT_FRAME_SIZE));
}
BENCHMARK(BM_BuildCommandFrame);

void BM_ParseDevInfoResponse(benchmark::State &state) {
    std::array<uint8_t, KVT_FRAME_SIZE> response{0xF5, 0xA5, 0x6C, 0x5F, 0,  0,  0, 0,  1, 2, 0xAA, 0xBB,
                                                 3,    4,    5,    0,    6,  7,  8, 9,  0, 0, 1,    0,
                                                 2,    0,    0,    0,    0,  1};
    kvt_version_info info;
    for (auto _ : state) {
        benchmark::DoNotOptimize(kvt_usb_parse_dev_info_response(response.data(), response.size(), &info));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * KVT_FRAME_SIZE));
}
BENCHMARK(BM_ParseDevInfoResponse);

std::vector<uint8_t> full_payload() {
    std::vector<uint8_t> payload(full_packet_payload);
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i * 7);
    return payload;
}

std::vector<uint8_t> full_packet() {
    const std::vector<uint8_t> payload = full_payload();
    std::vector<uint8_t> packet(full_packet_size);
    int32_t length = static_cast<int32_t>(packet.size());
    kvt_packet_pack(0x10, payload.data(), static_cast<int32_t>(payload.size()), packet.data(), &length, 1);
    return packet;
}

void BM_PackNetworkPacket(benchmark::State &state) {
    const std::vector<uint8_t> payload = full_payload();
    std::vector<uint8_t> packet(full_packet_size);
    for (auto _ : state) {
        int32_t length = static_cast<int32_t>(packet.size());
        benchmark::DoNotOptimize(kvt_packet_pack(0x10, payload.data(), static_cast<int32_t>(payload.size()),
                                                 packet.data(), &length, 1));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * full_packet_size));
}
BENCHMARK(BM_PackNetworkPacket);

void BM_VerifyNetworkPacket(benchmark::State &state) {
    const std::vector<uint8_t> packet = full_packet();
    for (auto _ : state) {
        benchmark::DoNotOptimize(kvt_packet_verify_crc(packet.data(), static_cast<int32_t>(packet.size())));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * full_packet_size));
}
BENCHMARK(BM_VerifyNetworkPacket);

void BM_UnpackNetworkPacket(benchmark::State &state) {
    const std::vector<uint8_t> packet = full_packet();
    std::vector<uint8_t> payload(full_packet_payload);
    kvt_packet_header header;
    for (auto _ : state) {
        int32_t length = static_cast<int32_t>(payload.size());
        benchmark::DoNotOptimize(kvt_packet_unpack(packet.data(), static_cast<int32_t>(packet.size()), &header,
                                                   payload.data(), &length));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * full_packet_size));
}
BENCHMARK(BM_UnpackNetworkPacket);

}  // namespace
