// The window's own scaling against its definition, worked out in double
// precision for every pixel; and a picture drawn again only where it
// changed against the same picture drawn whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "targets/window_paint.h"

namespace {

using window_paint::Format;
using window_paint::Place;
using window_paint::Rect;

enum class Scale { sharp, nearest, integer };

// The VGA's sixteen colours.
const std::array<uint32_t, 16> vga = {0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
                                      0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff};

struct Picture {
    int width, height;
    std::vector<uint8_t> pixels;
    uint8_t at(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

// Lines and dots as the scenes draw them: mostly black, and runs of a colour.
Picture scribble(int width, int height, unsigned seed)
{
    Picture p{width, height, std::vector<uint8_t>(std::size_t(width) * std::size_t(height), 0)};
    std::mt19937 random(seed);
    for (auto& px : p.pixels)
        if (random() % 5 == 0)
            px = uint8_t(random() % 16);
    return p;
}

// The window's picture in 0xRRGGBB, `w` × `h`, place and all.
struct Shown {
    int w, h;
    std::vector<uint32_t> pixels;
};

// How the window lays out and draws `p` into a window `w` × `h` whose
// place for it is `w` × `h` itself (the bars are the window's, not this).
struct Drawing {
    std::vector<window_paint::Tap> columns, rows;
    int w, h;
};

Drawing lay_out(const Picture& p, int w, int h, Scale scale)
{
    const int kx = std::max(w / p.width, 1), ky = std::max(h / p.height, 1);
    if (scale == Scale::integer) {
        w = kx * p.width;
        h = ky * p.height;
    }
    const bool smooth = scale == Scale::sharp;
    return {window_paint::taps(p.width, w, kx, smooth), window_paint::taps(p.height, h, ky, smooth), w, h};
}

void paint(const Picture& p, const Drawing& d, Shown& into, int x0, int x1, int y0, int y1, const Format& format)
{
    std::vector<uint32_t> across;
    const Place place{reinterpret_cast<uint8_t*>(into.pixels.data()), std::ptrdiff_t(into.w) * 4, 0, 0, format};
    window_paint::paint(p.pixels.data(), p.width, vga, d.columns, d.rows, x0, x1, y0, y1, place, across);
}

Shown painted(const Picture& p, const Drawing& d, const Format& format = {})
{
    Shown s{d.w, d.h, std::vector<uint32_t>(std::size_t(d.w) * std::size_t(d.h), 0xdeadbeef)};
    paint(p, d, s, 0, d.w, 0, d.h, format);
    return s;
}

// By definition: sharp, the whole multiple (`k` times each pixel, the most
// that fit) sampled linearly at each window pixel's centre; nearest, the
// pixel under the centre; integer, the multiple itself.
int expected(const Picture& p, int w, int h, Scale scale, int x, int y, int channel)
{
    auto colour = [&](int sx, int sy) { return int(vga[p.at(sx, sy)] >> (16 - 8 * channel) & 255); };
    const int kx = std::max(w / p.width, 1), ky = std::max(h / p.height, 1);
    if (scale == Scale::integer)
        return colour(x / kx, y / ky);
    if (scale == Scale::nearest)
        return colour(int((x + 0.5) * p.width / w), int((y + 0.5) * p.height / h));
    const int mw = kx * p.width, mh = ky * p.height;
    auto multiple = [&](int mx, int my) { return double(colour(std::clamp(mx, 0, mw - 1) / kx, std::clamp(my, 0, mh - 1) / ky)); };
    const double u = (x + 0.5) * mw / w - 0.5, v = (y + 0.5) * mh / h - 0.5;
    const int x0 = int(std::floor(u)), y0 = int(std::floor(v));
    const double tx = u - x0, ty = v - y0;
    const double top = multiple(x0, y0) * (1 - tx) + multiple(x0 + 1, y0) * tx;
    const double bottom = multiple(x0, y0 + 1) * (1 - tx) + multiple(x0 + 1, y0 + 1) * tx;
    return int(std::lround(top * (1 - ty) + bottom * ty));
}

struct Case {
    const char* what;
    int width, height;  // the picture
    int w, h;           // its place in the window
    Scale scale;
};

const Case cases[] = {
    {"graphics page in the first window, sharp", 640, 350, 1280, 960, Scale::sharp},
    {"text screen in the first window, sharp", 720, 400, 1280, 960, Scale::sharp},
    {"explore mode, 8:3, sharp", 1280, 480, 1280, 480, Scale::sharp},
    {"graphics page fullscreen at 1080 rows, sharp", 640, 350, 1440, 1080, Scale::sharp},
    {"text screen at 4K, sharp", 720, 400, 2880, 2160, Scale::sharp},
    {"odd sizes, sharp", 640, 350, 1001, 751, Scale::sharp},
    {"a window smaller than the page, sharp", 640, 350, 320, 240, Scale::sharp},
    {"graphics page in the first window, nearest", 640, 350, 1280, 960, Scale::nearest},
    {"a window smaller than the text, nearest", 720, 400, 480, 360, Scale::nearest},
    {"graphics page in the first window, integer", 640, 350, 1280, 960, Scale::integer},
    {"text screen in the first window, integer", 720, 400, 1280, 960, Scale::integer},
};

TEST(WindowPaint, EachScaleDrawsEveryPixelAsItsDefinitionSays)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Picture p = scribble(c.width, c.height, 7);
        const Drawing d = lay_out(p, c.w, c.h, c.scale);
        // Red and blue swapped, alpha opaque: the bytes as a display may want them.
        const Format bgra{0, 8, 16, 0xff000000u};
        const Shown s = painted(p, d, bgra);
        long wrong = 0;
        int worst = 0;
        for (int y = 0; y < d.h; ++y)
            for (int x = 0; x < d.w; ++x) {
                const uint32_t got = s.pixels[std::size_t(y) * std::size_t(d.w) + std::size_t(x)];
                const int rgb[3] = {int(got & 255), int(got >> 8 & 255), int(got >> 16 & 255)};
                bool off = (got >> 24) != 255;
                for (int ch = 0; ch < 3; ++ch) {
                    const int e = std::abs(rgb[ch] - expected(p, d.w, d.h, c.scale, x, y, ch));
                    worst = std::max(worst, e);
                    off = off || e > 2;
                }
                wrong += off;
            }
        // The weights are kept to 1/256, and each of the two mixes (across,
        // then down) rounds to a level: two levels' difference at most.
        EXPECT_EQ(wrong, 0) << "the worst by " << worst << " levels";
    }
}

TEST(WindowPaint, APictureDrawnAgainWhereItChangedIsThePictureDrawnWhole)
{
    struct Change {
        const char* what;
        std::vector<std::pair<int, int>> pixels;  // as fractions of 1000 of the width and height
    };
    const Change changes[] = {
        {"the text cursor's underline", {{0, 100}, {10, 100}}},
        {"the top left pixel", {{0, 0}}},
        {"the bottom right pixel", {{999, 999}}},
        {"two far apart", {{100, 900}, {900, 100}}},
        {"a row from edge to edge", {{0, 500}, {999, 500}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const Change& change : changes) {
            SCOPED_TRACE(change.what);
            const Picture before = scribble(c.width, c.height, 11);
            Picture now = before;
            for (auto [fx, fy] : change.pixels) {
                uint8_t& px = now.pixels[std::size_t(fy * c.height / 1000) * std::size_t(c.width) +
                                         std::size_t(fx * c.width / 1000)];
                px = uint8_t((px + 9) % 16);
            }
            Rect part;
            ASSERT_TRUE(window_paint::changed_part(before.pixels.data(), now.pixels.data(), c.width, c.height, part));
            const Drawing d = lay_out(before, c.w, c.h, c.scale);
            Shown s = painted(before, d);
            const auto [x0, x1] = window_paint::reach(d.columns, part.x, part.x + part.w);
            const auto [y0, y1] = window_paint::reach(d.rows, part.y, part.y + part.h);
            paint(now, d, s, x0, x1, y0, y1, {});
            const Shown whole = painted(now, d);
            long stale = 0;
            for (std::size_t i = 0; i < s.pixels.size(); ++i)
                stale += s.pixels[i] != whole.pixels[i];
            EXPECT_EQ(stale, 0) << "drawn again: columns " << x0 << " to " << x1 << ", rows " << y0 << " to " << y1;
            // The part redrawn is the change's neighbourhood, not the window.
            if (change.pixels.size() == 1) {
                EXPECT_LT(long(x1 - x0) * (y1 - y0), long(d.w) * d.h / 100);
            }
        }
    }
}

TEST(WindowPaint, ThePartThatChangedIsTheSmallestRectangleAroundEveryChange)
{
    const int w = 9, h = 7;
    const std::vector<uint8_t> before(w * h, 0);
    struct Row {
        std::vector<std::pair<int, int>> changed;
        Rect want;
    };
    const Row rows[] = {
        {{{4, 3}}, {4, 3, 1, 1}},
        {{{0, 0}, {8, 6}}, {0, 0, 9, 7}},
        {{{8, 0}, {0, 6}}, {0, 0, 9, 7}},
        {{{2, 5}, {6, 1}, {3, 3}}, {2, 1, 5, 5}},
        {{{1, 2}, {7, 2}}, {1, 2, 7, 1}},
    };
    for (const Row& row : rows) {
        std::vector<uint8_t> now = before;
        for (auto [x, y] : row.changed)
            now[std::size_t(y * w + x)] = 15;
        Rect got;
        ASSERT_TRUE(window_paint::changed_part(before.data(), now.data(), w, h, got));
        EXPECT_EQ(std::vector<int>({got.x, got.y, got.w, got.h}),
                  std::vector<int>({row.want.x, row.want.y, row.want.w, row.want.h}));
    }
    Rect untouched;
    EXPECT_FALSE(window_paint::changed_part(before.data(), before.data(), w, h, untouched));
}

}  // namespace
