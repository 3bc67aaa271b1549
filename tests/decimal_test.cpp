// Floats as the shortest decimal that reads back as them, as std::to_chars
// writes it, on every toolchain: the browser's, whose standard library writes
// no floats, makes the same text with printf and strtof.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "decimal/shortest.h"

namespace {

template <class F>
std::string text(F v)
{
    char s[decimal::most_chars];
    return std::string(s, decimal::shortest(s, v));
}

template <class F>
std::string by_printf(F v)
{
    char s[decimal::most_chars];
    return std::string(s, decimal::shortest_by_printf(s, v));
}

float float_of(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// The forms to_chars chooses between, where each wins or they tie, and the
// values at the ends of the range.
TEST(Decimal, WritesWhatToCharsWrites)
{
    const struct {
        float v;
        const char* want;
    } floats[] = {
        {0.0f, "0"},
        {-0.0f, "-0"},
        {1.5f, "1.5"},
        {-0.1f, "-0.1"},
        {10000.0f, "10000"},      // as long as 1e+04: fixed
        {100000.0f, "1e+05"},     // shorter in scientific
        {120000.0f, "120000"},
        {1e7f, "1e+07"},
        {12345678.0f, "12345678"},
        {123456790.0f, "123456792"},  // a whole number: all its digits
        {1e10f, "1e+10"},
        {1e16f, "1e+16"},
        {0.001f, "0.001"},
        {0.0001f, "1e-04"},
        {0.00012f, "0.00012"},
        {2.5e-5f, "2.5e-05"},
        {321.39532f, "321.39532"},
        {-0.0018264985f, "-0.0018264985"},
        {std::numeric_limits<float>::max(), "3.4028235e+38"},
        {std::numeric_limits<float>::min(), "1.1754944e-38"},
        {std::numeric_limits<float>::denorm_min(), "1e-45"},
        {float_of(0x00800001), "1.1754945e-38"},
        {std::numeric_limits<float>::infinity(), "inf"},
        {-std::numeric_limits<float>::infinity(), "-inf"},
    };
    for (const auto& row : floats) {
        EXPECT_EQ(text(row.v), row.want);
        EXPECT_EQ(by_printf(row.v), row.want);
    }
    const struct {
        double v;
        const char* want;
    } doubles[] = {
        {0.3, "0.3"},
        {100000.0, "1e+05"},
        {1e21, "1e+21"},
        {1e22, "1e+22"},
        {123456789012345680.0, "123456789012345680"},
        {1152921504606846976.0, "1152921504606846976"},  // 2^60: 1.152921504606847e+18 is longer
        {5e-324, "5e-324"},
        {1e-300, "1e-300"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {-std::numeric_limits<double>::min(), "-2.2250738585072014e-308"},
    };
    for (const auto& row : doubles) {
        EXPECT_EQ(text(row.v), row.want);
        EXPECT_EQ(by_printf(row.v), row.want);
    }
}

#if defined(__cpp_lib_to_chars)
double double_of(uint64_t bits)
{
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// Held against the standard library's, where it has one: every power of two
// and its neighbours (where what reads back reaches half as far below as
// above), the subnormals' edge, whole numbers, and values drawn at random.
TEST(Decimal, PrintfMakesToCharsText)
{
    int differ = 0;
    auto check = [&](auto v) {
        char s[64];
        const std::string want(s, std::to_chars(s, s + sizeof s, v).ptr);
        const std::string got = by_printf(v);
        if (got != want && ++differ <= 10)
            ADD_FAILURE() << std::hexfloat << v << ": " << got << ", to_chars " << want;
    };
    for (uint32_t exponent = 0; exponent < 255; ++exponent)
        for (uint32_t m : {0u, 1u, 2u, 0x7fffffu, 0x7ffffeu})
            for (uint32_t sign : {0u, 1u})
                check(float_of(sign << 31 | exponent << 23 | m));
    for (uint64_t exponent = 0; exponent < 2047; ++exponent)
        for (uint64_t m : {0ull, 1ull, 0xfffffffffffffull})
            check(double_of(exponent << 52 | m));
    for (uint32_t n = 0; n < 300000; n += 37) {
        check(float(n));
        check(float(n) / 1000);
        check(double(n) * 1e15);
    }
    std::mt19937_64 random(13);
    for (int i = 0; i < 50000; ++i) {
        const uint64_t bits = random();
        const float f = float_of(uint32_t(bits));
        const double d = double_of(bits);
        if (std::isfinite(f))
            check(f);
        if (std::isfinite(d))
            check(d);
    }
}
#endif

}  // namespace
