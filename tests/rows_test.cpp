// The film's work on rows, thirty-two pixels at a time, against the same
// worked out one pixel at a time: every length around the steps of 8, 32
// and 64, changes at the ends and in the middle.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "outputs/rows.h"

namespace {

struct Rows {
    std::vector<uint8_t> a, b;  // with eight bytes to spare, as the film's rows have
};

std::vector<Rows> cases()
{
    std::vector<Rows> all;
    std::mt19937 rng(3);
    for (int n = 0; n <= 200; ++n)
        for (int kind = 0; kind < 6; ++kind) {
            Rows r{std::vector<uint8_t>(std::size_t(n) + 8, 0), {}};
            for (auto& v : r.a)
                v = kind == 5 ? uint8_t(rng() % 3) : 0;  // runs and changes of colour
            r.b = r.a;
            auto change = [&](int x) {
                if (x >= 0 && x < n)
                    r.b[std::size_t(x)] ^= 1;
            };
            switch (kind) {
            case 0: break;  // the same
            case 1: change(0); break;
            case 2: change(n - 1); break;
            case 3: change(int(rng() % 200)); change(int(rng() % 200)); break;
            default: change(n / 3); change(n - 2); break;
            }
            // What lies past the row differs: it must not count.
            r.b[std::size_t(n)] ^= 0x55;
            all.push_back(r);
        }
    return all;
}

TEST(Rows, DifferencesEdgesAndSeeThroughAreThoseOfEachPixel)
{
    for (const Rows& r : cases()) {
        const int n = int(r.a.size()) - 8;
        SCOPED_TRACE(n);
        const uint8_t *a = r.a.data(), *b = r.b.data();
        Span want;
        long edges = 0;
        for (int x = 0; x < n; ++x) {
            if (a[x] != b[x])
                want.add(x, x);
            if (x + 1 < n)
                edges += a[x] != a[x + 1];
        }
        const Span got = rows::difference(a, b, n);
        EXPECT_EQ(got.left, want.left);
        EXPECT_EQ(got.right, want.right);
        EXPECT_EQ(rows::edges(a, 0, n - 1), n > 0 ? edges : 0);

        std::vector<uint8_t> through(std::size_t(n) + 8, 0xee);
        rows::see_through(b, a, n, 9, through.data());
        for (int x = 0; x < n; ++x)
            ASSERT_EQ(through[std::size_t(x)], a[x] != b[x] ? b[x] : 9) << x;
        EXPECT_EQ(through[std::size_t(n)], 0xee) << "written past the row";
    }
}

}  // namespace
