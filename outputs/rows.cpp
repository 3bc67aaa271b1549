#include "outputs/rows.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cstring>

namespace rows {

namespace {

uint64_t load8(const uint8_t* p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// Bit 0 of each byte of `v` set where the byte is not zero.
uint64_t nonzero(uint64_t v)
{
    v |= v >> 4;
    v |= v >> 2;
    v |= v >> 1;
    return v & 0x0101010101010101ull;
}

Span difference_portable(const uint8_t* a, const uint8_t* b, int n)
{
    int l = 0;
    while (l + 8 <= n && load8(a + l) == load8(b + l))
        l += 8;
    while (l < n && a[l] == b[l])
        ++l;
    if (l == n)
        return {};
    int r = n - 1;
    while (r - 7 > l && load8(a + r - 7) == load8(b + r - 7))
        r -= 8;
    while (a[r] == b[r])
        --r;
    return Span{l, r};
}

[[gnu::always_inline]] inline long edges_portable(const uint8_t* row, int x, int to, long n = 0)
{
    for (; x + 8 <= to; x += 8)
        n += std::popcount(nonzero(load8(row + x) ^ load8(row + x + 1)));
    for (; x < to; ++x)
        n += row[x] != row[x + 1];
    return n;
}

void see_through_portable(const uint8_t* now, const uint8_t* was, int n, uint8_t transparent, uint8_t* out)
{
    for (int x = 0; x < n; ++x)
        out[x] = now[x] != was[x] ? now[x] : transparent;
}

#if defined(__x86_64__)
#define AVX2 __attribute__((target("avx2,popcnt")))

AVX2 __m256i load32(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

// A bit for each of the 32 pixels from `a` and `b` on that differ.
AVX2 unsigned differing32(const uint8_t* a, const uint8_t* b)
{
    return ~unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(load32(a), load32(b))));
}

AVX2 Span difference_avx2(const uint8_t* a, const uint8_t* b, int n)
{
    if (n < 32)
        return difference_portable(a, b, n);
    // Most rows are equal: sixty-four pixels a step until they are not;
    // the last step may go over pixels seen before.
    int x = 0;
    for (; x + 64 <= n; x += 64) {
        const __m256i d = _mm256_or_si256(_mm256_xor_si256(load32(a + x), load32(b + x)),
                                          _mm256_xor_si256(load32(a + x + 32), load32(b + x + 32)));
        if (!_mm256_testz_si256(d, d))
            break;
    }
    int l = -1;
    for (x = std::min(x, n - 32);; x = std::min(x + 32, n - 32)) {
        if (const unsigned m = differing32(a + x, b + x)) {
            l = x + std::countr_zero(m);
            break;
        }
        if (x == n - 32)
            return {};
    }
    // From the end back; the block that holds `l` stops it at the latest.
    for (int y = n - 32;; y = std::max(y - 32, 0))
        if (const unsigned m = differing32(a + y, b + y))
            return Span{l, y + 31 - std::countl_zero(m)};
}

AVX2 long edges_avx2(const uint8_t* row, int from, int to)
{
    long n = 0;
    int x = from;
    for (; x + 32 <= to; x += 32)
        n += std::popcount(differing32(row + x, row + x + 1));
    return edges_portable(row, x, to, n);
}

AVX2 void see_through_avx2(const uint8_t* now, const uint8_t* was, int n, uint8_t transparent, uint8_t* out)
{
    const __m256i t = _mm256_set1_epi8(char(transparent));
    int x = 0;
    for (; x + 32 <= n; x += 32) {
        const __m256i v = load32(now + x);
        const __m256i same = _mm256_cmpeq_epi8(v, load32(was + x));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_blendv_epi8(v, t, same));
    }
    see_through_portable(now + x, was + x, n - x, transparent, out + x);
}
#undef AVX2

// Read for every row by the recording's threads while the run draws: alone
// on its cache line, so that none of the run's own variables shares it. (Read
// this often beside the viewing transform, it made projecting a point take
// twice as long.)
struct alignas(64) Flag {
    bool on;
};
const Flag avx2{__builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt")};
#else
constexpr struct {
    bool on;
} avx2{false};
#define difference_avx2 difference_portable
#define edges_avx2 edges_portable
#define see_through_avx2 see_through_portable
#endif

}  // namespace

Span difference(const uint8_t* a, const uint8_t* b, int n)
{
    return avx2.on ? difference_avx2(a, b, n) : difference_portable(a, b, n);
}

long edges(const uint8_t* row, int from, int to)
{
    return avx2.on ? edges_avx2(row, from, to) : edges_portable(row, from, to);
}

void see_through(const uint8_t* now, const uint8_t* was, int n, uint8_t transparent, uint8_t* out)
{
    if (avx2.on)
        see_through_avx2(now, was, n, transparent, out);
    else
        see_through_portable(now, was, n, transparent, out);
}

}  // namespace rows
