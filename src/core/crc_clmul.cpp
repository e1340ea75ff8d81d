// CRC by carry-less multiplication: the data are folded, 16 bytes at a time in four independent
// lanes, into one 128-bit value congruent to them modulo the polynomial; the table method then
// finishes those 16 bytes and the tail. The CRC of a message depends only on its value modulo the
// polynomial, so the result is the table method's, bit for bit.
//
// Folding: a 128-bit value A = H·x^64 + L followed by D more bits equals A·x^D = H·x^(D+64) +
// L·x^D, and each half times its constant (x^k mod P, at most 32 bits) is one multiplication.
// A register value at the start is the same as that value XORed into the first bytes.
#include "core/crc.h"

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#include <wmmintrin.h>
#define KVT_CLMUL_TARGET __attribute__((target("pclmul,sse4.1")))
#endif

namespace kvt {
namespace {

// x^k modulo the 16-bit polynomial, most significant bit first (bit i is the coefficient of x^i).
constexpr std::uint64_t crc16_x_pow(unsigned k) {
    std::uint32_t r = 1;
    for (unsigned i = 0; i < k; ++i) {
        r <<= 1;
        if (r & 0x10000U) r ^= 0x11021U;
    }
    return r;
}

// x^k modulo the CRC-32 polynomial, bit-reflected into 32 bits as the reflected CRC keeps it.
constexpr std::uint64_t crc32_x_pow_reflected(unsigned k) {
    std::uint64_t r = 1;
    for (unsigned i = 0; i < k; ++i) {
        r <<= 1;
        if (r & 0x100000000ULL) r ^= 0x104C11DB7ULL;
    }
    std::uint64_t reflected = 0;
    for (int bit = 0; bit < 32; ++bit) reflected |= ((r >> bit) & 1U) << (31 - bit);
    return reflected;
}

constexpr unsigned lane_bits = 128;
constexpr std::size_t lane_bytes = lane_bits / 8;
constexpr std::size_t step_bytes = 4 * lane_bytes;  // four lanes
static_assert(clmul_min_len >= step_bytes);

}  // namespace

#if defined(KVT_CLMUL_TARGET)
namespace {

// One constant pair per fold distance: the high 64-bit half of the register is multiplied by
// high, the low half by low.
struct FoldConstants {
    std::uint64_t high;
    std::uint64_t low;
};

// CRC-16 keeps the first byte in the top bits: loads reverse the byte order. The products of a
// 64-bit half and a 16-bit constant have at most 79 bits, so a fold needs no further shift.
constexpr FoldConstants crc16_fold(unsigned distance) { return {crc16_x_pow(distance + 64), crc16_x_pow(distance)}; }
// Reflected CRC-32 keeps the first byte in the low bits: loads keep the byte order. The product
// of two reflected values is the reflection of the product shifted by one bit; a reflected 32-bit
// constant puts it 33 bits further, which the exponent takes back.
constexpr FoldConstants crc32_fold(unsigned distance) {
    return {crc32_x_pow_reflected(distance - 33), crc32_x_pow_reflected(distance + 64 - 33)};
}

KVT_CLMUL_TARGET inline __m128i fold(__m128i value, __m128i constants, __m128i next) {
    const __m128i high = _mm_clmulepi64_si128(value, constants, 0x11);
    const __m128i low = _mm_clmulepi64_si128(value, constants, 0x00);
    return _mm_xor_si128(_mm_xor_si128(high, low), next);
}

KVT_CLMUL_TARGET inline __m128i as_vector(FoldConstants constants) {
    return _mm_set_epi64x(static_cast<long long>(constants.high), static_cast<long long>(constants.low));
}

// Folds len bytes (len >= step_bytes) into one 128-bit value whose first byte holds start XORed
// in; load reads 16 bytes in the CRC's bit order. Returns the value and leaves data and len at
// the tail of fewer than 16 bytes.
template <typename Load>
KVT_CLMUL_TARGET inline __m128i fold_all(const std::uint8_t *&data, std::size_t &len, __m128i start, Load load,
                                         FoldConstants by_step, FoldConstants by_lane) {
    // Four lanes in named registers: an array would go through memory on every step.
    __m128i lane0 = _mm_xor_si128(load(data), start);
    __m128i lane1 = load(data + lane_bytes);
    __m128i lane2 = load(data + 2 * lane_bytes);
    __m128i lane3 = load(data + 3 * lane_bytes);
    data += step_bytes;
    len -= step_bytes;

    const __m128i step = as_vector(by_step);
    for (; len >= step_bytes; data += step_bytes, len -= step_bytes) {
        lane0 = fold(lane0, step, load(data));
        lane1 = fold(lane1, step, load(data + lane_bytes));
        lane2 = fold(lane2, step, load(data + 2 * lane_bytes));
        lane3 = fold(lane3, step, load(data + 3 * lane_bytes));
    }
    const __m128i one = as_vector(by_lane);
    __m128i value = fold(fold(fold(lane0, one, lane1), one, lane2), one, lane3);
    for (; len >= lane_bytes; data += lane_bytes, len -= lane_bytes) value = fold(value, one, load(data));
    return value;
}

KVT_CLMUL_TARGET inline __m128i reverse_bytes(__m128i value) {
    const __m128i reversed = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    return _mm_shuffle_epi8(value, reversed);
}

}  // namespace

bool clmul_supported() {
    static const bool supported = [] {
        unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
        if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
        return (ecx & bit_PCLMUL) != 0 && (ecx & bit_SSSE3) != 0 && (ecx & bit_SSE4_1) != 0;
    }();
    return supported;
}

KVT_CLMUL_TARGET std::uint16_t crc16_by_clmul(std::uint16_t crc, const std::uint8_t *data, std::size_t len) {
    const auto load = [](const std::uint8_t *at) KVT_CLMUL_TARGET {
        return reverse_bytes(_mm_loadu_si128(reinterpret_cast<const __m128i *>(at)));
    };
    const __m128i start = _mm_set_epi64x(static_cast<long long>(static_cast<std::uint64_t>(crc) << 48), 0);
    const __m128i value = fold_all(data, len, start, load, crc16_fold(step_bytes * 8), crc16_fold(lane_bits));
    alignas(16) std::uint8_t folded[lane_bytes];
    _mm_store_si128(reinterpret_cast<__m128i *>(folded), reverse_bytes(value));
    return crc16_by_table(crc16_by_table(0, folded, lane_bytes), data, len);
}

KVT_CLMUL_TARGET std::uint32_t crc32_by_clmul(std::uint32_t crc, const std::uint8_t *data, std::size_t len) {
    const auto load = [](const std::uint8_t *at)
                          KVT_CLMUL_TARGET { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(at)); };
    const __m128i start = _mm_cvtsi32_si128(static_cast<int>(crc));
    const __m128i value = fold_all(data, len, start, load, crc32_fold(step_bytes * 8), crc32_fold(lane_bits));
    alignas(16) std::uint8_t folded[lane_bytes];
    _mm_store_si128(reinterpret_cast<__m128i *>(folded), value);
    return crc32_by_table(crc32_by_table(0, folded, lane_bytes), data, len);
}

#else  // no carry-less multiplication on this processor family: the tables serve

bool clmul_supported() { return false; }

std::uint16_t crc16_by_clmul(std::uint16_t crc, const std::uint8_t *data, std::size_t len) {
    return crc16_by_table(crc, data, len);
}

std::uint32_t crc32_by_clmul(std::uint32_t crc, const std::uint8_t *data, std::size_t len) {
    return crc32_by_table(crc, data, len);
}

#endif

}  // namespace kvt
