#include "outputs/rows.h"

#include <bit>
#include <cstring>

namespace {

// Eight pixels as one word.
uint64_t eight(const uint8_t* p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

}  // namespace

// Most rows are the same as they were, and most of a row that is not: 32
// pixels a step, then eight, the first that differs of a word being its
// lowest differing byte and the last its highest.
Span differing_part(const uint8_t* a, const uint8_t* b, int n)
{
    static_assert(std::endian::native == std::endian::little);
    if (std::memcmp(a, b, std::size_t(n)) == 0)
        return {};
    int l = 0;
    while (l + 32 <= n && std::memcmp(a + l, b + l, 32) == 0)
        l += 32;
    while (l + 8 <= n && eight(a + l) == eight(b + l))
        l += 8;
    if (l + 8 <= n)
        l += std::countr_zero(eight(a + l) ^ eight(b + l)) / 8;
    else
        while (a[l] == b[l])
            ++l;
    int r = n;  // one past the last that differs
    while (r - 32 >= l && std::memcmp(a + r - 32, b + r - 32, 32) == 0)
        r -= 32;
    while (r - 8 >= l && eight(a + r - 8) == eight(b + r - 8))
        r -= 8;
    if (r - 8 >= l)
        return {l, r - 1 - std::countl_zero(eight(a + r - 8) ^ eight(b + r - 8)) / 8};
    do
        --r;
    while (a[r] == b[r]);
    return {l, r};
}
