// Codec costs against the floor of touching the same bytes (copying a buffer of that size into
// another and clearing it) and against peers computing the same result. All operations run in one
// process in interleaved rounds, so a slower or faster moment of the machine touches them alike;
// each figure is the median over the rounds of the time per call.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "kvt_comm.h"
#include "support/reference_checksums.h"
#include "support/reference_version_texts.h"

namespace {

constexpr size_t block = 1024;
constexpr int rounds = 31;
constexpr int calls_per_round = 2000;

struct Operation {
    std::string name;
    size_t floor_bytes;  // 0: no floor, the figure stands alone
    std::function<void()> call;
    std::vector<double> ns_per_call;
};

std::vector<uint8_t> pattern(size_t n) {
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    return bytes;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main() {
    const std::vector<uint8_t> data = pattern(block);
    std::vector<uint8_t> source_1024 = pattern(block), target_1024(block);
    std::vector<uint8_t> source_576 = pattern(KVT_FRAME_SIZE), target_576(KVT_FRAME_SIZE);
    std::vector<uint8_t> packet(block + 10), short_packet(block + 6), frame(KVT_FRAME_SIZE);
    int32_t packet_len = static_cast<int32_t>(packet.size());
    kvt_packet_pack(0x10, data.data(), static_cast<int32_t>(block), packet.data(), &packet_len, 1);
    kvt_usb_pack_packet(0x10, data.data(), block, short_packet.data(), short_packet.size());
    const std::vector<uint8_t> frame_payload = pattern(KVT_MODEL_PAYLOAD_MAX);
    std::array<uint8_t, KVT_FRAME_SIZE> response{0xF5, 0xA5, 0x6C, 0x5F, 0, 0, 0, 0, 1,  2,
                                                 0xAA, 0xBB, 3,    4,    5, 0, 6, 7, 8,  9,
                                                 0,    0,    1,    0,    2, 0, 0, 0, 0, 1};
    kvt_version_info info;
    char texts[5][16];

    auto floor_of = [](std::vector<uint8_t> &source, std::vector<uint8_t> &target) {
        return [&source, &target] {
            std::memcpy(target.data(), source.data(), source.size());
            benchmark::ClobberMemory();
            std::memset(target.data(), 0, target.size());
            benchmark::ClobberMemory();
        };
    };
    const uint8_t *bytes = data.data();
    const auto len = static_cast<int32_t>(block);
    std::vector<Operation> operations = {
        {"floor: copy and clear, 1024 bytes", block, floor_of(source_1024, target_1024), {}},
        {"floor: copy and clear, 576 bytes", KVT_FRAME_SIZE, floor_of(source_576, target_576), {}},
        {"kvt_crc16", block, [&] { benchmark::DoNotOptimize(kvt_crc16(bytes, len, 0xFFFF)); }, {}},
        {"  peer: bit-by-bit CRC-16", block,
         [&] { benchmark::DoNotOptimize(kvt_reference::crc16(bytes, block, 0xFFFF)); }, {}},
        {"kvt_packet_pack", block,
         [&] {
             int32_t out_len = static_cast<int32_t>(packet.size());
             benchmark::DoNotOptimize(kvt_packet_pack(0x10, bytes, len, packet.data(), &out_len, 1));
             benchmark::ClobberMemory();
         },
         {}},
        {"kvt_packet_verify_crc", block,
         [&] { benchmark::DoNotOptimize(kvt_packet_verify_crc(packet.data(), packet_len)); }, {}},
        {"kvt_crc32", block, [&] { benchmark::DoNotOptimize(kvt_crc32(bytes, len, 0xFFFFFFFFU)); }, {}},
        {"  peer: zlib crc32", block,
         [&] { benchmark::DoNotOptimize(crc32(0, bytes, static_cast<uInt>(block))); }, {}},
        {"  peer: bit-by-bit CRC-32", block,
         [&] { benchmark::DoNotOptimize(kvt_reference::crc32(bytes, block, 0xFFFFFFFFU)); }, {}},
        {"kvt_usb_calc_checksum", block,
         [&] { benchmark::DoNotOptimize(kvt_usb_calc_checksum(bytes, block)); }, {}},
        {"kvt_usb_pack_packet", block,
         [&] {
             benchmark::DoNotOptimize(
                 kvt_usb_pack_packet(0x10, bytes, block, short_packet.data(), short_packet.size()));
             benchmark::ClobberMemory();
         },
         {}},
        {"kvt_usb_verify_packet", block,
         [&] { benchmark::DoNotOptimize(kvt_usb_verify_packet(short_packet.data(), short_packet.size())); }, {}},
        {"frame build, 552-byte payload", KVT_FRAME_SIZE,
         [&] {
             uint32_t frame_len = 0;
             benchmark::DoNotOptimize(kvt_usb_pack_cmd_packet(0x42, frame_payload.data(), KVT_MODEL_PAYLOAD_MAX,
                                                              frame.data(), &frame_len));
             benchmark::ClobberMemory();
         },
         {}},
        {"kvt_usb_parse_dev_info_response", 0,
         [&] {
             benchmark::DoNotOptimize(kvt_usb_parse_dev_info_response(response.data(), response.size(), &info));
             benchmark::ClobberMemory();
         },
         {}},
        {"  peer: the same texts by snprintf", 0,
         [&] {
             kvt_reference::version_texts(response.data(), texts);
             benchmark::ClobberMemory();
         },
         {}},
    };

    for (int round = 0; round < rounds; ++round) {
        for (Operation &operation : operations) {
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < calls_per_round; ++i) operation.call();
            const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
            operation.ns_per_call.push_back(spent.count() / calls_per_round);
        }
    }

    const double floor_1024 = median(operations[0].ns_per_call);
    const double floor_576 = median(operations[1].ns_per_call);
    std::printf("%-40s %10s %14s\n", "operation", "ns/call", "x the floor");
    for (const Operation &operation : operations) {
        const double ns = median(operation.ns_per_call);
        if (operation.floor_bytes == 0) {
            std::printf("%-40s %10.1f\n", operation.name.c_str(), ns);
        } else {
            const double floor = operation.floor_bytes == block ? floor_1024 : floor_576;
            std::printf("%-40s %10.1f %14.2f\n", operation.name.c_str(), ns, ns / floor);
        }
    }
    return 0;
}
