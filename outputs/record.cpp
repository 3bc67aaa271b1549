// The recording: an animated GIF that plays what the screen showed at the
// pace a person watching the run would have seen it.
//
// Time comes from the refresh clock, never from the wall, so an unpaced
// headless run records the same film as a live one. Viewers treat delays
// under two hundredths of a second as a tenth, so a picture that lasted less
// than that is not written: the next picture takes its place and its time
// (a span of quick pictures shows the last of them). Delays are whole
// hundredths cut from the exact running time, so the film never drifts more
// than half a hundredth from the run.
//
// Each frame holds the smallest rectangle in which the screen changed; in
// it, the pixels that stay as they were are written transparent, or the
// whole rectangle as it now is, whichever codes smaller. The graphics
// pictures' colours are the film's table, numbered as they first appear, so
// that a film of white on black codes in two bits; the text screen's, a mode
// of its own, are a table of its own, and a change of mode paints the whole
// screen anew. The film is kept in memory and written at the end, when its
// tables are known; it is a few hundred kilobytes for the whole demonstration.
#include "outputs/record.h"

#include <fcntl.h>
#include <unistd.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <deque>
#include <optional>
#include <vector>

#include "outputs/gif.h"
#include "outputs/workers.h"

namespace {
constexpr int64_t shortest = 2;    // hundredths
constexpr int64_t farewell = 100;  // the last picture stays a second

// The columns of one row that changed, inclusive; empty when right < left.
struct Span {
    int left = INT_MAX, right = -1;
    bool empty() const { return right < left; }
    void add(int l, int r)
    {
        left = std::min(left, l);
        right = std::max(right, r);
    }
};

uint64_t load8(const uint8_t* p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// How many bits of `v` are set.
int ones(uint64_t v)
{
    v -= (v >> 1) & 0x5555555555555555ull;
    v = (v & 0x3333333333333333ull) + ((v >> 2) & 0x3333333333333333ull);
    v = (v + (v >> 4)) & 0x0f0f0f0f0f0f0f0full;
    return int((v * 0x0101010101010101ull) >> 56);
}

// How many bytes of `v` are not zero.
int nonzero_bytes(uint64_t v)
{
    v |= v >> 4;
    v |= v >> 2;
    v |= v >> 1;
    return int(((v & 0x0101010101010101ull) * 0x0101010101010101ull) >> 56);
}

// The first and the last place where rows `a` and `b` of `n` pixels differ,
// or nothing when they are the same. Every picture of the run passes here,
// row by row: sixteen or thirty-two pixels at a time where the processor can.
#if defined(__x86_64__)
#define DIFFERING32(a, b)                                                                               \
    (~unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a)), \
                                                      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b))))))

__attribute__((target("avx2"))) std::optional<Span> difference_avx2(const uint8_t* a, const uint8_t* b, int n)
{
    int l = 0;
    // Most rows are equal: sixty-four pixels a step until they are not.
    for (; l + 64 <= n; l += 64) {
        const auto* p = reinterpret_cast<const __m256i*>(a + l);
        const auto* q = reinterpret_cast<const __m256i*>(b + l);
        const __m256i d = _mm256_or_si256(_mm256_xor_si256(_mm256_loadu_si256(p), _mm256_loadu_si256(q)),
                                          _mm256_xor_si256(_mm256_loadu_si256(p + 1), _mm256_loadu_si256(q + 1)));
        if (!_mm256_testz_si256(d, d))
            break;
    }
    for (; l + 32 <= n; l += 32)
        if (const unsigned m = DIFFERING32(a + l, b + l)) {
            l += std::countr_zero(m);
            break;
        }
    while (l < n && a[l] == b[l])
        ++l;
    if (l >= n)
        return std::nullopt;
    int r = n - 1;
    for (; r - 31 > l; r -= 32)
        if (const unsigned m = DIFFERING32(a + r - 31, b + r - 31)) {
            r -= std::countl_zero(m);
            return Span{l, r};
        }
    while (a[r] == b[r])
        --r;
    return Span{l, r};
}
#undef DIFFERING32

std::optional<Span> difference_sse2(const uint8_t* a, const uint8_t* b, int n)
{
    auto mask = [&](int x) {
        const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x));
        const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
        return ~unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(va, vb))) & 0xffffu;
    };
    int l = 0;
    for (; l + 16 <= n; l += 16)
        if (const unsigned m = mask(l)) {
            l += std::countr_zero(m);
            break;
        }
    while (l < n && a[l] == b[l])
        ++l;
    if (l >= n)
        return std::nullopt;
    int r = n - 1;
    for (; r - 15 > l; r -= 16)
        if (const unsigned m = mask(r - 15)) {
            r -= std::countl_zero(m) - 16;
            return Span{l, r};
        }
    while (a[r] == b[r])
        --r;
    return Span{l, r};
}

const bool has_avx2 = __builtin_cpu_supports("avx2");

std::optional<Span> difference(const uint8_t* a, const uint8_t* b, int n)
{
    return has_avx2 ? difference_avx2(a, b, n) : difference_sse2(a, b, n);
}
#else
std::optional<Span> difference(const uint8_t* a, const uint8_t* b, int n)
{
    int l = 0;
    while (l + 8 <= n && load8(a + l) == load8(b + l))
        l += 8;
    while (l < n && a[l] == b[l])
        ++l;
    if (l == n)
        return std::nullopt;
    int r = n - 1;
    while (r - 7 > l && load8(a + r - 7) == load8(b + r - 7))
        r -= 8;
    while (a[r] == b[r])
        --r;
    return Span{l, r};
}
#endif

// One mode's colours as the film numbers them, and how its pictures become
// the film's: resampled to 4:3, or copied.
struct Mode {
    std::optional<aspect::Scaler> scaler;
    void prepare(const Picture& p, aspect::Aspect aspect)
    {
        const auto [w, h] = aspect::shown_size(p, aspect);
        if (!scaler || scaler->to_width() != w || scaler->to_height() != h)
            scaler.emplace(p.width, p.height, w, h);
        else if (scaler->columns().from != p.width || scaler->rows().from != p.height)
            scaler->resize_source(p.width, p.height);
    }
};

// What changed in the picture since the last frame: the rows and columns
// that may differ, with their pixels; all of it when the picture's mode,
// size or colours changed.
struct Change {
    int64_t lasted = 0;  // hundredths the picture lasts
    int width = 0, height = 0;
    int shape_width = 4, shape_height = 3;  // as it is shown
    bool text = false;
    raster::Palette palette{};
    bool whole = false;
    std::vector<int> rows;           // row, left, right, for each row that may differ
    std::vector<uint8_t> pixels;     // their pixels, one after the other; or the whole picture
};

// The film as it is made, on a thread of its own: the last picture written,
// what a viewer shows after the last frame, and the frames.
class Film {
public:
    explicit Film(aspect::Aspect aspect) : aspect_(aspect) {}

    void add(const Change& c);
    // The finished file; call once the coders are done.
    std::vector<uint8_t> file();
    Workers& coders() { return coders_; }

private:
    void choose_screen(const Change& c);
    void take(const Change& c);
    void repaint(aspect::Scaler& scaler, const Picture& p, int64_t lasted);
    void mark_changes(const aspect::Scaler& scaler, bool whole);
    void changes(aspect::Scaler& scaler, const Picture& p, int64_t lasted);
    // What a frame's rectangle holds when the pixels that stay are
    // transparent: the stretches of its rows that changed, the rest "as it was".
    struct SeeThrough {
        int width, height, transparent;
        std::vector<int> rows;        // row, left, length: from the rectangle's corner
        std::vector<uint8_t> values;  // the stretches' pixels, one after another
        void draw(uint8_t* pixels) const;
    };
    void code(std::vector<uint8_t> pixels, int w, int h);
    void mark_edges(int sy, int from, int to);
    long edges_within(int top, int bottom, int left, int right) const;
    static long edges_in(const uint8_t* row, int from, int to);
    static int highest(const uint8_t* pixels, std::size_t n);

    aspect::Aspect aspect_;
    // The picture of the last frame, in its own pixels, and the rows that
    // may differ in the one to come.
    std::vector<uint8_t> source_;
    int source_w_ = 0, source_h_ = 0;
    int shape_w_ = 4, shape_h_ = 3;
    bool source_text_ = false;
    raster::Palette palette_{};
    std::vector<Span> dirty_;

    Mode graphics_, text_;
    // What a viewer shows after the last frame, in the numbers of its mode.
    int screen_w_ = 0, screen_h_ = 0;
    std::vector<uint8_t> canvas_;
    bool painted_ = false, canvas_text_ = false;
    int painted_w_ = 0, painted_h_ = 0;
    int out_w_ = 0, out_h_ = 0, left_ = 0, top_ = 0;  // the picture's place on the screen
    // Per row of the canvas, a bit for each pixel that differs from the next:
    // how often the colour changes along a stretch of row, at a glance.
    std::vector<uint8_t> edges_;
    std::size_t edge_bytes_ = 0;       // per row
    std::vector<uint8_t> fresh_;       // the new screen where it may have changed
    std::vector<Span> screen_dirty_;   // where it may have
    std::vector<Span> changed_;        // where it did

    // The frames in order, coded as the coders get to them; the text
    // screen's at the end.
    std::deque<gif::Frame> frames_;
    struct Later {
        std::size_t frame;
        std::vector<uint8_t> pixels;
        int width, height;
    };
    std::vector<Later> later_;
    Buffers buffers_;
    Workers coders_{"vantrel-coder", 2, 8};
};

void Film::add(const Change& c)
{
    if (screen_w_ == 0)
        choose_screen(c);
    take(c);
    Mode& mode = source_text_ ? text_ : graphics_;
    Picture p{source_w_, source_h_, source_.data(), &palette_, source_text_};
    p.aspect_width = shape_w_;
    p.aspect_height = shape_h_;
    mode.prepare(p, aspect_);
    aspect::Scaler& scaler = *mode.scaler;
    scaler.palette(palette_);
    out_w_ = scaler.to_width();
    out_h_ = scaler.to_height();
    left_ = (screen_w_ - out_w_) / 2;
    top_ = (screen_h_ - out_h_) / 2;
    if (!painted_ || canvas_text_ != source_text_ || out_w_ != painted_w_ || out_h_ != painted_h_) {
        repaint(scaler, p, c.lasted);
    } else {
        mark_changes(scaler, c.whole);
        changes(scaler, p, c.lasted);
    }
}

// The film's screen is as large as the first picture and a page, each as
// shown: at the monitor's aspect 640 × 480 (or 1280 × 480 for a picture
// shown at 8:3, explore mode's); in the pages' own pixels the text screen
// may be larger than a page. A smaller picture sits in the middle.
void Film::choose_screen(const Change& c)
{
    Picture first{c.width, c.height, nullptr, nullptr, c.text};
    first.aspect_width = c.shape_width;
    first.aspect_height = c.shape_height;
    const auto [w, h] = aspect::shown_size(first, aspect_);
    const auto [page_w, page_h] = aspect::shown_size({raster::width, raster::height}, aspect_);
    screen_w_ = std::max(w, page_w);
    screen_h_ = std::max(h, page_h);
    // Eight bytes to spare: rows are read eight pixels at a time.
    canvas_.assign(std::size_t(screen_w_) * std::size_t(screen_h_) + 8, 0);
    fresh_ = canvas_;
    edge_bytes_ = std::size_t(screen_w_ + 63) / 64 * 8;
    edges_.assign(edge_bytes_ * std::size_t(screen_h_), 0);
    screen_dirty_.assign(std::size_t(screen_h_), {});
    changed_.assign(std::size_t(screen_h_), {});
}

void Film::take(const Change& c)
{
    if (c.whole) {
        source_.assign(c.pixels.begin(), c.pixels.end());
        source_w_ = c.width;
        source_h_ = c.height;
        shape_w_ = c.shape_width;
        shape_h_ = c.shape_height;
        source_text_ = c.text;
        palette_ = c.palette;
        dirty_.assign(std::size_t(c.height), {});
        return;
    }
    const uint8_t* in = c.pixels.data();
    for (std::size_t i = 0; i + 2 < c.rows.size(); i += 3) {
        const int y = c.rows[i], l = c.rows[i + 1], r = c.rows[i + 2];
        std::memcpy(&source_[std::size_t(y) * std::size_t(source_w_) + std::size_t(l)], in, std::size_t(r - l + 1));
        in += r - l + 1;
        dirty_[std::size_t(y)].add(l, r);
    }
}

// The whole screen, in the picture's mode: the first frame, and every
// change between graphics and text.
void Film::repaint(aspect::Scaler& scaler, const Picture& p, int64_t lasted)
{
    const bool border = out_w_ < screen_w_ || out_h_ < screen_h_;
    const uint8_t black = border ? scaler.number({0, 0, 0}) : 0;
    std::fill(canvas_.begin(), canvas_.begin() + std::ptrdiff_t(screen_w_ * screen_h_), black);
    for (int y = 0; y < out_h_; ++y) {
        const int sy = y + top_;
        if (sy < 0 || sy >= screen_h_)
            continue;
        const int l = std::max(0, -left_), r = std::min(out_w_, screen_w_ - left_) - 1;
        scaler.scale_span(p, y, l, r, &canvas_[std::size_t(sy) * std::size_t(screen_w_) + std::size_t(left_ + l)]);
    }
    for (int sy = 0; sy < screen_h_; ++sy)
        mark_edges(sy, 0, screen_w_ - 1);
    std::fill(dirty_.begin(), dirty_.end(), Span{});
    painted_ = true;
    canvas_text_ = source_text_;
    painted_w_ = out_w_;
    painted_h_ = out_h_;
    const std::size_t size = std::size_t(screen_w_) * std::size_t(screen_h_);
    std::vector<uint8_t> all = buffers_.take(size);
    std::copy_n(canvas_.begin(), size, all.begin());
    frames_.push_back({0, 0, screen_w_, screen_h_, lasted, -1, {}});
    code(std::move(all), screen_w_, screen_h_);
}

// The screen's rows that may have changed, from the picture's rows that did.
void Film::mark_changes(const aspect::Scaler& scaler, bool whole)
{
    const aspect::Axis &cols = scaler.columns(), &rows = scaler.rows();
    for (int y = 0; y < source_h_; ++y) {
        Span d = dirty_[std::size_t(y)];
        dirty_[std::size_t(y)] = {};
        if (whole)
            d = {0, source_w_ - 1};
        if (d.empty())
            continue;
        const int l = std::max(0, cols.out_first[std::size_t(d.left)] + left_);
        const int r = std::min(screen_w_ - 1, cols.out_last[std::size_t(d.right)] + left_);
        const int top = std::max(0, rows.out_first[std::size_t(y)] + top_);
        const int bottom = std::min(screen_h_ - 1, rows.out_last[std::size_t(y)] + top_);
        for (int sy = top; sy <= bottom && l <= r; ++sy)
            screen_dirty_[std::size_t(sy)].add(l, r);
    }
}

// A frame of what changed on the screen.
void Film::changes(aspect::Scaler& scaler, const Picture& p, int64_t lasted)
{
    const std::size_t stride = std::size_t(screen_w_);
    // The new pixels where they may have changed, and where they did.
    int top = screen_h_, bottom = -1, left = screen_w_, right = -1;
    for (int sy = 0; sy < screen_h_; ++sy) {
        Span& d = screen_dirty_[std::size_t(sy)];
        changed_[std::size_t(sy)] = {};
        if (d.empty())
            continue;
        uint8_t* now = &fresh_[std::size_t(sy) * stride];
        const uint8_t* was = &canvas_[std::size_t(sy) * stride];
        scaler.scale_span(p, sy - top_, d.left - left_, d.right - left_, now + d.left);
        if (const auto c = difference(now + d.left, was + d.left, d.right - d.left + 1)) {
            const Span s{c->left + d.left, c->right + d.left};
            changed_[std::size_t(sy)] = s;
            top = std::min(top, sy);
            bottom = sy;
            left = std::min(left, s.left);
            right = std::max(right, s.right);
        }
        d = {};
    }
    if (bottom < 0) {
        frames_.back().delay += lasted;  // back to what is already on screen
        return;
    }
    const int w = right - left + 1, h = bottom - top + 1;
    // Transparent where nothing changed: one past the colours numbered,
    // so that no change can be taken for it. Only the stretches of rows
    // that changed are made here; a coder fills in the rest.
    const int colours = int(scaler.colours().size());
    SeeThrough see{w, h, colours < 256 ? colours : -1, {}, {}};
    long see_through_edges = 0;
    if (see.transparent >= 0) {
        std::size_t n = 0, rows = 0;
        for (int sy = top; sy <= bottom; ++sy)
            if (const Span s = changed_[std::size_t(sy)]; !s.empty()) {
                n += std::size_t(s.right - s.left + 1);
                ++rows;
            }
        see.values.resize(n + 8);
        see.rows.reserve(3 * rows);
        uint8_t* v = see.values.data();
        for (int sy = top; sy <= bottom; ++sy) {
            const Span s = changed_[std::size_t(sy)];
            if (s.empty())
                continue;
            const uint8_t* now = &fresh_[std::size_t(sy) * stride];
            const uint8_t* was = &canvas_[std::size_t(sy) * stride];
            const int length = s.right - s.left + 1;
            for (int x = s.left; x <= s.right; ++x)
                v[x - s.left] = now[x] != was[x] ? now[x] : uint8_t(see.transparent);
            // The stretch starts and ends with a change; around it, "as it was".
            see_through_edges += edges_in(v, 0, length - 1) + (s.left > left) + (s.right < right);
            see.rows.insert(see.rows.end(), {sy - top, s.left - left, length});
            v += length;
        }
    }
    for (int sy = top; sy <= bottom; ++sy) {
        const Span s = changed_[std::size_t(sy)];
        if (s.empty())
            continue;
        std::memcpy(&canvas_[std::size_t(sy) * stride + std::size_t(s.left)],
                    &fresh_[std::size_t(sy) * stride + std::size_t(s.left)], std::size_t(s.right - s.left + 1));
        mark_edges(sy, s.left - 1, s.right);
    }

    // Of the two ways, the one with fewer changes of colour along the rows
    // codes smaller, all but always: LZW's codes go mostly to them.
    frames_.push_back({left, top, w, h, lasted, -1, {}});
    if (see.transparent >= 0 && see_through_edges < edges_within(top, bottom, left, right)) {
        frames_.back().transparent = see.transparent;
        std::vector<uint8_t>* out = &frames_.back().data;  // stays put: the frames are a deque
        if (source_text_) {
            std::vector<uint8_t> pixels = buffers_.take(std::size_t(w) * std::size_t(h));
            see.draw(pixels.data());
            later_.push_back({frames_.size() - 1, std::move(pixels), w, h});
            return;
        }
        coders_.run([this, see = std::move(see), out] {
            std::vector<uint8_t> pixels = buffers_.take(std::size_t(see.width) * std::size_t(see.height));
            see.draw(pixels.data());
            thread_local gif::Lzw lzw;
            lzw.encode({pixels.data(), see.width, see.height, see.width}, gif::code_size(see.transparent + 1), *out);
            buffers_.give(std::move(pixels));
        });
        return;
    }
    std::vector<uint8_t> whole = buffers_.take(std::size_t(w) * std::size_t(h));
    for (int y = 0; y < h; ++y)
        std::memcpy(&whole[std::size_t(y) * std::size_t(w)], &canvas_[std::size_t(top + y) * stride + std::size_t(left)],
                    std::size_t(w));
    code(std::move(whole), w, h);
}

void Film::SeeThrough::draw(uint8_t* pixels) const
{
    std::memset(pixels, transparent, std::size_t(width) * std::size_t(height));
    const uint8_t* v = values.data();
    for (std::size_t i = 0; i + 2 < rows.size(); i += 3) {
        std::memcpy(pixels + std::size_t(rows[i]) * std::size_t(width) + std::size_t(rows[i + 1]), v,
                    std::size_t(rows[i + 2]));
        v += rows[i + 2];
    }
}

// The last frame's pixels as they are, coded on a coder's thread. The text
// screen's colours are numbered after the graphics' in the film's table,
// which is known only at the end: its frames, a few, wait till then.
void Film::code(std::vector<uint8_t> pixels, int w, int h)
{
    if (source_text_) {
        later_.push_back({frames_.size() - 1, std::move(pixels), w, h});
        return;
    }
    std::vector<uint8_t>* out = &frames_.back().data;  // stays put: the frames are a deque
    coders_.run([this, pixels = std::move(pixels), w, h, out]() mutable {
        const int symbols = highest(pixels.data(), std::size_t(w) * std::size_t(h)) + 1;
        thread_local gif::Lzw lzw;
        lzw.encode({pixels.data(), w, h, w}, gif::code_size(symbols), *out);
        buffers_.give(std::move(pixels));
    });
}

// How often the colour changes between pixels `from` and `to` of a row.
long Film::edges_in(const uint8_t* row, int from, int to)
{
    long n = 0;
    int x = from;
    for (; x + 8 <= to; x += 8)
        n += nonzero_bytes(load8(row + x) ^ load8(row + x + 1));
    for (; x < to; ++x)
        n += row[x] != row[x + 1];
    return n;
}

// The edges of row `sy` from pixel `from` to `to`, afresh from the canvas.
void Film::mark_edges(int sy, int from, int to)
{
    from = std::max(from, 0) & ~7;
    to = std::min(to, screen_w_ - 2);
    const uint8_t* row = &canvas_[std::size_t(sy) * std::size_t(screen_w_)];
    uint8_t* bits = &edges_[std::size_t(sy) * edge_bytes_];
    for (int x = from; x <= to; x += 8) {
        uint64_t v = load8(row + x) ^ load8(row + x + 1);
        v |= v >> 4;
        v |= v >> 2;
        v |= v >> 1;
        // Bit 0 of each byte, gathered into one byte.
        uint8_t b = uint8_t((v & 0x0101010101010101ull) * 0x0102040810204080ull >> 56);
        if (x + 8 > screen_w_ - 1)
            b &= uint8_t((1u << (screen_w_ - 1 - x)) - 1);  // no edge past the row's last pixel
        bits[x / 8] = b;
    }
}

// The edges of the canvas in rows `top` to `bottom`, between pixels `left` and `right`.
long Film::edges_within(int top, int bottom, int left, int right) const
{
    if (right <= left)
        return 0;
    // Bits `left` to `right - 1` of each row, eight bytes at a time.
    const int first = left / 64, last = (right - 1) / 64;
    const uint64_t head = ~0ull << (left % 64), tail = ~0ull >> (63 - (right - 1) % 64);
    long n = 0;
    for (int sy = top; sy <= bottom; ++sy) {
        const uint8_t* bits = &edges_[std::size_t(sy) * edge_bytes_];
        for (int k = first; k <= last; ++k) {
            uint64_t v = load8(bits + 8 * k);
            if (k == first)
                v &= head;
            if (k == last)
                v &= tail;
            n += ones(v);
        }
    }
    return n;
}

int Film::highest(const uint8_t* pixels, std::size_t n)
{
    uint8_t most = 0;
    for (std::size_t i = 0; i < n; ++i)
        most = std::max(most, pixels[i]);
    return most;
}

std::vector<uint8_t> Film::file()
{
    // The graphics' colours, then the text screen's that are not among them.
    static const std::vector<raster::Rgb> none;
    std::vector<raster::Rgb> table = graphics_.scaler ? graphics_.scaler->colours() : none;
    const auto& text = text_.scaler ? text_.scaler->colours() : none;
    std::array<uint8_t, 256> number{};
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto same = std::find(table.begin(), table.end(), text[i]);
        if (same != table.end()) {
            number[i] = uint8_t(same - table.begin());
        } else if (table.size() < 256) {
            number[i] = uint8_t(table.size());
            table.push_back(text[i]);
        } else {
            number[i] = 0;  // past 256 colours: cannot happen with a text screen of two colours
        }
    }
    gif::Lzw lzw;
    for (Later& l : later_) {
        gif::Frame& f = frames_[l.frame];
        const std::size_t n = std::size_t(l.width) * std::size_t(l.height);
        // The lowest number the frame's own pixels leave free stands for "as it was".
        std::array<bool, 257> used{};
        for (std::size_t i = 0; i < n; ++i)
            if (int(l.pixels[i]) != f.transparent)
                used[number[l.pixels[i]]] = true;
        const int free = int(std::find(used.begin(), used.end(), false) - used.begin());
        for (std::size_t i = 0; i < n; ++i)
            l.pixels[i] = int(l.pixels[i]) == f.transparent ? uint8_t(free) : number[l.pixels[i]];
        if (f.transparent >= 0)
            f.transparent = free;
        lzw.encode({l.pixels.data(), l.width, l.height, l.width}, gif::code_size(highest(l.pixels.data(), n) + 1), f.data);
    }
    later_.clear();
    if (frames_.empty()) {
        // A film of nothing: one black screen.
        screen_w_ = aspect_ == aspect::Aspect::monitor ? aspect::width : raster::width;
        screen_h_ = aspect_ == aspect::Aspect::monitor ? aspect::height : raster::height;
        std::vector<uint8_t> black(std::size_t(screen_w_) * std::size_t(screen_h_) + 8, 0);
        frames_.push_back({0, 0, screen_w_, screen_h_, farewell, -1, {}});
        lzw.encode({black.data(), screen_w_, screen_h_, screen_w_}, 2, frames_.back().data);
        table.push_back({0, 0, 0});
    }
    return gif::file(screen_w_, screen_h_, table, frames_);
}

class Recording final : public Sink {
public:
    Recording(std::string path, int fd, double refreshes_per_second, aspect::Aspect aspect)
        : path_(std::move(path)), fd_(fd), per_refresh_(100.0 / refreshes_per_second), film_(aspect)
    {
    }
    ~Recording() override
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;

    void frame(const Picture& picture, int64_t refresh) override
    {
        if (!started_) {
            started_ = true;
            first_ = refresh;
            take(picture, 0);
            return;
        }
        const int from = first_difference(picture);
        if (from < 0)
            return;  // the screen did not really change: the picture just lasts longer
        if (const int64_t lasted = at(refresh) - written_; lasted >= shortest)
            settle(lasted);
        take(picture, from);
    }

    void finish(int64_t refresh) override
    {
        if (fd_ < 0)
            return;
        if (started_)
            settle(at(refresh) - written_ + farewell);
        maker_.wait();
        film_.coders().wait();
        if (std::string why = maker_.failure() + film_.coders().failure(); !why.empty())
            failure_ = why;
        else
            write(film_.file());
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0 && failure_.empty())
            failure_ = std::strerror(errno);
    }

    std::string failure() const override
    {
        return failure_.empty() ? "" : "the recording " + path_ + " is incomplete: " + failure_;
    }

private:
    // The film's time, in whole hundredths, when the picture of `refresh` appears.
    int64_t at(int64_t refresh) const { return std::llround(double(refresh - first_) * per_refresh_); }

    // Whether `p` is of the pending picture's size, shape, mode and colours.
    bool same_kind(const Picture& p) const
    {
        return p.width == pending_w_ && p.height == pending_h_ && p.aspect_width == pending_shape_w_ &&
               p.aspect_height == pending_shape_h_ && p.text == pending_text_ && *p.palette == pending_palette_;
    }

    // The first row at which `p` differs from the pending picture, or -1.
    int first_difference(const Picture& p) const
    {
        if (!same_kind(p))
            return 0;
        const std::size_t w = std::size_t(p.width);
        for (int y = 0; y < p.height; ++y)
            if (std::memcmp(p.pixels + std::size_t(y) * w, pending_.data() + std::size_t(y) * w, w) != 0)
                return y;
        return -1;
    }

    // The picture becomes the pending one; what differs from the one before
    // is marked, from row `from` on (the rows above are known to be equal).
    void take(const Picture& p, int from)
    {
        const std::size_t w = std::size_t(p.width), size = w * std::size_t(p.height);
        if (!same_kind(p)) {
            pending_.assign(p.pixels, p.pixels + size);
            pending_w_ = p.width;
            pending_h_ = p.height;
            pending_shape_w_ = p.aspect_width;
            pending_shape_h_ = p.aspect_height;
            pending_text_ = p.text;
            pending_palette_ = *p.palette;
            dirty_.assign(std::size_t(p.height), {});
            whole_ = true;
            return;
        }
        for (int y = from; y < p.height; ++y) {
            const uint8_t* in = p.pixels + std::size_t(y) * w;
            uint8_t* row = pending_.data() + std::size_t(y) * w;
            if (const auto d = difference(in, row, p.width)) {
                std::memcpy(row + d->left, in + d->left, std::size_t(d->right - d->left + 1));
                dirty_[std::size_t(y)].add(d->left, d->right);
            }
        }
    }

    // The pending picture becomes part of the film and lasts `lasted`
    // hundredths: what changed goes to the film's thread.
    void settle(int64_t lasted)
    {
        written_ += lasted;
        Change c{lasted,          pending_w_, pending_h_, pending_shape_w_, pending_shape_h_, pending_text_,
                 pending_palette_, whole_,     {},         {}};
        if (whole_) {
            c.pixels = pending_;
        } else {
            std::size_t bytes = 0, rows = 0;
            for (const Span& d : dirty_)
                if (!d.empty()) {
                    bytes += std::size_t(d.right - d.left + 1);
                    ++rows;
                }
            c.rows.resize(3 * rows);
            c.pixels.resize(bytes);
            int* at = c.rows.data();
            uint8_t* out = c.pixels.data();
            for (int y = 0; y < pending_h_; ++y) {
                const Span d = dirty_[std::size_t(y)];
                if (d.empty())
                    continue;
                *at++ = y;
                *at++ = d.left;
                *at++ = d.right;
                const uint8_t* row = pending_.data() + std::size_t(y) * std::size_t(pending_w_);
                out = std::copy(row + d.left, row + d.right + 1, out);
            }
        }
        std::fill(dirty_.begin(), dirty_.end(), Span{});
        whole_ = false;
        maker_.run([this, c = std::move(c)] { film_.add(c); });
    }

    void write(const std::vector<uint8_t>& bytes)
    {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                failure_ = std::strerror(n < 0 ? errno : ENOSPC);
                return;
            }
            done += std::size_t(n);
        }
    }

    std::string path_;
    int fd_;
    double per_refresh_;  // hundredths of a second
    std::string failure_;

    bool started_ = false;
    int64_t first_ = 0;    // the refresh of the first picture: the film's start
    int64_t written_ = 0;  // the film's time where the pending picture begins

    // The latest picture, and the rows in which it differs from the last one written.
    std::vector<uint8_t> pending_;
    int pending_w_ = 0, pending_h_ = 0;
    int pending_shape_w_ = 4, pending_shape_h_ = 3;
    bool pending_text_ = false;
    raster::Palette pending_palette_{};
    std::vector<Span> dirty_;
    bool whole_ = true;

    Film film_;
    // The film's own thread: it makes the frames in order, beside the run.
    Workers maker_{"vantrel-film", 1, 64};
};

}  // namespace

std::unique_ptr<Sink> open_recording(const std::string& path, double refreshes_per_second, aspect::Aspect aspect,
                                     std::string& why)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        why = std::strerror(errno);
        return nullptr;
    }
    return std::make_unique<Recording>(path, fd, refreshes_per_second, aspect);
}
