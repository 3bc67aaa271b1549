#include "targets/window_paint.h"

#include <algorithm>
#include <cstring>

namespace window_paint {

std::vector<Tap> taps(int in, int out, int k, bool smooth)
{
    std::vector<Tap> t(std::size_t(std::max(out, 0)));
    const int64_t m = int64_t(in) * k, d = 2 * int64_t(out);
    for (int x = 0; x < out; ++x) {
        Tap& tap = t[std::size_t(x)];
        if (!smooth) {
            tap.first = tap.second = int((2 * int64_t(x) + 1) * in / d);
            continue;
        }
        // The centre, in the multiple's pixels, less half of one: whole + rest / d.
        const int64_t n = (2 * int64_t(x) + 1) * m - out;
        const int64_t whole = n >= 0 ? n / d : -((-n + d - 1) / d);
        const int64_t rest = n - whole * d;
        tap.first = int(std::clamp<int64_t>(whole, 0, m - 1) / k);
        tap.second = int(std::clamp<int64_t>(whole + 1, 0, m - 1) / k);
        tap.weight = tap.first == tap.second ? 0 : int((rest * 256 + d / 2) / d);
    }
    return t;
}

// The taps go one way, as the picture does.
std::pair<int, int> reach(const std::vector<Tap>& taps, int from, int to)
{
    int first = 0, last = int(taps.size());
    while (first < last && taps[std::size_t(first)].second < from)
        ++first;
    while (last > first && taps[std::size_t(last) - 1].first >= to)
        --last;
    return {first, last};
}

bool changed_part(const uint8_t* before, const uint8_t* now, int w, int h, Rect& part)
{
    const std::size_t row = std::size_t(w);
    auto at = [row](const uint8_t* p, int y) { return p + std::size_t(y) * row; };
    auto differs = [&](int y) { return std::memcmp(at(before, y), at(now, y), row) != 0; };
    int top = 0, bottom = h;
    while (top < h && !differs(top))
        ++top;
    if (top == h)
        return false;
    while (!differs(bottom - 1))
        --bottom;
    int left = w, right = 0;
    for (int y = top; y < bottom; ++y) {
        const uint8_t *b = at(before, y), *n = at(now, y);
        int x = 0;
        while (x < left && b[x] == n[x])
            ++x;
        left = x;
        int e = w;
        while (e > right && b[e - 1] == n[e - 1])
            --e;
        right = e;
    }
    part = {left, top, right - left, bottom - top};
    return true;
}

// `a` and `b`, four bytes of a pixel each, mixed byte by byte, `b`
// weighing `w` / 256: two bytes at a time, each in sixteen bits of its own.
uint32_t mix(uint32_t a, uint32_t b, uint32_t w)
{
    const uint32_t u = 256 - w;
    const uint32_t even = ((a & 0x00ff00ffu) * u + (b & 0x00ff00ffu) * w + 0x00800080u) >> 8 & 0x00ff00ffu;
    const uint32_t odd = ((a >> 8 & 0x00ff00ffu) * u + (b >> 8 & 0x00ff00ffu) * w + 0x00800080u) & 0xff00ff00u;
    return even | odd;
}

void paint(const uint8_t* pixels, int width, const std::array<uint32_t, 16>& rgb, const std::vector<Tap>& columns,
           const std::vector<Tap>& rows, int x0, int x1, int y0, int y1, const Place& place,
           std::vector<uint32_t>& across)
{
    if (x0 >= x1 || y0 >= y1)
        return;
    // The colours as the window's pixels hold them: mixed byte by byte,
    // whatever the bytes' order.
    const Format& f = place.format;
    std::array<uint32_t, 16> colour{};
    for (std::size_t i = 0; i < colour.size(); ++i)
        colour[i] = f.opaque | (rgb[i] >> 16 & 255) << f.red_shift | (rgb[i] >> 8 & 255) << f.green_shift |
                    (rgb[i] & 255) << f.blue_shift;
    // A row of the picture across the window, kept for the next window
    // row, which mostly shows the same one or two.
    const std::size_t n = std::size_t(x1 - x0);
    across.resize(2 * n);
    uint32_t* held[2] = {across.data(), across.data() + n};
    int held_row[2] = {-1, -1};
    // A whole multiple across (a graphics page in most windows) mixes nothing.
    const bool unmixed = std::all_of(columns.begin() + x0, columns.begin() + x1, [](const Tap& t) { return t.weight == 0; });
    auto fetch = [&](int row, int spare) {
        for (int k = 0; k < 2; ++k)
            if (held_row[k] == row)
                return k;
        const uint8_t* in = pixels + std::size_t(row) * std::size_t(width);
        uint32_t* mixed = held[spare];
        const Tap* t = columns.data() + x0;
        if (unmixed)
            for (std::size_t i = 0; i < n; ++i)
                mixed[i] = colour[in[t[i].first] & 15];
        else
            for (std::size_t i = 0; i < n; ++i)
                mixed[i] = mix(colour[in[t[i].first] & 15], colour[in[t[i].second] & 15], uint32_t(t[i].weight));
        held_row[spare] = row;
        return spare;
    };
    for (int y = y0; y < y1; ++y) {
        const Tap& t = rows[std::size_t(y)];
        const int a = fetch(t.first, held_row[1] == t.second ? 0 : 1);
        const uint8_t* top = reinterpret_cast<const uint8_t*>(held[a]);
        uint8_t* o = place.pixels + std::ptrdiff_t(place.top + y) * place.pitch + std::ptrdiff_t(place.left + x0) * 4;
        if (t.weight == 0) {
            std::memcpy(o, top, 4 * n);
            continue;
        }
        const uint8_t* bottom = reinterpret_cast<const uint8_t*>(held[fetch(t.second, 1 - a)]);
        const uint16_t w = uint16_t(t.weight), u = uint16_t(256 - t.weight);
        for (std::size_t i = 0; i < 4 * n; ++i)
            o[i] = uint8_t(uint16_t(top[i] * u + bottom[i] * w + 128) >> 8);
    }
}

}  // namespace window_paint
