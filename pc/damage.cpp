#include "pc/damage.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "pc/raster.h"

namespace {

// Smallest integer >= a / b, for b > 0.
int64_t ceil_div(int64_t a, int64_t b) { return a >= 0 ? (a + b - 1) / b : -((-a) / b); }
int64_t floor_div(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

void Damage::mark(int y, int left, int right)
{
    left = std::max(left, 0);
    right = std::min(right, raster::width - 1);
    if (left > right)
        return;
    ink_[std::size_t(y)].add(left, right);
    touched_[std::size_t(y)].add(left, right);
}

// The columns the line lights in each row, as the line walk lights them:
// step t along the major axis moves the minor coordinate by
// floor((2·t·m + n) / (2·n)). Row by row, the quotients move on by whole
// steps and a remainder, as in the walk itself.
void Damage::line(int x0, int y0, int x1, int y1)
{
    const int64_t dx = std::abs(int64_t(x1) - x0), dy = std::abs(int64_t(y1) - y0);
    const int64_t sx = x1 >= x0 ? 1 : -1, sy = y1 >= y0 ? 1 : -1;
    // The rows of the line that lie on the page, as offsets k from y0.
    const int64_t k_first = std::max<int64_t>(0, sy > 0 ? -int64_t(y0) : int64_t(y0) - (raster::height - 1));
    const int64_t k_last = std::min<int64_t>(dy, sy > 0 ? raster::height - 1 - int64_t(y0) : int64_t(y0));
    if (k_first > k_last)
        return;
    auto mark_steps = [&](int64_t k, int64_t t0, int64_t t1) {
        if (t0 > t1)
            return;
        const int64_t a = x0 + sx * t0, b = x0 + sx * t1;
        const int64_t l = std::max<int64_t>(std::min(a, b), -1), r = std::min<int64_t>(std::max(a, b), raster::width);
        mark(int(y0 + sy * k), int(l), int(r));
    };
    if (dy == 0) {
        mark_steps(0, 0, dx);
        return;
    }
    const int64_t den = 2 * dy, whole = 2 * dx / den, part = 2 * dx % den;
    if (dx >= dy) {
        // Row k holds the steps from ceil((2k − 1)·dx / 2dy) to one before
        // ceil((2k + 1)·dx / 2dy): `end` is the latter, end·den − rem the numerator.
        const int64_t num = (2 * k_first - 1) * dx;
        int64_t end = ceil_div(num, den), rem = end * den - num;
        for (int64_t k = k_first; k <= k_last; ++k) {
            const int64_t start = end;
            end += whole;
            if (part > rem) {
                ++end;
                rem += den - part;
            } else {
                rem -= part;
            }
            mark_steps(k, std::max<int64_t>(start, 0), std::min<int64_t>(end - 1, dx));
        }
    } else {
        // One step a row: x moves by floor((2k·dx + dy) / 2dy).
        const int64_t num = 2 * k_first * dx + dy;
        int64_t t = floor_div(num, den), rem = num - t * den;
        for (int64_t k = k_first; k <= k_last; ++k) {
            mark_steps(k, t, t);
            t += whole;
            rem += part;
            if (rem >= den) {
                rem -= den;
                ++t;
            }
        }
    }
}

void Damage::rect(int left, int top, int right, int bottom)
{
    if (top > bottom)
        std::swap(top, bottom);
    for (int y = std::max(top, 0); y <= std::min(bottom, raster::height - 1); ++y)
        mark(y, std::min(left, right), std::max(left, right));
}

void Damage::fill(int left, int top, int right, int bottom, uint8_t colour)
{
    if (colour != 0 || std::min(left, right) > 0 || std::max(left, right) < raster::width - 1) {
        rect(left, top, right, bottom);
        return;
    }
    // Whole rows of black: what changes is what was not black.
    if (top > bottom)
        std::swap(top, bottom);
    for (int y = std::max(top, 0); y <= std::min(bottom, raster::height - 1); ++y) {
        touched_[std::size_t(y)].add(ink_[std::size_t(y)]);
        ink_[std::size_t(y)] = {};
    }
}

void Damage::anything()
{
    for (int y = 0; y < raster::height; ++y)
        mark(y, 0, raster::width - 1);
}

void Damage::cleared() { fill(0, 0, raster::width - 1, raster::height - 1, 0); }
