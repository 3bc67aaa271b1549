#include "pc/draw.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace pc::draw {

using raster::height;
using raster::width;

namespace {

// Smallest integer >= a / b, and largest <= a / b, for b > 0.
int64_t ceil_div(int64_t a, int64_t b) { return a >= 0 ? (a + b - 1) / b : -((-a) / b); }
int64_t floor_div(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

void line(raster::Page& page, int x0, int y0, int x1, int y1, uint8_t colour)
{
    // Walk along the major axis: step t = 0 .. n moves the major coordinate
    // by t and the minor one by floor((2·t·minor_len + n) / (2·n)).
    const bool x_major = std::abs(x1 - x0) >= std::abs(y1 - y0);
    const int64_t a0 = x_major ? x0 : y0, b0 = x_major ? y0 : x0;
    const int64_t a1 = x_major ? x1 : y1, b1 = x_major ? y1 : x1;
    const int64_t n = std::abs(a1 - a0), m = std::abs(b1 - b0);
    const int64_t sa = a1 >= a0 ? 1 : -1, sb = b1 >= b0 ? 1 : -1;
    const int64_t a_size = x_major ? width : height, b_size = x_major ? height : width;

    // Steps that keep the major coordinate on the page.
    auto steps_into = [](int64_t start, int64_t dir, int64_t size, int64_t& lo, int64_t& hi) {
        if (dir > 0) {
            lo = -start;
            hi = size - 1 - start;
        } else {
            lo = start - (size - 1);
            hi = start;
        }
    };
    int64_t t_lo, t_hi;
    steps_into(a0, sa, a_size, t_lo, t_hi);
    t_lo = std::max<int64_t>(t_lo, 0);
    t_hi = std::min<int64_t>(t_hi, n);

    // Steps that keep the minor coordinate on the page: its offset k(t) from
    // b0 never decreases, so it is one interval of t as well.
    int64_t k_lo, k_hi;
    steps_into(b0, sb, b_size, k_lo, k_hi);
    if (m == 0) {
        if (k_lo > 0 || k_hi < 0)
            return;
    } else {
        // k(t) >= k_lo  <=>  2·m·t >= 2·n·k_lo - n
        t_lo = std::max(t_lo, ceil_div(2 * n * k_lo - n, 2 * m));
        // k(t) <= k_hi  <=>  2·m·t < 2·n·(k_hi + 1) - n
        t_hi = std::min(t_hi, ceil_div(2 * n * (k_hi + 1) - n, 2 * m) - 1);
    }
    if (t_lo > t_hi)
        return;

    const int64_t two_n = 2 * n, two_m = 2 * m;
    int64_t num = two_m * t_lo + n;  // n == 0 only for a single point, t_lo == 0
    int64_t k = n == 0 ? 0 : floor_div(num, two_n);
    int64_t rem = n == 0 ? 0 : num - k * two_n;
    int64_t a = a0 + sa * t_lo, b = b0 + sb * k;
    const std::ptrdiff_t step_a = x_major ? sa : sa * width;
    const std::ptrdiff_t step_b = x_major ? sb * width : sb;
    uint8_t* p = page.data() + (x_major ? b * width + a : a * width + b);
    for (int64_t t = t_lo;; ++t) {
        *p = colour;
        if (t == t_hi)
            break;
        p += step_a;
        rem += two_m;
        if (rem >= two_n) {
            rem -= two_n;
            p += step_b;
        }
    }
}

void ellipse(raster::Page& page, int xc, int yc, int rx, int ry, uint8_t colour)
{
    auto plot4 = [&](int64_t x, int64_t y) {
        plot(page, int(xc + x), int(yc + y), colour);
        plot(page, int(xc - x), int(yc + y), colour);
        plot(page, int(xc + x), int(yc - y), colour);
        plot(page, int(xc - x), int(yc - y), colour);
    };
    if (rx <= 0 || ry <= 0) {
        // Degenerate: a line (or a point) along the axis that is left.
        line(page, xc - std::max(rx, 0), yc - std::max(ry, 0), xc + std::max(rx, 0),
             yc + std::max(ry, 0), colour);
        return;
    }
    // Midpoint ellipse, in integers scaled by 4 to keep the half steps exact.
    const int64_t a2 = int64_t(rx) * rx, b2 = int64_t(ry) * ry;
    int64_t x = 0, y = ry;
    // Region 1: slope shallower than -1, step x.
    int64_t d1 = 4 * b2 - 4 * a2 * ry + a2;
    while (b2 * x <= a2 * y) {
        plot4(x, y);
        if (d1 >= 0) {
            d1 += 8 * b2 * x + 12 * b2 - 8 * a2 * y + 8 * a2;
            --y;
        } else {
            d1 += 8 * b2 * x + 12 * b2;
        }
        ++x;
    }
    // Region 2: steeper, step y.
    int64_t d2 = b2 * (2 * x + 1) * (2 * x + 1) + 4 * a2 * (y - 1) * (y - 1) - 4 * a2 * b2;
    while (y >= 0) {
        plot4(x, y);
        if (d2 <= 0) {
            d2 += 8 * b2 * x + 8 * b2 - 8 * a2 * y + 12 * a2;
            ++x;
        } else {
            d2 += -8 * a2 * y + 12 * a2;
        }
        --y;
    }
}

void fill(raster::Page& page, int left, int top, int right, int bottom, uint8_t colour)
{
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, width - 1);
    bottom = std::min(bottom, height - 1);
    if (left > right || top > bottom)
        return;
    const std::size_t span = std::size_t(right - left + 1);
    if (span == std::size_t(width)) {
        std::memset(page.data() + std::size_t(top) * width, colour, span * std::size_t(bottom - top + 1));
        return;
    }
    for (int y = top; y <= bottom; ++y)
        std::memset(page.data() + std::size_t(y) * width + std::size_t(left), colour, span);
}

}  // namespace pc::draw
