// The vector unit's sum of absolute differences against zero adds eight bytes into each 64-bit
// half at once; four such sums per step keep the unit busy. Without SSE2 (no processor this
// library is built for) the bytes are added one at a time.
#include "core/byte_sum.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kvt {

std::uint64_t byte_sum(const std::uint8_t *data, std::size_t len) {
    std::uint64_t sum = 0;
#if defined(__SSE2__)
    constexpr std::size_t vector = 16;
    const __m128i zero = _mm_setzero_si128();
    const auto sum_of = [zero](const std::uint8_t *at) {
        return _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(at)), zero);
    };
    __m128i sums = zero;
    for (; len >= 4 * vector; data += 4 * vector, len -= 4 * vector) {
        const __m128i first = _mm_add_epi64(sum_of(data), sum_of(data + vector));
        const __m128i second = _mm_add_epi64(sum_of(data + 2 * vector), sum_of(data + 3 * vector));
        sums = _mm_add_epi64(sums, _mm_add_epi64(first, second));
    }
    for (; len >= vector; data += vector, len -= vector) sums = _mm_add_epi64(sums, sum_of(data));
    std::uint64_t halves[2];
    _mm_storeu_si128(reinterpret_cast<__m128i *>(halves), sums);
    sum = halves[0] + halves[1];
#endif
    for (; len > 0; --len, ++data) sum += *data;
    return sum;
}

}  // namespace kvt
