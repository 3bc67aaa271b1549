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
// tables are known; it is most of a megabyte for the whole demonstration.
//
// The run's own thread only copies each picture where the machine says it
// may have changed. The rest is done on threads of the recording's own, each
// handing its work on to the next: comparing each picture with the one
// before, bringing what changed to the film's screen, finding where the
// screen changed and making the frames, and coding them.
#include "outputs/record.h"

#include <fcntl.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "outputs/gif.h"
#include "outputs/place.h"
#include "outputs/rows.h"
#include "outputs/workers.h"

namespace {
constexpr int64_t shortest = 2;    // hundredths
constexpr int64_t farewell = 100;  // the last picture stays a second

using rows::difference;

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

// A picture's size, the shape it is shown at, its mode and its colours:
// what a picture must share with the one before for only its changes to be
// kept.
struct Kind {
    int width = 0, height = 0;
    int shape_width = 4, shape_height = 3;
    bool text = false;
    raster::Palette palette{};
    bool operator==(const Kind&) const = default;

    static Kind of(const Picture& p) { return {p.width, p.height, p.aspect_width, p.aspect_height, p.text, *p.palette}; }
    // A picture of this kind over `pixels`.
    Picture picture(const uint8_t* pixels) const
    {
        return {width, height, pixels, &palette, text, shape_width, shape_height};
    }
};

// What changed in the picture since the last frame: all of it when the
// picture's mode, size or colours changed; else the runs of pixels that
// changed from each picture to the next, in the order they did, so that a
// later run over the same pixels stands.
struct Change {
    int64_t lasted = 0;  // hundredths the picture lasts
    Kind kind;
    bool whole = false;
    // The whole picture (and maybe more, unused); or the runs, each its
    // row, first and last column (two bytes each) and then its pixels.
    Bytes pixels;
    std::size_t size = 0;  // bytes of the runs
};

// A run of pixels in a row, as changes and screenfuls hold them: its row,
// first and last column, two bytes each, and then its pixels.
struct Run {
    int y, left, right;
    int length() const { return right - left + 1; }
};
constexpr std::size_t run_head = 6;

// Writes the run's numbers at `out`, put together in a register: stored as
// three halves and read back whole, they would wait on each other.
void put_head(uint8_t* out, int y, int left, int right)
{
    static_assert(std::endian::native == std::endian::little);
    const uint64_t head = uint64_t(uint16_t(y)) | uint64_t(uint16_t(left)) << 16 | uint64_t(uint16_t(right)) << 32;
    std::memcpy(out, &head, run_head);
}

// Each of the runs in the first `size` bytes of `runs`, in order, as
// `f(run, its pixels)`.
template <class F>
void each_run(const Bytes& runs, std::size_t size, F f)
{
    for (const uint8_t *in = runs.data(), *end = in + size; in < end;) {
        uint64_t head = 0;
        std::memcpy(&head, in, run_head);
        const Run r{int(head & 0xffff), int(head >> 16 & 0xffff), int(head >> 32 & 0xffff)};
        f(r, in + run_head);
        in += run_head + std::size_t(r.length());
    }
}

// A coder's tables, made on its own thread when it first codes: as a
// thread's own object they would be part of the memory of every thread the
// run starts, set up by the run's thread as it starts them.
gif::Lzw& coder_lzw()
{
    thread_local std::unique_ptr<gif::Lzw> lzw;
    if (!lzw)
        lzw = std::make_unique<gif::Lzw>();
    return *lzw;
}

// What the film's screen is to show next, in the numbers of its mode: all
// of it, or its rows where it may have changed.
struct Screenful {
    int64_t lasted = 0;  // hundredths
    bool whole = false;
    bool text = false;       // in the text screen's numbers
    int transparent = -1;    // one past the numbers given so far (none past 256)
    // The whole screen; or runs, each its row, first and last column (two
    // bytes each) and then its pixels.
    Bytes pixels;
    std::size_t size = 0;  // bytes of the runs
};

// The film as it is made, on two threads of its own beside the run: one
// brings each picture to the film's screen (its last picture written, the
// picture's size, shape and colours), the other keeps what a viewer shows
// after the last frame and makes the frames, which the coders code.
class Film {
public:
    explicit Film(aspect::Aspect aspect) : aspect_(aspect) {}

    // On the first of the film's threads, a change after the other.
    void add(const Change& c);
    // The finished file, once the film's threads and the coders are done;
    // nothing when one of them failed.
    gif::Pieces file();
    // Waits for the film's work; what failed, if anything did.
    std::string wait();

private:
    // On the first thread.
    void choose_screen(const Change& c);
    void take(const Change& c);
    void scale_all(aspect::Scaler& scaler, const Picture& p, Screenful& s);
    void mark_changes(const aspect::Scaler& scaler, bool whole);
    void scale_changes(aspect::Scaler& scaler, const Picture& p, Screenful& s);
    // On the second.
    void show(Screenful& s);
    void changes(Screenful& s);
    Bytes copy(int left, int top, int w, int h);
    void code(Bytes pixels, int w, int h, bool text);
    // A rectangle of the screen that changed: its pixels now, and in each
    // row the columns that changed, with their pixels before, one row's
    // after the other.
    struct Rectangle {
        Bytes now, was;
        std::vector<Span> changed;
        int width, height;
    };
    int see_through(const Rectangle& r, int transparent, Bytes& seen);
    void give(Rectangle& r);
    static int highest(const uint8_t* pixels, std::size_t n);

    aspect::Aspect aspect_;
    int screen_w_ = 0, screen_h_ = 0;

    // The first thread's: the picture of the last frame, in its own pixels,
    // and the rows that may differ in the one to come; the modes; the
    // picture's place on the screen, and what the screen was painted for.
    std::vector<uint8_t> source_;
    Kind source_kind_;
    std::vector<Span> dirty_;
    Mode graphics_, text_;
    bool painted_ = false, painted_text_ = false;
    int painted_w_ = 0, painted_h_ = 0;
    int out_w_ = 0, out_h_ = 0, left_ = 0, top_ = 0;
    std::vector<Span> screen_dirty_;  // the screen's rows that may change

    // The second thread's: what a viewer shows after the last frame; where
    // it changed, and to what.
    alignas(64) std::vector<uint8_t> canvas_;
    std::vector<Span> changed_;
    std::vector<const uint8_t*> changed_to_;
    // The frames in order, coded as the coders get to them; the text
    // screen's at the end.
    std::deque<gif::Frame> frames_;
    struct Later {
        std::size_t frame;
        Bytes pixels;
        int width, height;
    };
    std::vector<Later> later_;

    alignas(64) Buffers buffers_;
    alignas(64) Workers coders_{"vantrel-coder", 3, 12};
    alignas(64) Workers framer_{"vantrel-frames", 1, 16};  // gone before the coders it gives work
};

void Film::add(const Change& c)
{
    if (screen_w_ == 0)
        choose_screen(c);
    take(c);
    Mode& mode = source_kind_.text ? text_ : graphics_;
    const Picture p = source_kind_.picture(source_.data());
    mode.prepare(p, aspect_);
    aspect::Scaler& scaler = *mode.scaler;
    scaler.palette(source_kind_.palette);
    out_w_ = scaler.to_width();
    out_h_ = scaler.to_height();
    left_ = (screen_w_ - out_w_) / 2;
    top_ = (screen_h_ - out_h_) / 2;
    Screenful s{c.lasted, false, source_kind_.text, -1, {}, 0};
    if (!painted_ || painted_text_ != source_kind_.text || out_w_ != painted_w_ || out_h_ != painted_h_) {
        scale_all(scaler, p, s);
    } else {
        mark_changes(scaler, c.whole);
        scale_changes(scaler, p, s);
    }
    // Transparent where nothing changed: one past the colours numbered,
    // so that no change can be taken for it.
    const int colours = int(scaler.colours().size());
    s.transparent = colours < 256 ? colours : -1;
    framer_.run([this, s = std::move(s)]() mutable { show(s); });
}

// The film's screen is as large as the first picture and a page, each as
// shown: at the monitor's aspect 640 × 480 (or 1280 × 480 for a picture
// shown at 8:3, explore mode's); in the pages' own pixels the text screen
// may be larger than a page. A smaller picture sits in the middle.
void Film::choose_screen(const Change& c)
{
    const Picture first = c.kind.picture(nullptr);
    const auto [w, h] = aspect::shown_size(first, aspect_);
    const auto [page_w, page_h] = aspect::shown_size({raster::width, raster::height}, aspect_);
    screen_w_ = std::max(w, page_w);
    screen_h_ = std::max(h, page_h);
    // Eight bytes to spare: rows are read eight pixels at a time.
    canvas_.assign(std::size_t(screen_w_) * std::size_t(screen_h_) + 8, 0);
    screen_dirty_.assign(std::size_t(screen_h_), {});
    changed_.assign(std::size_t(screen_h_), {});
    changed_to_.assign(std::size_t(screen_h_), nullptr);
}

void Film::take(const Change& c)
{
    if (c.whole) {
        source_.assign(c.pixels.begin(), c.pixels.begin() + std::ptrdiff_t(c.kind.width) * c.kind.height);
        source_kind_ = c.kind;
        dirty_.assign(std::size_t(c.kind.height), {});
        return;
    }
    each_run(c.pixels, c.size, [&](const Run& r, const uint8_t* pixels) {
        std::memcpy(&source_[std::size_t(r.y) * std::size_t(source_kind_.width) + std::size_t(r.left)], pixels,
                    std::size_t(r.length()));
        dirty_[std::size_t(r.y)].add(r.left, r.right);
    });
}

// The whole screen, in the picture's mode: the first frame, and every
// change between graphics and text.
void Film::scale_all(aspect::Scaler& scaler, const Picture& p, Screenful& s)
{
    const bool border = out_w_ < screen_w_ || out_h_ < screen_h_;
    const uint8_t black = border ? scaler.number({0, 0, 0}) : 0;
    const std::size_t size = std::size_t(screen_w_) * std::size_t(screen_h_);
    s.whole = true;
    s.pixels = buffers_.take(size);
    std::fill_n(s.pixels.begin(), size, black);
    for (int y = 0; y < out_h_; ++y) {
        const int sy = y + top_;
        if (sy < 0 || sy >= screen_h_)
            continue;
        const int l = std::max(0, -left_), r = std::min(out_w_, screen_w_ - left_) - 1;
        scaler.scale_span(p, y, l, r, &s.pixels[std::size_t(sy) * std::size_t(screen_w_) + std::size_t(left_ + l)]);
    }
    std::fill(dirty_.begin(), dirty_.end(), Span{});
    painted_ = true;
    painted_text_ = source_kind_.text;
    painted_w_ = out_w_;
    painted_h_ = out_h_;
}

// The screen's rows that may have changed, from the picture's rows that did.
void Film::mark_changes(const aspect::Scaler& scaler, bool whole)
{
    const aspect::Axis &cols = scaler.columns(), &rows = scaler.rows();
    for (int y = 0; y < source_kind_.height; ++y) {
        Span d = dirty_[std::size_t(y)];
        dirty_[std::size_t(y)] = {};
        if (whole)
            d = {0, source_kind_.width - 1};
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

// The new screen where it may have changed, row by row.
void Film::scale_changes(aspect::Scaler& scaler, const Picture& p, Screenful& s)
{
    std::size_t size = 0;
    for (const Span& d : screen_dirty_)
        if (!d.empty())
            size += run_head + std::size_t(d.right - d.left + 1);
    s.pixels = buffers_.take(size);
    uint8_t* out = s.pixels.data();
    for (int sy = 0; sy < screen_h_; ++sy) {
        Span& d = screen_dirty_[std::size_t(sy)];
        if (d.empty())
            continue;
        put_head(out, sy, d.left, d.right);
        scaler.scale_span(p, sy - top_, d.left - left_, d.right - left_, out + run_head);
        out += run_head + std::size_t(d.right - d.left + 1);
        d = {};
    }
    s.size = std::size_t(out - s.pixels.data());
}

void Film::show(Screenful& s)
{
    if (!s.whole) {
        changes(s);
        return;
    }
    const std::size_t size = std::size_t(screen_w_) * std::size_t(screen_h_);
    std::copy_n(s.pixels.begin(), size, canvas_.begin());
    frames_.push_back({0, 0, screen_w_, screen_h_, s.lasted, -1, {}});
    code(std::move(s.pixels), screen_w_, screen_h_, s.text);
}

// A frame of what changed on the screen.
void Film::changes(Screenful& s)
{
    const std::size_t stride = std::size_t(screen_w_);
    // Where the new pixels differ from what is on the screen.
    int top = screen_h_, bottom = -1, left = screen_w_, right = -1;
    std::size_t was_bytes = 0;
    each_run(s.pixels, s.size, [&](const Run& run, const uint8_t* now) {
        const auto [sy, l, r] = run;
        const Span c = difference(now, &canvas_[std::size_t(sy) * stride + std::size_t(l)], r - l + 1);
        if (c.empty())
            return;
        changed_[std::size_t(sy)] = {c.left + l, c.right + l};
        changed_to_[std::size_t(sy)] = now + c.left;
        was_bytes += std::size_t(c.right - c.left + 1);
        top = std::min(top, sy);
        bottom = std::max(bottom, sy);
        left = std::min(left, c.left + l);
        right = std::max(right, c.right + l);
    });
    if (bottom < 0) {
        frames_.back().delay += s.lasted;  // back to what is already on screen
        buffers_.give(std::move(s.pixels));
        return;
    }
    // The rectangle as it is now, and, in each of its rows, where it
    // changed and what was there before; of these, a coder makes the
    // frame's pixels.
    Rectangle rect{{}, buffers_.take(was_bytes), {}, right - left + 1, bottom - top + 1};
    rect.changed.resize(std::size_t(rect.height));
    uint8_t* was = rect.was.data();
    for (int sy = top; sy <= bottom; ++sy) {
        Span& c = changed_[std::size_t(sy)];
        if (c.empty())
            continue;
        const std::size_t at = std::size_t(sy) * stride + std::size_t(c.left), n = std::size_t(c.right - c.left + 1);
        was = std::copy_n(&canvas_[at], n, was);
        std::memcpy(&canvas_[at], changed_to_[std::size_t(sy)], n);
        rect.changed[std::size_t(sy - top)] = {c.left - left, c.right - left};
        c = {};
    }
    buffers_.give(std::move(s.pixels));
    rect.now = copy(left, top, rect.width, rect.height);
    const int transparent = s.transparent;
    frames_.push_back({left, top, rect.width, rect.height, s.lasted, -1, {}});
    gif::Frame* frame = &frames_.back();  // stays put: the frames are a deque
    if (s.text) {
        Bytes seen;
        frame->transparent = see_through(rect, transparent, seen);
        later_.push_back({frames_.size() - 1, frame->transparent >= 0 ? std::move(seen) : std::move(rect.now),
                          rect.width, rect.height});
        give(rect);
        return;
    }
    coders_.run([this, rect = std::move(rect), transparent, frame]() mutable {
        const int w = rect.width, h = rect.height;
        Bytes seen;
        frame->transparent = see_through(rect, transparent, seen);
        const Bytes& pixels = frame->transparent >= 0 ? seen : rect.now;
        const int symbols = frame->transparent >= 0 ? frame->transparent + 1
                                                    : highest(pixels.data(), std::size_t(w) * std::size_t(h)) + 1;
        coder_lzw().encode({pixels.data(), w, h, w}, gif::code_size(symbols), frame->data);
        buffers_.give(std::move(seen));
        give(rect);
    });
}

void Film::give(Rectangle& r)
{
    buffers_.give(std::move(r.now));
    buffers_.give(std::move(r.was));
}

// `w` × `h` pixels of the canvas from (left, top) on.
Bytes Film::copy(int left, int top, int w, int h)
{
    Bytes r = buffers_.take(std::size_t(w) * std::size_t(h));
    for (int y = 0; y < h; ++y)
        std::memcpy(&r[std::size_t(y) * std::size_t(w)],
                    &canvas_[std::size_t(top + y) * std::size_t(screen_w_) + std::size_t(left)], std::size_t(w));
    return r;
}

// Of the two ways to write a rectangle that changed, all of it as it is now,
// or only the pixels that changed with the rest transparent, the one with
// fewer changes of colour along the rows codes smaller, all but always:
// LZW's codes go mostly to them. Returns the transparent number when that
// way is shorter, `seen` then holding its pixels; else -1.
int Film::see_through(const Rectangle& r, int transparent, Bytes& seen)
{
    if (transparent < 0)
        return -1;
    const int w = r.width;
    seen = buffers_.take(std::size_t(w) * std::size_t(r.height));
    long opaque = 0, seen_through = 0;
    const uint8_t* was = r.was.data();
    for (int y = 0; y < r.height; ++y) {
        const uint8_t* n = &r.now[std::size_t(y) * std::size_t(w)];
        uint8_t* row = &seen[std::size_t(y) * std::size_t(w)];
        opaque += rows::edges(n, 0, w - 1);
        // Outside the columns that changed, the row is as it was.
        const Span c = r.changed[std::size_t(y)];
        std::memset(row, transparent, std::size_t(w));
        if (c.empty())
            continue;
        const int length = c.right - c.left + 1;
        rows::see_through(n + c.left, was, length, uint8_t(transparent), row + c.left);
        was += length;
        seen_through += rows::edges(row, std::max(c.left - 1, 0), std::min(c.right + 1, w - 1));
    }
    return seen_through < opaque ? transparent : -1;
}

// The last frame's pixels as they are, coded on a coder's thread. The text
// screen's colours are numbered after the graphics' in the film's table,
// which is known only at the end: its frames, a few, wait till then.
void Film::code(Bytes pixels, int w, int h, bool text)
{
    if (text) {
        later_.push_back({frames_.size() - 1, std::move(pixels), w, h});
        return;
    }
    std::vector<uint8_t>* out = &frames_.back().data;  // stays put: the frames are a deque
    coders_.run([this, pixels = std::move(pixels), w, h, out]() mutable {
        const int symbols = highest(pixels.data(), std::size_t(w) * std::size_t(h)) + 1;
        coder_lzw().encode({pixels.data(), w, h, w}, gif::code_size(symbols), *out);
        buffers_.give(std::move(pixels));
    });
}

int Film::highest(const uint8_t* pixels, std::size_t n)
{
    uint8_t most = 0;
    for (std::size_t i = 0; i < n; ++i)
        most = std::max(most, pixels[i]);
    return most;
}

std::string Film::wait()
{
    framer_.wait();
    coders_.wait();
    return framer_.failure() + coders_.failure();
}

gif::Pieces Film::file()
{
    framer_.wait();
    if (!framer_.failure().empty())
        return {};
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
    // Each frame on a coder: the end of the run waits for them.
    for (Later& l : later_)
        coders_.run([this, &l, number] {
            gif::Frame& f = frames_[l.frame];
            const std::size_t n = std::size_t(l.width) * std::size_t(l.height);
            std::array<std::size_t, 256> count{};
            for (std::size_t i = 0; i < n; ++i)
                ++count[l.pixels[i]];
            // The lowest number the frame's own pixels leave free stands for "as it was".
            std::array<bool, 257> used{};
            for (int v = 0; v < 256; ++v)
                if (count[std::size_t(v)] && v != f.transparent)
                    used[number[std::size_t(v)]] = true;
            const int free = int(std::find(used.begin(), used.end(), false) - used.begin());
            std::array<uint8_t, 256> to = number;
            if (f.transparent >= 0) {
                to[std::size_t(f.transparent)] = uint8_t(free);
                f.transparent = free;
            }
            for (std::size_t i = 0; i < n; ++i)
                l.pixels[i] = to[l.pixels[i]];
            coder_lzw().encode({l.pixels.data(), l.width, l.height, l.width},
                               gif::code_size(highest(l.pixels.data(), n) + 1), f.data);
        });
    coders_.wait();
    later_.clear();
    if (!coders_.failure().empty())
        return {};
    gif::Lzw lzw;
    if (frames_.empty()) {
        // A film of nothing: one black screen.
        screen_w_ = aspect_ == aspect::Aspect::monitor ? aspect::width : raster::width;
        screen_h_ = aspect_ == aspect::Aspect::monitor ? aspect::height : raster::height;
        std::vector<uint8_t> black(std::size_t(screen_w_) * std::size_t(screen_h_) + 8, 0);
        frames_.push_back({0, 0, screen_w_, screen_h_, farewell, -1, {}});
        lzw.encode({black.data(), screen_w_, screen_h_, screen_w_}, 2, frames_.back().data);
        table.push_back({0, 0, 0});
    }
    return gif::pieces(screen_w_, screen_h_, table, frames_);
}

// A picture as the run's thread hands it on: where it may differ from the
// one handed on before it, with its pixels there; or all of it.
struct Shot {
    int64_t refresh = 0;
    Kind kind;
    bool whole = false;
    Bytes pixels;          // the picture; or runs
    std::size_t size = 0;  // bytes of the runs
};

class Recording final : public Sink {
public:
    Recording(std::string path, double refreshes_per_second, aspect::Aspect aspect)
        : path_(std::move(path)), per_refresh_(100.0 / refreshes_per_second), film_(aspect)
    {
    }
    ~Recording() override
    {
        // Never finished (memory ran out on the way): no empty file is left.
        if (fd_ >= 0) {
            ::close(fd_);
            forget_file();
        }
    }

    // The file, once all the rest is there: should memory be short, no
    // file is made (or emptied) for nothing.
    bool open(std::string& why)
    {
        fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        created_ = fd_ >= 0;
        if (!created_ && errno == EEXIST)
            fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd_ < 0)
            why = std::strerror(errno);
        return fd_ >= 0;
    }
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;

    // On the run's thread: no more than a copy of where the picture may
    // have changed, for the recording's own thread to compare.
    void frame(const Picture& picture, int64_t refresh) override
    {
        // All of it where the machine cannot say where it changed, or when
        // it is of another kind than the picture before.
        const Kind kind = Kind::of(picture);
        Shot s{refresh, kind, !picture.changed || !(kind == handed_kind_), {}, 0};
        handed_kind_ = kind;
        const std::size_t w = std::size_t(picture.width);
        if (s.whole) {
            s.size = w * std::size_t(picture.height);
            s.pixels = shots_.take(s.size);
            std::copy_n(picture.pixels, s.size, s.pixels.begin());
        } else {
            for (int y = 0; y < picture.height; ++y)
                if (const Span d = picture.changed[y]; !d.empty())
                    s.size += run_head + std::size_t(d.right - d.left + 1);
            s.pixels = shots_.take(s.size);
            uint8_t* out = s.pixels.data();
            for (int y = 0; y < picture.height; ++y) {
                const Span d = picture.changed[y];
                if (d.empty())
                    continue;
                const std::size_t n = std::size_t(d.right - d.left + 1);
                put_head(out, y, d.left, d.right);
                std::memcpy(out + run_head, picture.pixels + std::size_t(y) * w + std::size_t(d.left), n);
                out += run_head + n;
            }
        }
        shots_batch_.push_back(std::move(s));
        if (shots_batch_.size() >= shots_per_hand)
            hand_shots();
    }

    void finish(int64_t refresh) override
    {
        if (fd_ < 0)
            return;
        hand_shots();
        keeper_.wait();
        // The recording's own thread is done: what it kept is the run's now.
        if (keeper_.failure().empty()) {
            if (started_)
                settle(at(refresh) - written_ + farewell);
            hand_over();
        }
        maker_.wait();
        bool written = false;
        gif::Pieces film;
        if (keeper_.failure().empty() && maker_.failure().empty())
            film = film_.file();  // which waits for the rest of the film's work
        // Each part that failed says so; the first says why, in the README's words.
        std::string why;
        for (const std::string& failure : {keeper_.failure(), maker_.failure(), film_.wait()})
            if (why.empty())
                why = failure == std::bad_alloc().what() ? "out of memory" : failure;
        if (!why.empty())
            failure_ = why;
        else
            written = write(film);
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0 && failure_.empty())
            failure_ = std::strerror(errno);
        if (!written)
            forget_file();
    }

    void cut_short(std::string_view why) override { cut_short_ = why; }

    std::string failure() const override
    {
        const std::string& why = failure_.empty() ? cut_short_ : failure_;
        return why.empty() ? "" : "the recording " + path_ + " is incomplete: " + why;
    }

private:
    // A film that could not be made leaves no empty file behind, when the
    // run made the file (what was there before is not taken away).
    void forget_file() const
    {
        struct stat st{};
        if (created_ && ::stat(path_.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0)
            ::unlink(path_.c_str());
    }

    // The film's time, in whole hundredths, when the picture of `refresh`
    // appears; held by an int64_t whatever the run's length and pace.
    int64_t at(int64_t refresh) const
    {
        const double t = std::round(double(refresh - first_) * per_refresh_);
        constexpr double most = 4e18;
        return t >= 0 && t < most ? int64_t(t) : t < 0 ? 0 : int64_t(most);
    }

    // The shots so far go to the recording's own thread, a few at a time.
    void hand_shots()
    {
        if (shots_batch_.empty())
            return;
        keeper_.run([this, batch = std::move(shots_batch_)]() mutable {
            for (Shot& s : batch) {
                keep(s);
                shots_.give(std::move(s.pixels));
            }
        });
        shots_batch_.clear();
    }

    // On the recording's own thread, a shot after the other: where the
    // picture differs from the pending one goes into the pending picture
    // and into the change that will carry it. The rows above the first
    // that differs are the same: should the pending picture be written,
    // that is seen there.
    void keep(const Shot& s)
    {
        if (!started_) {
            started_ = true;
            first_ = s.refresh;
            take_whole(s);
            return;
        }
        if (!(s.kind == pending_kind_)) {
            settle_if_due(s.refresh);
            take_whole(s);
            return;
        }
        const std::size_t w = std::size_t(s.kind.width);
        bool differs = false;
        auto compare = [&](int y, int left, int right, const uint8_t* in) {
            uint8_t* row = pending_.data() + std::size_t(y) * w + std::size_t(left);
            const Span d = difference(in, row, right - left + 1);
            if (d.empty())
                return;
            if (!differs) {
                differs = true;
                settle_if_due(s.refresh);
            }
            std::memcpy(row + d.left, in + d.left, std::size_t(d.right - d.left + 1));
            put_run(y, left + d.left, left + d.right, in + d.left);
        };
        if (s.whole) {
            for (int y = 0; y < s.kind.height; ++y)
                compare(y, 0, s.kind.width - 1, s.pixels.data() + std::size_t(y) * w);
        } else {
            each_run(s.pixels, s.size,
                     [&](const Run& r, const uint8_t* pixels) { compare(r.y, r.left, r.right, pixels); });
        }
        // Else the screen did not really change: the picture just lasts longer.
    }

    // The picture, all of it in the shot, becomes the pending one.
    void take_whole(const Shot& s)
    {
        pending_.assign(s.pixels.begin(), s.pixels.begin() + std::ptrdiff_t(s.size));
        pending_kind_ = s.kind;
        whole_ = true;
        runs_.size = 0;
    }

    // Pixels `left` to `right` of row `y` changed to `pixels`.
    void put_run(int y, int left, int right, const uint8_t* pixels)
    {
        const std::size_t n = std::size_t(right - left + 1), need = runs_.size + run_head + n;
        if (need > runs_.pixels.size())
            grow_runs(need);
        uint8_t* out = runs_.pixels.data() + runs_.size;
        put_head(out, y, left, right);
        std::memcpy(out + run_head, pixels, n);
        runs_.size = need;
    }

    [[gnu::noinline]] void grow_runs(std::size_t need)
    {
        Bytes more = changes_.take(std::max(need, 2 * runs_.pixels.size()));
        std::copy_n(runs_.pixels.begin(), runs_.size, more.begin());
        changes_.give(std::move(runs_.pixels));
        runs_.pixels = std::move(more);
    }

    // A picture that differs from the pending one has come at `refresh`:
    // the pending picture becomes part of the film if it lasted long
    // enough to be seen.
    void settle_if_due(int64_t refresh)
    {
        if (const int64_t lasted = at(refresh) - written_; lasted >= shortest)
            settle(lasted);
    }

    // The pending picture becomes part of the film and lasts `lasted`
    // hundredths: what changed goes to the film's thread.
    void settle(int64_t lasted)
    {
        written_ += lasted;
        Change c{lasted, pending_kind_, whole_, {}, 0};
        if (whole_) {
            c.pixels = changes_.take(pending_.size());
            std::copy(pending_.begin(), pending_.end(), c.pixels.begin());
        } else {
            c.pixels = std::exchange(runs_.pixels, changes_.take(std::max<std::size_t>(runs_.size, 4096)));
            c.size = runs_.size;
        }
        runs_.size = 0;
        whole_ = false;
        batch_.push_back(std::move(c));
        if (batch_.size() >= batch_size)
            hand_over();
    }

    // The changes so far go to the film's thread, a few at a time: waking
    // a thread costs more than most changes do.
    void hand_over()
    {
        if (batch_.empty())
            return;
        maker_.run([this, batch = std::move(batch_)]() mutable {
            for (Change& c : batch) {
                film_.add(c);
                changes_.give(std::move(c.pixels));
            }
        });
        batch_.clear();
    }

    bool write(const gif::Pieces& film)
    {
        std::vector<iovec> left;
        left.reserve(film.pieces.size());
        for (const auto piece : film.pieces)
            if (!piece.empty())
                left.push_back({const_cast<uint8_t*>(piece.data()), piece.size()});
        for (std::size_t at = 0; at < left.size();) {
            const ssize_t n = ::writev(fd_, &left[at], int(std::min<std::size_t>(left.size() - at, IOV_MAX)));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                failure_ = std::strerror(n < 0 ? errno : ENOSPC);
                return false;
            }
            // Past what was written, which may end inside a piece.
            for (std::size_t done = std::size_t(n); done > 0;) {
                iovec& v = left[at];
                const std::size_t part = std::min(done, v.iov_len);
                v.iov_base = static_cast<uint8_t*>(v.iov_base) + part;
                v.iov_len -= part;
                done -= part;
                if (v.iov_len == 0)
                    ++at;
            }
        }
        return true;
    }

    std::string path_;
    int fd_ = -1;
    bool created_ = false;  // the run made the file
    double per_refresh_;  // hundredths of a second
    std::string failure_;
    std::string cut_short_;

    bool started_ = false;
    int64_t first_ = 0;    // the refresh of the first picture: the film's start
    int64_t written_ = 0;  // the film's time where the pending picture begins

    // The latest picture, and how it differs from the last one written:
    // wholly, or by the runs that changed since.
    std::vector<uint8_t> pending_;
    Kind pending_kind_;
    bool whole_ = true;
    Change runs_;

    Buffers changes_;  // for the pixels of what changed, on their way to the film
    static constexpr std::size_t batch_size = 4;
    std::vector<Change> batch_;
    alignas(64) Film film_;
    // The film's first thread: it takes the changes in order, beside the run.
    alignas(64) Workers maker_{"vantrel-film", 1, 16};

    // The run's thread's: the shots not yet handed on, and the kind of the
    // last picture.
    alignas(64) Kind handed_kind_;
    std::vector<Shot> shots_batch_;
    static constexpr std::size_t shots_per_hand = 8;
    alignas(64) Buffers shots_;
    // The recording's own thread, which keeps the pending picture; gone
    // before the film's threads that it gives work.
    alignas(64) Workers keeper_{"vantrel-record", 1, 16};
};

}  // namespace

std::unique_ptr<Sink> open_recording(const std::string& path, double refreshes_per_second, aspect::Aspect aspect,
                                     std::string& why)
{
#if defined(__GLIBC__)
    // Memory freed is kept for the next use, not handed back to the system:
    // the film's pictures come and go by the hundred kilobytes, and a page
    // the system maps afresh costs more than the work done in it.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
    auto recording = std::make_unique<Recording>(path, refreshes_per_second, aspect);
    if (!recording->open(why))
        return nullptr;
    return recording;
}

bool can_record_to(const std::string& path, std::string& why) { return can_create_file(path, why); }
