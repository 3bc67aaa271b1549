#include "decimal/shortest.h"

#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace decimal {

namespace {

// v = m × 10^e.
struct Digits {
    uint64_t m;
    int e;
};

constexpr uint64_t power_of_ten(int n)
{
    uint64_t p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

template <class F>
bool same(F a, F b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// m × 10^e as strtof or strtod reads it. Where m and 10^e are both doubles
// exactly, their product or quotient is one correctly rounded operation;
// rounding that on to a float changes it only when it lies exactly halfway
// between two floats. Everything else goes to the C library.
template <class F>
F read_back(uint64_t m, int e)
{
    static constexpr double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (m <= uint64_t(1) << 53 && e >= -22 && e <= 22) {
        const double d = e >= 0 ? double(m) * powers[e] : double(m) / powers[-e];
        if constexpr (sizeof(F) == sizeof(double)) {
            return d;
        } else if (d >= double(std::numeric_limits<float>::min()) && d <= double(std::numeric_limits<float>::max())) {
            uint64_t bits;
            std::memcpy(&bits, &d, sizeof bits);
            if ((bits & 0x1fffffff) != 0x10000000)  // the 29 bits a float has not
                return float(d);
        }
    }
    char s[48];
    std::snprintf(s, sizeof s, "%" PRIu64 "e%d", m, e);
    if constexpr (sizeof(F) == sizeof(float))
        return std::strtof(s, nullptr);
    else
        return std::strtod(s, nullptr);
}

// v to p digits, as printf rounds it.
Digits printf_digits(double v, int p)
{
    char s[48];
    std::snprintf(s, sizeof s, "%.*e", p - 1, v);  // d.ddd…e±x, correctly rounded
    uint64_t m = 0;
    const char* c = s;
    for (; *c != 'e'; ++c)
        if (*c != '.')
            m = m * 10 + uint64_t(*c - '0');
    return {m, std::atoi(c + 1) - (p - 1)};
}

// v rounded to p digits, as printf would: from its 17 digits, unless those
// end in a 5 and zeros just where it is cut, where they cannot tell.
Digits rounded(double v, const Digits& all, int p)
{
    const uint64_t cut = power_of_ten(17 - p), half = cut / 2;
    uint64_t m = all.m / cut;
    const uint64_t rest = all.m % cut;
    int e = all.e + 17 - p;
    if (p < 17 && rest == half)
        return printf_digits(v, p);
    if (p < 17 && rest > half && ++m == power_of_ten(p)) {
        m /= 10;
        ++e;
    }
    return {m, e};
}

// The p-digit decimal nearest to v that reads back as v, if there is one. The
// nearest p-digit decimal usually does; just above a power of two the values
// that read back as v reach only half as far below it as above it, and the
// nearest may miss them while the next one the other way does not.
template <class F>
bool digits_of(F v, const Digits& all, int p, Digits& out)
{
    Digits d = rounded(double(v), all, p);
    const F back = read_back<F>(d.m, d.e);
    if (!same(back, v)) {
        if (back < v) {
            ++d.m;
        } else if (d.m > power_of_ten(p - 1)) {
            --d.m;
        } else {  // below 10^(p-1) × 10^e the p-digit steps are ten times finer
            d.m = power_of_ten(p) - 1;
            --d.e;
        }
        if (!same(read_back<F>(d.m, d.e), v))
            return false;
    }
    while (d.m % 10 == 0) {
        d.m /= 10;
        ++d.e;
    }
    out = d;
    return true;
}

// Finite and positive. Whether some p-digit decimal reads back as v only
// grows with p: the fewest are found by halving.
template <class F>
char* write_positive(char* at, F v)
{
    constexpr int enough = sizeof(F) == sizeof(float) ? 9 : 17;
    const Digits all = printf_digits(double(v), 17);
    int low = 1, high = enough;
    Digits best{};
    digits_of(v, all, enough, best);
    while (low < high) {
        const int mid = (low + high) / 2;
        Digits d;
        if (digits_of(v, all, mid, d)) {
            best = d;
            high = mid;
        } else {
            low = mid + 1;
        }
    }
    char digits[24];
    int n = 0;
    for (uint64_t m = best.m; m != 0; m /= 10)
        digits[n++] = char('0' + m % 10);
    std::reverse(digits, digits + n);
    const int e = best.e, x = e + n - 1;  // the exponent of the scientific form
    const int sci_length = n + (n > 1) + 2 + (std::abs(x) >= 100 ? 3 : 2);
    const int fixed_length = e >= 0 ? n + e : n + e > 0 ? n + 1 : 2 - e;
    if (fixed_length > sci_length) {
        *at++ = digits[0];
        if (n > 1) {
            *at++ = '.';
            std::memcpy(at, digits + 1, std::size_t(n - 1));
            at += n - 1;
        }
        return at + std::snprintf(at, 8, "e%c%02d", x < 0 ? '-' : '+', std::abs(x));
    }
    if (e >= 0)  // a whole number: all of its digits, as printf writes it
        return at + std::snprintf(at, most_chars, "%.0f", double(v));
    if (n + e > 0) {
        std::memcpy(at, digits, std::size_t(n + e));
        at += n + e;
        *at++ = '.';
        std::memcpy(at, digits + n + e, std::size_t(-e));
        return at - e;
    }
    *at++ = '0';
    *at++ = '.';
    std::memset(at, '0', std::size_t(-e - n));
    at += -e - n;
    std::memcpy(at, digits, std::size_t(n));
    return at + n;
}

template <class F>
char* write(char* at, F v)
{
    if (std::signbit(v)) {
        *at++ = '-';
        v = -v;
    }
    const char* word = std::isnan(v) ? "nan" : std::isinf(v) ? "inf" : v == 0 ? "0" : nullptr;
    if (word) {
        const std::size_t n = std::strlen(word);
        std::memcpy(at, word, n);
        return at + n;
    }
    return write_positive(at, v);
}

}  // namespace

char* shortest_by_printf(char* at, float v) { return write(at, v); }
char* shortest_by_printf(char* at, double v) { return write(at, v); }

#if defined(__cpp_lib_to_chars)
// The standard library's is about ten times as fast (bench/decimal_bench).
char* shortest(char* at, float v) { return std::to_chars(at, at + most_chars, v).ptr; }
char* shortest(char* at, double v) { return std::to_chars(at, at + most_chars, v).ptr; }
#else
char* shortest(char* at, float v) { return write(at, v); }
char* shortest(char* at, double v) { return write(at, v); }
#endif

}  // namespace decimal
