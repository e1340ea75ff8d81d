// Codec costs against the floor of touching the same bytes (copying a buffer of that size into
// another and clearing it) and against peers computing the same result. All operations run in one
// process in interleaved rounds, so a slower or faster moment of the machine touches them alike;
// each figure is the median over the rounds of the time per call.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/crc.h"
#include "kvt_comm.h"
#include "support/reference_checksums.h"
#include "support/reference_version_texts.h"

namespace {

// Prepares packets and frames once, lists the timed calls in a table, and runs that table round by
// round, each entry called as a batch between two readings of the steady clock. Every batch adds
// one nanoseconds-per-call figure to its entry, and the closing report compares the medians. An
// entry names its floor by position in the table, so the two memory floors must stay first and in
// the order of their constants, while the socket floor's position is taken just before it is
// appended. The callables refer to buffers local to main and share them, so packets built by one
// entry are verified by another.
constexpr size_t block = 1024;
constexpr int rounds = 101;

// Indexes of the floors in the table of operations.
constexpr int floor_1024 = 0;
constexpr int floor_576 = 1;
// Lies outside the table's index range, so the report has to test for it before using the value as
// an index.
constexpr int no_floor = -1;

struct Operation {
    std::string name;
    int floor;  // the operation the figure is compared with, or no_floor
    std::function<void()> call;
    // With 101 rounds this makes 202000 calls per entry; the socket round trips override it with
    // 200, which makes 20200.
    int calls_per_round = 2000;
    std::vector<double> ns_per_call = {};
};

// Byte i is (7i + 3) mod 256: 3, 10, 17 and so on, wrapping from 255 at i = 36 to 6 at i = 37.
// Since 7 is odd, any 256 bytes in a row hold each value once, and a given size yields the same
// bytes in every run.
std::vector<uint8_t> pattern(size_t n) {
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    return bytes;
}

// Takes a copy, so sorting leaves the caller's figures in the order they were measured. For 101
// values it returns index 50, the exact middle; an even count would give the upper of the two
// middle values, and the list must not be empty.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// One 64-byte datagram to a peer socket on the loopback interface and back, the peer answering
// in the same thread: once through plain sockets (the receive time-out set once, as a program
// keeping its own socket would), once through the library's endpoint, with a time-out per call.
class UdpRoundTrip {
public:
    UdpRoundTrip() : peer_(open_socket()), plain_(open_socket()) {
        sockaddr_in any{};
        any.sin_family = AF_INET;
        any.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port in the address is still zero, so the system picks a free one; getsockname then
        // reads it back for both senders to use.
        bind(peer_, reinterpret_cast<const sockaddr *>(&any), sizeof any);
        socklen_t size = sizeof peer_address_;
        getsockname(peer_, reinterpret_cast<sockaddr *>(&peer_address_), &size);
        const timeval second{1, 0};
        setsockopt(plain_, SOL_SOCKET, SO_RCVTIMEO, &second, sizeof second);
        // The port is stored in network byte order, so it is converted back to a plain number for
        // the library.
        kvt_udp_create("127.0.0.1", ntohs(peer_address_.sin_port), &endpoint_);
        kvt_udp_connect(endpoint_);
    }
    ~UdpRoundTrip() {
        kvt_udp_destroy(endpoint_);
        close(peer_);
        close(plain_);
    }
    // A copy would close the same two sockets and destroy the same endpoint a second time.
    UdpRoundTrip(const UdpRoundTrip &) = delete;
    UdpRoundTrip &operator=(const UdpRoundTrip &) = delete;

    void plain() const {
        sendto(plain_, out_.data(), out_.size(), 0, reinterpret_cast<const sockaddr *>(&peer_address_),
               sizeof peer_address_);
        // Everything runs in one thread, so the order is fixed: send, let the peer answer, then
        // receive. The peer's socket has no receive time-out, so its turn must come after a
        // datagram has been sent to it.
        answer();
        benchmark::DoNotOptimize(recvfrom(plain_, in_.data(), in_.size(), 0, nullptr, nullptr));
    }

    void endpoint() const {
        kvt_udp_send(endpoint_, out_.data(), static_cast<int32_t>(out_.size()), 0);
        answer();
        // Passed by address, so it is set to the buffer's full 2048 bytes again for every call.
        int32_t length = static_cast<int32_t>(in_.size());
        benchmark::DoNotOptimize(kvt_udp_receive(endpoint_, in_.data(), &length, 1000));
    }

private:
    static int open_socket() { return socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP); }

    // Replies to whatever address the datagram came from, which lets the plain socket and the
    // library's endpoint share one peer and pay the same cost for it.
    void answer() const {
        sockaddr_in from{};
        socklen_t size = sizeof from;
        const ssize_t got = recvfrom(peer_, echo_.data(), echo_.size(), 0, reinterpret_cast<sockaddr *>(&from), &size);
        if (got > 0)
            sendto(peer_, echo_.data(), static_cast<size_t>(got), 0, reinterpret_cast<sockaddr *>(&from), size);
    }

    int peer_;
    int plain_;
    sockaddr_in peer_address_{};
    kvt_udp *endpoint_ = nullptr;
    std::vector<uint8_t> out_ = pattern(64);
    // Mutable because the round trips are const, yet both write into these buffers.
    mutable std::vector<uint8_t> in_ = std::vector<uint8_t>(2048), echo_ = std::vector<uint8_t>(2048);
};

}  // namespace

int main() {
    const std::vector<uint8_t> data = pattern(block);
    std::vector<uint8_t> source_1024 = pattern(block), target_1024(block);
    std::vector<uint8_t> source_576 = pattern(KVT_FRAME_SIZE), target_576(KVT_FRAME_SIZE);
    std::vector<uint8_t> packet(block + 10), short_packet(block + 6), frame(KVT_FRAME_SIZE);
    int32_t packet_len = static_cast<int32_t>(packet.size());
    // Fills the packet before any timing, because the verify entry needs a finished one. The timed
    // pack entry later writes the same input into the same buffer.
    kvt_packet_pack(0x10, data.data(), static_cast<int32_t>(block), packet.data(), &packet_len, 1);
    kvt_usb_pack_packet(0x10, data.data(), block, short_packet.data(), short_packet.size());
    const std::vector<uint8_t> frame_payload = pattern(KVT_MODEL_PAYLOAD_MAX);
    // clang-format off
    std::array<uint8_t, KVT_FRAME_SIZE> response{0xF5, 0xA5, 0x6C, 0x5F, 0, 0, 0, 0, 1,  2,
                                                 0xAA, 0xBB, 3,    4,    5, 0, 6, 7, 8,  9,
                                                 0,    0,    1,    0,    2, 0, 0, 0, 0, 1};
    // clang-format on
    kvt_version_info info;
    char texts[5][16];

    // The returned callable outlives this call but refers to main's vectors, not to copies. The
    // first ClobberMemory keeps the compiler from dropping the copy as overwritten by the clear,
    // the second from dropping the clear as never read.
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
    // clang-format off
    std::vector<Operation> operations = {
        {"floor: copy and clear, 1024 bytes", no_floor, floor_of(source_1024, target_1024)},
        {"floor: copy and clear, 576 bytes", no_floor, floor_of(source_576, target_576)},
        {"kvt_crc16", floor_1024, [&] { benchmark::DoNotOptimize(kvt_crc16(bytes, len, 0xFFFF)); }},
        {"  its table method alone", floor_1024,
         [&] { benchmark::DoNotOptimize(kvt::crc16_by_table(0xFFFF, bytes, block)); }},
        {"  peer: bit-by-bit CRC-16", floor_1024,
         [&] { benchmark::DoNotOptimize(kvt_reference::crc16(bytes, block, 0xFFFF)); }},
        {"kvt_packet_pack", floor_1024,
         [&] {
             // Handed over by address, so it starts from the buffer's capacity on every call
             // instead of from what the previous call left there.
             int32_t out_len = static_cast<int32_t>(packet.size());
             benchmark::DoNotOptimize(kvt_packet_pack(0x10, bytes, len, packet.data(), &out_len, 1));
             benchmark::ClobberMemory();
         },
        },
        {"kvt_packet_verify_crc", floor_1024,
         [&] { benchmark::DoNotOptimize(kvt_packet_verify_crc(packet.data(), packet_len)); }},
        {"kvt_crc32", floor_1024, [&] { benchmark::DoNotOptimize(kvt_crc32(bytes, len, 0xFFFFFFFFU)); }},
        {"  its table method alone", floor_1024,
         [&] { benchmark::DoNotOptimize(kvt::crc32_by_table(0xFFFFFFFFU, bytes, block)); }},
        {"  peer: zlib crc32", floor_1024,
         [&] { benchmark::DoNotOptimize(crc32(0, bytes, static_cast<uInt>(block))); }},
        {"  peer: bit-by-bit CRC-32", floor_1024,
         [&] { benchmark::DoNotOptimize(kvt_reference::crc32(bytes, block, 0xFFFFFFFFU)); }},
        {"kvt_usb_calc_checksum", floor_1024,
         [&] { benchmark::DoNotOptimize(kvt_usb_calc_checksum(bytes, block)); }},
        {"kvt_usb_pack_packet", floor_1024,
         [&] {
             benchmark::DoNotOptimize(
                 kvt_usb_pack_packet(0x10, bytes, block, short_packet.data(), short_packet.size()));
             benchmark::ClobberMemory();
         },
        },
        {"kvt_usb_verify_packet", floor_1024,
         [&] { benchmark::DoNotOptimize(kvt_usb_verify_packet(short_packet.data(), short_packet.size())); }},
        {"frame build, 552-byte payload", floor_576,
         [&] {
             uint32_t frame_len = 0;
             benchmark::DoNotOptimize(kvt_usb_pack_cmd_packet(0x42, frame_payload.data(), KVT_MODEL_PAYLOAD_MAX,
                                                              frame.data(), &frame_len));
             benchmark::ClobberMemory();
         },
        },
        {"kvt_usb_parse_dev_info_response", no_floor,
         [&] {
             benchmark::DoNotOptimize(kvt_usb_parse_dev_info_response(response.data(), response.size(), &info));
             benchmark::ClobberMemory();
         },
        },
        {"  peer: the same texts by snprintf", no_floor,
         [&] {
             kvt_reference::version_texts(response.data(), texts);
             benchmark::ClobberMemory();
         },
        },
    };
    // clang-format on

    const UdpRoundTrip udp;
    // The table holds 17 entries here, indexes 0 to 16, so the plain round trip pushed next gets
    // index 17. Nothing may be inserted between this line and that push.
    const int plain_round_trip = static_cast<int>(operations.size());
    operations.push_back({"floor: plain sendto/recvfrom round trip", no_floor, [&] { udp.plain(); }, 200});
    operations.push_back({"kvt_udp_send/kvt_udp_receive round trip", plain_round_trip, [&] { udp.endpoint(); }, 200});

    for (int round = 0; round < rounds; ++round) {
        for (Operation &operation : operations) {
            // The clock is read around the whole batch, so its own cost is spread over 2000 calls,
            // or 200 for the sockets. The std::function call is part of every figure, the floors
            // included.
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < operation.calls_per_round; ++i) operation.call();
            const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
            operation.ns_per_call.push_back(spent.count() / operation.calls_per_round);
        }
    }

    std::printf("%-44s %10s %14s\n", "operation", "ns/call", "x the floor");
    for (const Operation &operation : operations) {
        const double ns = median(operation.ns_per_call);
        if (operation.floor == no_floor) {
            std::printf("%-44s %10.1f\n", operation.name.c_str(), ns);
        } else {
            // All rounds are finished by now, so the floor's median is complete. An entry at 150
            // ns over a floor of 50 ns prints 3.00.
            const double floor = median(operations[static_cast<size_t>(operation.floor)].ns_per_call);
            std::printf("%-44s %10.1f %14.2f\n", operation.name.c_str(), ns, ns / floor);
        }
    }
    return 0;
}
