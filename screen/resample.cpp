#include "screen/resample.h"

#include <algorithm>
#include <numeric>

namespace aspect {

namespace {

uint32_t rgb_key(raster::Rgb c) { return (uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b) + 1; }

int distance(raster::Rgb a, raster::Rgb b)
{
    const int r = a.r - b.r, g = a.g - b.g, bl = a.b - b.b;
    return r * r + g * g + bl * bl;
}

constexpr std::size_t hash_slots = 1024;  // a power of two, well above 256 colours

}  // namespace

// Output pixel i covers [i·a, (i+1)·a) in units where source pixel j covers
// [j·b, (j+1)·b): a and b are the two sizes over their common divisor, so
// every overlap is a whole number of units and the weights add up to a.
Axis::Axis(int from_, int to_) : from(from_), to(to_)
{
    const int g = std::gcd(from, to);
    const int a = from / g, b = to / g;
    total = a;
    taps = 1;
    for (int i = 0; i < to; ++i)
        taps = std::max(taps, ((i + 1) * a - 1) / b - (i * a) / b + 1);
    first.resize(std::size_t(to));
    used.resize(std::size_t(to));
    weights.assign(std::size_t(to * taps), 0);
    for (int i = 0; i < to; ++i) {
        const int start = i * a, end = (i + 1) * a;
        first[std::size_t(i)] = start / b;
        for (int t = 0; t < taps; ++t) {
            const int j = start / b + t;
            const int overlap = std::min(end, (j + 1) * b) - std::max(start, j * b);
            weights[std::size_t(i * taps + t)] = std::max(overlap, 0);
            if (overlap > 0)
                used[std::size_t(i)] = t + 1;
        }
    }
    out_first.resize(std::size_t(from));
    out_last.resize(std::size_t(from));
    for (int j = 0; j < from; ++j) {
        out_first[std::size_t(j)] = j * b / a;
        out_last[std::size_t(j)] = ((j + 1) * b - 1) / a;
    }
}

Scaler::Scaler(int from_width, int from_height, int to_width, int to_height)
    : x_(from_width, to_width), y_(from_height, to_height), keys_(hash_slots, 0), numbers_(hash_slots, 0)
{
    colours_.reserve(256);
    forget_blends();
}

void Scaler::resize_source(int from_width, int from_height)
{
    x_ = Axis(from_width, x_.to);
    y_ = Axis(from_height, y_.to);
    forget_blends();
}

void Scaler::forget_blends()
{
    base_.fill(-1);
    pairs_.clear();
}

void Scaler::palette(const raster::Palette& palette)
{
    if (have_palette_ && palette == palette_)
        return;
    palette_ = palette;
    have_palette_ = true;
    forget_blends();
}

uint8_t Scaler::number(raster::Rgb colour)
{
    const uint32_t key = rgb_key(colour);
    std::size_t slot = (key * 2654435761u) & (hash_slots - 1);
    for (std::size_t probes = 0; probes < hash_slots; ++probes, slot = (slot + 1) & (hash_slots - 1)) {
        if (keys_[slot] == key)
            return numbers_[slot];
        if (keys_[slot] == 0)
            break;
    }
    uint8_t n = 0;
    if (colours_.size() < 256) {
        n = uint8_t(colours_.size());
        colours_.push_back(colour);
    } else {
        for (std::size_t i = 1; i < colours_.size(); ++i)
            if (distance(colours_[i], colour) < distance(colours_[n], colour))
                n = uint8_t(i);
    }
    // Keep the table at most three quarters full; past that a colour is
    // looked for among the numbered ones each time, which only a picture of
    // hundreds of colours would ever reach.
    if (keys_[slot] == 0 && std::count(keys_.begin(), keys_.end(), 0u) > std::ptrdiff_t(hash_slots / 4)) {
        keys_[slot] = key;
        numbers_[slot] = n;
    }
    return n;
}

uint8_t Scaler::number_base(const raster::Palette& palette, uint8_t index)
{
    const uint8_t n = number(palette[index]);
    base_[index] = n;
    return n;
}

// The output pixel over `under`: `nx` × `ny` source pixels, `w` apart from
// row to row, weighed by `wxs` and `wys`.
inline uint8_t Scaler::blend(const uint8_t* under, std::size_t w, int nx, const int* wxs, int ny, const int* wys)
{
    // Most of a picture is one colour under every tap: its own number.
    const uint8_t first = under[0] & 15;
    bool same = true;
    for (int ty = 0; ty < ny; ++ty)
        for (int tx = 0; tx < nx; ++tx)
            same = same && (under[std::size_t(ty) * w + std::size_t(tx)] & 15) == first;
    if (same)
        return base(palette_, first);
    int r = 0, g = 0, b = 0;
    for (int ty = 0; ty < ny; ++ty)
        for (int tx = 0; tx < nx; ++tx) {
            const raster::Rgb c = palette_[under[std::size_t(ty) * w + std::size_t(tx)] & 15];
            const int weight = wxs[tx] * wys[ty];
            r += c.r * weight;
            g += c.g * weight;
            b += c.b * weight;
        }
    const int total = x_.total * y_.total;
    return number({uint8_t((r + total / 2) / total), uint8_t((g + total / 2) / total),
                   uint8_t((b + total / 2) / total)});
}

// The pixel at column `x` over two source rows from `rows`, its number kept
// in `known` for the pixels of the same pair of colours and weights.
uint8_t Scaler::blend_two(const uint8_t* rows, std::size_t w, int x, const int* wys, int16_t& known)
{
    const int fx = x_.first[std::size_t(x)];
    const uint8_t a = rows[fx], b = rows[w + std::size_t(fx)];
    const uint8_t n =
        ((a ^ b) & 15) == 0 ? base(palette_, a) : blend(rows + fx, w, 1, &x_.weights[std::size_t(x)], 2, wys);
    known = n;
    return n;
}

void Scaler::scale_span(const Picture& picture, int y, int left, int right, uint8_t* out)
{
    const std::size_t w = std::size_t(picture.width);
    const uint8_t* rows = picture.pixels + std::size_t(y_.first[std::size_t(y)]) * w;
    const int ny = y_.used[std::size_t(y)];
    const int* wys = &y_.weights[std::size_t(y * y_.taps)];
    if (x_.taps == 1) {
        // Each output column reads one source column (the monitor is as wide
        // as the page, or twice as wide): only rows are blended, and where a
        // single row lies under the output row a pixel is its own colour.
        // The same blend as below, with the loops it need not take left out.
        const int* fx = x_.first.data();
        if (ny == 1) {
            for (int x = left; x <= right; ++x)
                *out++ = base(palette_, rows[fx[x]]);
            return;
        }
        if (ny == 2) {
            // A pair is numbered when it is first needed, as if each pixel
            // were blended anew.
            if (pairs_.empty()) {
                pairs_.resize(std::size_t(y_.total));
                for (auto& weighed : pairs_)
                    weighed.fill(-1);
            }
            std::array<int16_t, 256>& known = pairs_[std::size_t(wys[0])];
            const uint8_t* below = rows + w;
            for (int x = left; x <= right; ++x) {
                int16_t& n = known[std::size_t((rows[fx[x]] & 15) << 4 | (below[fx[x]] & 15))];
                *out++ = n >= 0 ? uint8_t(n) : blend_two(rows, w, x, wys, n);
            }
            return;
        }
        for (int x = left; x <= right; ++x)
            *out++ = blend(rows + fx[x], w, 1, &x_.weights[std::size_t(x)], ny, wys);
        return;
    }
    for (int x = left; x <= right; ++x)
        *out++ = blend(rows + x_.first[std::size_t(x)], w, x_.used[std::size_t(x)],
                       &x_.weights[std::size_t(x * x_.taps)], ny, wys);
}

void Scaler::scale(const Picture& picture, uint8_t* out)
{
    palette(*picture.palette);
    for (int y = 0; y < y_.to; ++y)
        scale_span(picture, y, 0, x_.to - 1, out + std::size_t(y) * std::size_t(x_.to));
}

std::pair<int, int> shown_size(const Picture& picture, Aspect aspect)
{
    if (aspect == Aspect::square)
        return {picture.width, picture.height};
    // Monitors side by side keep their rows; stacked (upright), their width.
    if (picture.aspect_height * 4 > picture.aspect_width * 3)
        return {width, width * picture.aspect_height / picture.aspect_width};
    return {height * picture.aspect_width / picture.aspect_height, height};
}

Image scale(const Picture& picture, int to_width, int to_height)
{
    Scaler scaler(picture.width, picture.height, to_width, to_height);
    Image s;
    s.width = to_width;
    s.height = to_height;
    s.pixels.resize(std::size_t(to_width) * std::size_t(to_height));
    scaler.scale(picture, s.pixels.data());
    s.colours = scaler.colours();
    return s;
}

}  // namespace aspect
