// The window's pixels made from the picture's: the scaling of each of the
// window's ways (sharp, nearest, integer), for the whole picture or for the
// part of it that changed, into 32-bit pixels of any byte order.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace window_paint {

// One pixel of the window along an axis, from the picture: a mix of two of
// its pixels, `second` weighing `weight` / 256.
struct Tap {
    int first = 0, second = 0, weight = 0;
};

// Where each of `out` pixels along an axis takes its colour from the
// picture's `in`. Smooth: from the picture `k` times over, every pixel a
// block, sampled linearly at the window pixel's centre, as a display's
// linear filter samples; otherwise the picture's pixel under that centre.
std::vector<Tap> taps(int in, int out, int k, bool smooth);

// The window pixels [first, last) along an axis that show any of the
// picture's pixels [from, to).
std::pair<int, int> reach(const std::vector<Tap>& taps, int from, int to);

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};

// The smallest rectangle of `now` that differs from `before` (both `w` ×
// `h`); false when nothing does.
bool changed_part(const uint8_t* before, const uint8_t* now, int w, int h, Rect& part);

// 32-bit pixels with a byte for each colour: where each byte goes, and the
// bits always set (an opaque alpha).
struct Format {
    int red_shift = 16, green_shift = 8, blue_shift = 0;
    uint32_t opaque = 0;
};

// Where the picture is drawn: the window's pixels (`pitch` bytes from a row
// to the next), and the place's corner in them.
struct Place {
    uint8_t* pixels = nullptr;
    std::ptrdiff_t pitch = 0;
    int left = 0, top = 0;
    Format format;
};

// The picture (`width` pixels a row, each a colour of `rgb`, 0xRRGGBB)
// drawn through `columns` and `rows` for the pixels [x0, x1) × [y0, y1) of
// its place in the window. `across` is room kept between calls.
void paint(const uint8_t* pixels, int width, const std::array<uint32_t, 16>& rgb, const std::vector<Tap>& columns,
           const std::vector<Tap>& rows, int x0, int x1, int y0, int y1, const Place& place,
           std::vector<uint32_t>& across);

}  // namespace window_paint
