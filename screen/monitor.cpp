#include "screen/monitor.h"

#include <algorithm>
#include <numeric>

namespace monitor {

namespace {

// One axis: output pixel i covers [i·a, (i+1)·a) in units where source pixel
// j covers [j·b, (j+1)·b), a and b being the two sizes over their common
// divisor; every overlap is a whole number of units, and they add up to a.
struct Axis {
    struct Tap {
        int source, weight;
    };
    std::vector<std::vector<Tap>> taps;  // per output pixel
    int total = 1;

    Axis(int from, int to) : taps(std::size_t(to))
    {
        const int g = std::gcd(from, to);
        const int a = from / g, b = to / g;
        total = a;
        for (int i = 0; i < to; ++i)
            for (int j = i * a / b; j < from && j * b < (i + 1) * a; ++j)
                taps[std::size_t(i)].push_back({j, std::min((i + 1) * a, (j + 1) * b) - std::max(i * a, j * b)});
    }
};

}  // namespace

Image at_four_three(const Picture& picture, int to_width, int to_height)
{
    const Axis columns(picture.width, to_width), rows(picture.height, to_height);
    const int total = columns.total * rows.total;
    Image out{to_width, to_height, std::vector<raster::Rgb>(std::size_t(to_width) * std::size_t(to_height))};
    auto* pixel = out.pixels.data();
    for (const auto& row : rows.taps)
        for (const auto& column : columns.taps) {
            int r = 0, g = 0, b = 0;
            for (const auto& y : row)
                for (const auto& x : column) {
                    const raster::Rgb& c = (*picture.palette)[picture.at(x.source, y.source) & 15];
                    const int w = x.weight * y.weight;
                    r += c.r * w;
                    g += c.g * w;
                    b += c.b * w;
                }
            *pixel++ = {uint8_t((r + total / 2) / total), uint8_t((g + total / 2) / total),
                        uint8_t((b + total / 2) / total)};
        }
    return out;
}

}  // namespace monitor
