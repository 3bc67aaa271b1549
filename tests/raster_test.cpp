#include <gtest/gtest.h>

#include <random>

#include "pc/draw.h"

namespace {

using raster::Page;

int lit(const Page& p)
{
    int n = 0;
    for (auto c : p)
        n += c != 0;
    return n;
}

// The line rule walked over its whole length, each pixel worked out on its
// own, off-page pixels dropped.
void brute_line(Page& page, int x0, int y0, int x1, int y1, uint8_t c)
{
    const bool x_major = std::abs(x1 - x0) >= std::abs(y1 - y0);
    const int64_t a0 = x_major ? x0 : y0, b0 = x_major ? y0 : x0;
    const int64_t a1 = x_major ? x1 : y1, b1 = x_major ? y1 : x1;
    const int64_t n = std::abs(a1 - a0), m = std::abs(b1 - b0);
    const int sa = a1 >= a0 ? 1 : -1, sb = b1 >= b0 ? 1 : -1;
    for (int64_t t = 0; t <= n; ++t) {
        int64_t k = n == 0 ? 0 : (2 * t * m + n) / (2 * n);
        int64_t a = a0 + sa * t, b = b0 + sb * k;
        pc::draw::plot(page, int(x_major ? a : b), int(x_major ? b : a), c);
    }
}

TEST(Line, MatchesTheWholeWalkForAnyEndpoints)
{
    std::mt19937 rng(12345);
    // Endpoints near the page, far off it, and anywhere in the 16-bit range.
    std::uniform_int_distribution<int> near_x(-100, 740), near_y(-100, 450), far(-32768, 32767);
    auto pick = [&](int kind, bool x) {
        return kind == 0 ? (x ? near_x(rng) : near_y(rng)) : far(rng);
    };
    Page fast{}, slow{};
    for (int i = 0; i < 3000; ++i) {
        int kind0 = i % 3 == 2, kind1 = i % 3 != 0;
        int x0 = pick(kind0, true), y0 = pick(kind0, false);
        int x1 = pick(kind1, true), y1 = pick(kind1, false);
        fast.fill(0);
        slow.fill(0);
        pc::draw::line(fast, x0, y0, x1, y1, 15);
        brute_line(slow, x0, y0, x1, y1, 15);
        ASSERT_EQ(fast, slow) << "line (" << x0 << ", " << y0 << ") to (" << x1 << ", " << y1 << ")";
    }
}

TEST(Line, ShapesAtTheEdges)
{
    const struct {
        int x0, y0, x1, y1, pixels;
    } table[] = {
        {5, 5, 5, 5, 1},            // a point
        {0, 0, 639, 0, 640},        // the top row, both ends included
        {639, 349, 0, 349, 640},    // the bottom row, backwards
        {-5000, 10, 5000, 10, 640}, // clipped at both sides
        {0, 0, 639, 349, 640},      // the diagonal: one pixel per column
        {10, -1, 10, -100, 0},      // wholly above the page
        {-32768, -32768, 32767, 32767, 350},
    };
    for (const auto& r : table) {
        Page p{};
        pc::draw::line(p, r.x0, r.y0, r.x1, r.y1, 15);
        EXPECT_EQ(lit(p), r.pixels) << r.x0 << "," << r.y0 << " to " << r.x1 << "," << r.y1;
    }
}

TEST(Ellipse, TheFirstSceneCircleLooksRoundOnA43Screen)
{
    Page p{};
    pc::draw::ellipse(p, 100, 100, 50, 36, 15);
    int left = 640, right = -1, top = 350, bottom = -1;
    for (int y = 0; y < raster::height; ++y)
        for (int x = 0; x < raster::width; ++x)
            if (p[std::size_t(y * raster::width + x)]) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    EXPECT_EQ(left, 50);
    EXPECT_EQ(right, 150);
    EXPECT_EQ(top, 64);
    EXPECT_EQ(bottom, 136);
    // An outline: the centre is dark, and each row has at most a few pixels per side.
    EXPECT_EQ(p[100 * raster::width + 100], 0);
    // Closed: every column from left to right has a pixel in the top half and the bottom half.
    for (int x = 50; x <= 150; ++x) {
        bool up = false, down = false;
        for (int y = 64; y <= 136; ++y)
            if (p[std::size_t(y * raster::width + x)])
                (y <= 100 ? up : down) = true;
        EXPECT_TRUE(up && down) << "column " << x;
    }
}

TEST(Ellipse, IsClippedAtThePageEdge)
{
    Page p{};
    pc::draw::ellipse(p, 0, 0, 50, 36, 15);
    EXPECT_GT(lit(p), 0);
    EXPECT_EQ(p[0 * raster::width + 50], 15);
    EXPECT_EQ(p[36 * raster::width + 0], 15);
}

TEST(Fill, IncludesItsEdgesAndClips)
{
    const struct {
        int l, t, r, b, pixels;
    } table[] = {
        {0, 0, 639, 349, 640 * 350},
        {10, 10, 10, 10, 1},
        {10, 20, 19, 29, 100},
        {19, 29, 10, 20, 100},  // corners in any order
        {-10, -10, 9, 9, 100},
        {-32768, -32768, 32767, 32767, 640 * 350},
        {640, 0, 700, 10, 0},
    };
    for (const auto& r : table) {
        Page p{};
        pc::draw::fill(p, r.l, r.t, r.r, r.b, 15);
        EXPECT_EQ(lit(p), r.pixels) << r.l << "," << r.t << "," << r.r << "," << r.b;
    }
}

}  // namespace
