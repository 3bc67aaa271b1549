#include "screen/resample.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cstring>
#include <numeric>

namespace aspect {

namespace {

#if defined(__x86_64__)
// Read for every row by the recording's threads while the run draws: alone
// on its cache line, so that none of the run's own variables shares it.
struct alignas(64) Flag {
    bool on;
};
const Flag avx2{__builtin_cpu_supports("avx2") != 0};
#endif

constexpr uint64_t ones = 0x0101010101010101ull;

uint64_t load8(const uint8_t* p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// Eight pixels of one colour: most of a page is.
bool uniform(uint64_t v) { return v == (v & 0xff) * ones; }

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
    weights.assign(std::size_t(to * taps), 0);
    for (int i = 0; i < to; ++i) {
        const int start = i * a, end = (i + 1) * a;
        first[std::size_t(i)] = start / b;
        for (int t = 0; t < taps; ++t) {
            const int j = start / b + t;
            const int overlap = std::min(end, (j + 1) * b) - std::max(start, j * b);
            weights[std::size_t(i * taps + t)] = std::max(overlap, 0);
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
    base_bytes_.fill(0xff);
    pairs_.assign(std::size_t(256 * (y_.total + 1)), -1);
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
    // 255 stands for "no number yet" in the byte table; a colour numbered
    // 255 keeps going the slow way, which finds it.
    base_bytes_[index] = n;
    return n;
}

uint8_t Scaler::blend_two(const raster::Palette& palette, int pair, int weight_b)
{
    const uint8_t a = uint8_t(pair >> 4), b = uint8_t(pair & 15);
    uint8_t n;
    if (a == b) {
        n = base(palette, a);
    } else {
        const int total = y_.total, weight_a = total - weight_b;
        auto mix = [&](uint8_t ca, uint8_t cb) { return uint8_t((ca * weight_a + cb * weight_b + total / 2) / total); };
        const raster::Rgb p = palette[a], q = palette[b];
        n = number({mix(p.r, q.r), mix(p.g, q.g), mix(p.b, q.b)});
    }
    pairs_[std::size_t(weight_b * 256 + pair)] = n;
    return n;
}

uint8_t Scaler::blend(const Picture& picture, int x, int y)
{
    const raster::Palette& palette = palette_;
    const int x0 = x_.first[std::size_t(x)], y0 = y_.first[std::size_t(y)];
    const uint8_t first = picture.at(x0, y0) & 15;
    const int* wxs = &x_.weights[std::size_t(x * x_.taps)];
    const int* wys = &y_.weights[std::size_t(y * y_.taps)];
    // Most of a picture is one colour under every tap: its own number.
    bool same = true;
    for (int ty = 0; ty < y_.taps && same; ++ty)
        for (int tx = 0; tx < x_.taps; ++tx)
            if (wys[ty] != 0 && wxs[tx] != 0 && (picture.at(x0 + tx, y0 + ty) & 15) != first) {
                same = false;
                break;
            }
    if (same)
        return base(palette, first);
    int r = 0, g = 0, b = 0;
    for (int ty = 0; ty < y_.taps; ++ty) {
        const int wy = wys[ty];
        if (wy == 0)
            continue;
        for (int tx = 0; tx < x_.taps; ++tx) {
            const int wx = wxs[tx];
            if (wx == 0)
                continue;
            const raster::Rgb c = palette[picture.at(x0 + tx, y0 + ty) & 15];
            r += c.r * wx * wy;
            g += c.g * wx * wy;
            b += c.b * wx * wy;
        }
    }
    const int total = x_.total * y_.total;
    return number({uint8_t((r + total / 2) / total), uint8_t((g + total / 2) / total),
                   uint8_t((b + total / 2) / total)});
}

// An output pixel of two taps each way: when its four sources are of one
// colour, that colour.
uint8_t Scaler::pixel_of_four(const Picture& picture, const uint8_t* row0, const uint8_t* row1, int x, int y)
{
    const std::size_t x0 = std::size_t(x_.first[std::size_t(x)]);
    const uint8_t a = row0[x0] & 15;
    bool same = (row1[x0] & 15) == a;
    if (same && x_.taps > 1 && x_.weight(x, 1))
        same = (row0[x0 + 1] & 15) == a && (row1[x0 + 1] & 15) == a;
    return same ? base(palette_, a) : blend(picture, x, y);
}

void Scaler::scale_span(const Picture& picture, int y, int left, int right, uint8_t* out)
{
    const raster::Palette& palette = palette_;
    if (!x_.identity() || y_.taps > 2) {
        if (x_.taps > 2 || y_.taps > 2) {
            for (int x = left; x <= right; ++x)
                *out++ = blend(picture, x, y);
            return;
        }
        // Two taps each way (the text screen's 720 × 400 to 640 × 480): a
        // pixel whose four sources are of one colour is that colour.
        const std::size_t w = std::size_t(picture.width);
        const uint8_t* row0 = picture.pixels + std::size_t(y_.first[std::size_t(y)]) * w;
        const uint8_t* row1 = y_.taps > 1 && y_.weight(y, 1) ? row0 + w : row0;
        // The source columns under output pixels `a` to `b`.
        auto under = [&](int a, int b) {
            const int last = x_.first[std::size_t(b)] + (x_.taps > 1 && x_.weight(b, 1) ? 1 : 0);
            return std::pair{x_.first[std::size_t(a)], last};
        };
        // Most rows of a text screen are blank, and most of the rest.
        auto one_colour = [&](int from, int to) {
            const uint8_t a = row0[from] & 15;
            for (int i = from; i <= to; ++i)
                if ((row0[i] & 15) != a || (row1[i] & 15) != a)
                    return -1;
            return int(a);
        };
        int x = left;
        if (const auto [from, to] = under(left, right); one_colour(from, to) >= 0) {
            std::memset(out, base(palette, row0[from] & 15), std::size_t(right - left + 1));
            return;
        }
        for (; x + 8 <= right + 1; x += 8, out += 8) {
            const auto [from, to] = under(x, x + 7);
            if (const int a = one_colour(from, to); a >= 0) {
                std::memset(out, base(palette, uint8_t(a)), 8);
                continue;
            }
            for (int k = 0; k < 8; ++k)
                out[k] = pixel_of_four(picture, row0, row1, x + k, y);
        }
        for (; x <= right; ++x)
            *out++ = pixel_of_four(picture, row0, row1, x, y);
        return;
    }
    // Columns map one to one: each output pixel is one source pixel, or two
    // of adjacent rows, looked up by the pair. Runs of eight equal pixels go at once.
    const std::size_t w = std::size_t(picture.width);
    const uint8_t* row0 = picture.pixels + std::size_t(y_.first[std::size_t(y)]) * w;
    const int weight1 = y_.taps > 1 ? y_.weight(y, 1) : 0;
    const uint8_t* row1 = weight1 ? row0 + w : row0;
    const int16_t* pairs = &pairs_[std::size_t(weight1 * 256)];
    auto one = [&](int x) {
        const int pair = (row0[x] & 15) << 4 | (row1[x] & 15);
        const int16_t n = pairs[pair];
        return n >= 0 ? uint8_t(n) : blend_two(palette, pair, weight1);
    };
    int x = left;
#if defined(__x86_64__)
    if (avx2.on) {
        const int done = base_run_avx2(row0, row1, x, right, out, weight1);
        out += done - x;
        x = done;
    }
#endif
    for (; x + 8 <= right + 1; x += 8, out += 8) {
        const uint64_t a = load8(row0 + x), b = load8(row1 + x);
        if (a == b && uniform(a)) {
            const uint64_t v = uint64_t(one(x)) * ones;
            std::memcpy(out, &v, 8);
            continue;
        }
        for (int k = 0; k < 8; ++k)
            out[k] = one(x + k);
    }
    for (; x <= right; ++x)
        *out++ = one(x);
}

#if defined(__x86_64__)
// Thirty-two pixels at a time, each looked up in the sixteen numbers of the
// palette's own colours; where two rows differ, or a colour has no number
// yet, one at a time. Returns where it stopped.
__attribute__((target("avx2"))) int Scaler::base_run_avx2(const uint8_t* row0, const uint8_t* row1, int x, int right,
                                                          uint8_t* out, int weight1)
{
    const __m128i table = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base_bytes_.data()));
    const __m256i lut = _mm256_broadcastsi128_si256(table);
    const __m256i low = _mm256_set1_epi8(15), none = _mm256_set1_epi8(-1);
    const int start = x;
    for (; x + 32 <= right + 1; x += 32) {
        const __m256i a = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row0 + x)), low);
        const __m256i b = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row1 + x)), low);
        const __m256i v = _mm256_shuffle_epi8(lut, a);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + (x - start)), v);
        const __m256i odd = _mm256_or_si256(_mm256_cmpeq_epi8(v, none), _mm256_xor_si256(_mm256_cmpeq_epi8(a, b), none));
        for (unsigned m = unsigned(_mm256_movemask_epi8(odd)); m; m &= m - 1) {
            const int k = std::countr_zero(m);
            out[x - start + k] = pair_number(row0[x + k], row1[x + k], weight1);
        }
    }
    return x;
}
#endif

uint8_t Scaler::pair_number(uint8_t a, uint8_t b, int weight1)
{
    const int pair = (a & 15) << 4 | (b & 15);
    const int16_t n = pairs_[std::size_t(weight1 * 256 + pair)];
    return n >= 0 ? uint8_t(n) : blend_two(palette_, pair, weight1);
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
    return {height * picture.aspect_width / picture.aspect_height, height};
}

Scaled scale(const Picture& picture, int to_width, int to_height)
{
    Scaler scaler(picture.width, picture.height, to_width, to_height);
    Scaled s;
    s.width = to_width;
    s.height = to_height;
    s.pixels.resize(std::size_t(to_width) * std::size_t(to_height));
    scaler.scale(picture, s.pixels.data());
    s.colours = scaler.colours();
    return s;
}

}  // namespace aspect
