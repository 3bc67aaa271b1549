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
// All of it is done as each picture comes, on the run's own thread: the
// picture is compared with the one before, and when that one has lasted
// long enough to be seen, the rows where it changed are brought to the
// film's screen and the frame is made and coded.
#include "outputs/record.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "outputs/gif.h"
#include "outputs/rows.h"

namespace {
constexpr int64_t shortest = 2;    // hundredths
constexpr int64_t farewell = 100;  // the last picture stays a second

// Eight pixels as one word.
uint64_t eight(const uint8_t* p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// Which of two words' pixels differ, as a one in the lowest bit of each
// byte that does; and how many do. Counting changes of colour a word at a
// time keeps the choice of a frame's form from costing more than its coding.
uint64_t differing(uint64_t a, uint64_t b)
{
    uint64_t d = a ^ b;
    // Every bit of a byte ORed into its lowest.
    d |= d >> 4;
    d |= d >> 2;
    d |= d >> 1;
    return d & 0x0101010101010101ull;
}

int count(uint64_t ones) { return int((ones * 0x0101010101010101ull) >> 56); }

// How often the colour changes along `n` pixels of row `now`.
long changes_of_colour(const uint8_t* now, int n)
{
    long changes = 0;
    int x = 0;
    for (; x + 9 <= n; x += 8)
        changes += count(differing(eight(now + x), eight(now + x + 1)));
    for (; x + 1 < n; ++x)
        changes += now[x] != now[x + 1];
    return changes;
}

// How often the colour changes along `n` pixels of row `now` with the
// pixels that equal `was` made `transparent`.
long changes_seen_through(const uint8_t* now, const uint8_t* was, int n, uint8_t transparent)
{
    const uint64_t clear = transparent * 0x0101010101010101ull;
    auto seen = [&](uint64_t v, uint64_t w) {
        const uint64_t changed = differing(v, w) * 0xff;
        return (v & changed) | (clear & ~changed);
    };
    long changes = 0;
    int x = 0;
    for (; x + 9 <= n; x += 8)
        changes += count(differing(seen(eight(now + x), eight(was + x)), seen(eight(now + x + 1), eight(was + x + 1))));
    for (; x + 1 < n; ++x) {
        const uint8_t s = now[x] != was[x] ? now[x] : transparent;
        const uint8_t t = now[x + 1] != was[x + 1] ? now[x + 1] : transparent;
        changes += s != t;
    }
    return changes;
}

int highest(const uint8_t* pixels, std::size_t n) { return *std::max_element(pixels, pixels + n); }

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

// The film's screen and its frames.
class Film {
public:
    explicit Film(aspect::Aspect aspect) : aspect_(aspect) {}

    // `picture` is on the screen for `lasted` hundredths. Of its rows, those
    // in `changed` may differ from the picture added before it; all may when
    // `whole`.
    void add(const Picture& picture, const std::vector<Span>& changed, bool whole, int64_t lasted);
    // The finished file.
    std::vector<uint8_t> file();

private:
    void choose_screen(const Picture& picture);
    void paint(aspect::Scaler& scaler, const Picture& picture, int64_t lasted);
    void rescale(aspect::Scaler& scaler, const Picture& picture, const std::vector<Span>& changed, bool whole);
    void show_changes(int64_t lasted, int transparent, bool text);
    void code(gif::Frame& frame, const uint8_t* pixels, std::size_t count, bool text);

    aspect::Aspect aspect_;
    int screen_w_ = 0, screen_h_ = 0;
    // Each mode's colours as the film numbers them, and how its pictures
    // become the film's.
    std::optional<aspect::Scaler> graphics_, text_;
    // Where the last picture sits on the screen, and what the screen was
    // last painted for.
    int left_ = 0, top_ = 0;
    bool painted_ = false, painted_text_ = false;
    int painted_w_ = 0, painted_h_ = 0;
    // The screen as the latest picture makes it, and in each of its rows
    // where it may differ from what a viewer shows after the last frame.
    std::vector<uint8_t> next_, shown_;
    std::vector<Span> dirty_;
    // In each row, where the screen changed since the last frame, as the
    // frame being made is found.
    std::vector<Span> changes_;
    std::vector<uint8_t> frame_;  // its pixels; as large as the largest yet
    std::vector<gif::Frame> frames_;
    // The text screen's frames wait for the film's table, known at the end:
    // its colours are numbered after the graphics'.
    struct Later {
        std::size_t frame;
        std::vector<uint8_t> pixels;
    };
    std::vector<Later> later_;
    gif::Coder coder_;
};

// The film's screen is as large as the first picture and a page, each as
// shown: at the monitor's aspect 640 × 480 (or 1280 × 480 for a picture
// shown at 8:3, explore mode's); in the pages' own pixels the text screen
// may be larger than a page. A smaller picture sits in the middle.
void Film::choose_screen(const Picture& picture)
{
    const auto [w, h] = aspect::shown_size(picture, aspect_);
    const auto [page_w, page_h] = aspect::shown_size({raster::width, raster::height}, aspect_);
    screen_w_ = std::max(w, page_w);
    screen_h_ = std::max(h, page_h);
    next_.assign(std::size_t(screen_w_) * std::size_t(screen_h_), 0);
    shown_ = next_;
    dirty_.assign(std::size_t(screen_h_), {});
    changes_.assign(std::size_t(screen_h_), {});
}

void Film::add(const Picture& picture, const std::vector<Span>& changed, bool whole, int64_t lasted)
{
    if (screen_w_ == 0)
        choose_screen(picture);
    std::optional<aspect::Scaler>& mode = picture.text ? text_ : graphics_;
    const auto [w, h] = aspect::shown_size(picture, aspect_);
    if (!mode || mode->to_width() != w || mode->to_height() != h)
        mode.emplace(picture.width, picture.height, w, h);
    else if (mode->columns().from != picture.width || mode->rows().from != picture.height)
        mode->resize_source(picture.width, picture.height);
    aspect::Scaler& scaler = *mode;
    scaler.palette(*picture.palette);
    left_ = (screen_w_ - w) / 2;
    top_ = (screen_h_ - h) / 2;
    if (!painted_ || painted_text_ != picture.text || w != painted_w_ || h != painted_h_) {
        paint(scaler, picture, lasted);
        return;
    }
    rescale(scaler, picture, changed, whole);
    // Transparent where nothing changed: one past the colours numbered,
    // so that no change can be taken for it.
    const int colours = int(scaler.colours().size());
    show_changes(lasted, colours < 256 ? colours : -1, picture.text);
}

// The whole screen, in the picture's mode: the first frame, and every
// change between graphics and text.
void Film::paint(aspect::Scaler& scaler, const Picture& picture, int64_t lasted)
{
    const int w = scaler.to_width(), h = scaler.to_height();
    const bool border = w < screen_w_ || h < screen_h_;
    std::fill(next_.begin(), next_.end(), border ? scaler.number({0, 0, 0}) : 0);
    // A picture larger than the screen (a text screen after a first page,
    // in their own pixels) shows its middle.
    const int l = std::max(0, -left_), r = std::min(w, screen_w_ - left_) - 1;
    for (int y = std::max(0, -top_); y < std::min(h, screen_h_ - top_); ++y)
        scaler.scale_span(picture, y, l, r,
                          &next_[std::size_t(y + top_) * std::size_t(screen_w_) + std::size_t(left_ + l)]);
    shown_ = next_;
    std::fill(dirty_.begin(), dirty_.end(), Span{});
    painted_ = true;
    painted_text_ = picture.text;
    painted_w_ = w;
    painted_h_ = h;
    frames_.push_back({0, 0, screen_w_, screen_h_, lasted, -1, {}});
    code(frames_.back(), next_.data(), next_.size(), picture.text);
}

// The screen brought to the picture where its rows changed: each source
// row's columns cover the output rows and columns that read them.
void Film::rescale(aspect::Scaler& scaler, const Picture& picture, const std::vector<Span>& changed, bool whole)
{
    const aspect::Axis &cols = scaler.columns(), &rows = scaler.rows();
    for (int y = 0; y < picture.height; ++y) {
        const Span d = whole ? Span{0, picture.width - 1} : changed[std::size_t(y)];
        if (d.empty())
            continue;
        const int l = std::max(0, cols.out_first[std::size_t(d.left)] + left_);
        const int r = std::min(screen_w_ - 1, cols.out_last[std::size_t(d.right)] + left_);
        const int top = std::max(0, rows.out_first[std::size_t(y)] + top_);
        const int bottom = std::min(screen_h_ - 1, rows.out_last[std::size_t(y)] + top_);
        for (int sy = top; sy <= bottom && l <= r; ++sy)
            dirty_[std::size_t(sy)].add(l, r);
    }
    for (int sy = 0; sy < screen_h_; ++sy)
        if (const Span d = dirty_[std::size_t(sy)]; !d.empty())
            scaler.scale_span(picture, sy - top_, d.left - left_, d.right - left_,
                              &next_[std::size_t(sy) * std::size_t(screen_w_) + std::size_t(d.left)]);
}

// A frame of where the screen changed. Of the two ways to write it, all of
// the rectangle as it is now, or only the pixels that changed with the rest
// transparent, the one with fewer changes of colour along the rows codes
// smaller, all but always: LZW's codes go mostly to them.
void Film::show_changes(int64_t lasted, int transparent, bool text)
{
    const std::size_t stride = std::size_t(screen_w_);
    int top = screen_h_, bottom = -1, left = screen_w_, right = -1;
    for (int sy = 0; sy < screen_h_; ++sy) {
        const Span d = std::exchange(dirty_[std::size_t(sy)], Span{});
        if (d.empty())
            continue;
        const std::size_t at = std::size_t(sy) * stride + std::size_t(d.left);
        const Span c = differing_part(&next_[at], &shown_[at], d.right - d.left + 1);
        if (c.empty())
            continue;
        changes_[std::size_t(sy)] = {d.left + c.left, d.left + c.right};
        top = std::min(top, sy);
        bottom = sy;
        left = std::min(left, d.left + c.left);
        right = std::max(right, d.left + c.right);
    }
    if (bottom < 0) {
        frames_.back().delay += lasted;  // back to what is already on screen
        return;
    }
    const int w = right - left + 1, h = bottom - top + 1;
    const uint8_t clear = uint8_t(transparent);
    bool see_through = false;
    if (transparent >= 0) {
        // Seen through, a row is transparent but where it changed and the
        // pixels beside that.
        long through = 0;
        for (int y = top; y <= bottom; ++y)
            if (const Span c = changes_[std::size_t(y)]; !c.empty()) {
                const int l = std::max(left, c.left - 1), r = std::min(right, c.right + 1);
                const std::size_t at = std::size_t(y) * stride + std::size_t(l);
                through += changes_seen_through(&next_[at], &shown_[at], r - l + 1, clear);
            }
        // The rectangle as it is, counted until it is the larger.
        long opaque = 0;
        for (int y = top; y <= bottom && opaque <= through; ++y)
            opaque += changes_of_colour(&next_[std::size_t(y) * stride + std::size_t(left)], w);
        see_through = through < opaque;
    }
    const std::size_t count = std::size_t(w) * std::size_t(h);
    if (frame_.size() < count)
        frame_.resize(count);
    for (int y = top; y <= bottom; ++y) {
        const std::size_t at = std::size_t(y) * stride;
        const uint8_t *now = &next_[at], *was = &shown_[at];
        uint8_t* out = &frame_[std::size_t(y - top) * std::size_t(w)];
        const Span c = std::exchange(changes_[std::size_t(y)], Span{});
        if (!see_through) {
            std::memcpy(out, now + left, std::size_t(w));
        } else if (c.empty()) {
            std::memset(out, clear, std::size_t(w));
        } else {
            std::memset(out, clear, std::size_t(c.left - left));
            for (int x = c.left; x <= c.right; ++x)
                out[x - left] = now[x] != was[x] ? now[x] : clear;
            std::memset(out + (c.right + 1 - left), clear, std::size_t(right - c.right));
        }
        if (!c.empty())
            std::memcpy(&shown_[at + std::size_t(c.left)], now + c.left, std::size_t(c.right - c.left + 1));
    }
    frames_.push_back({left, top, w, h, lasted, see_through ? transparent : -1, {}});
    code(frames_.back(), frame_.data(), count, text);
}

void Film::code(gif::Frame& frame, const uint8_t* pixels, std::size_t count, bool text)
{
    if (text) {
        later_.push_back({frames_.size() - 1, std::vector<uint8_t>(pixels, pixels + count)});
        return;
    }
    const int symbols = frame.transparent >= 0 ? frame.transparent + 1 : highest(pixels, count) + 1;
    coder_.encode(pixels, count, gif::code_size(symbols), frame.data);
}

std::vector<uint8_t> Film::file()
{
    if (frames_.empty()) {
        // A film of nothing: one black screen.
        screen_w_ = aspect_ == aspect::Aspect::monitor ? aspect::width : raster::width;
        screen_h_ = aspect_ == aspect::Aspect::monitor ? aspect::height : raster::height;
        const std::vector<uint8_t> black(std::size_t(screen_w_) * std::size_t(screen_h_), 0);
        frames_.push_back({0, 0, screen_w_, screen_h_, farewell, -1, {}});
        coder_.encode(black.data(), black.size(), 2, frames_.back().data);
        const raster::Rgb table[] = {{0, 0, 0}};
        return gif::file(screen_w_, screen_h_, table, frames_);
    }
    // The graphics' colours, then the text screen's that are not among them.
    std::vector<raster::Rgb> table;
    if (graphics_)
        table = graphics_->colours();
    std::array<uint8_t, 256> number{};
    if (text_) {
        const auto& text = text_->colours();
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
    }
    for (Later& l : later_) {
        gif::Frame& f = frames_[l.frame];
        // The lowest number the frame's own pixels leave free stands for "as it was".
        std::array<bool, 257> used{};
        for (const uint8_t v : l.pixels)
            if (v != f.transparent)
                used[number[v]] = true;
        std::array<uint8_t, 256> to = number;
        if (f.transparent >= 0) {
            const int free = int(std::find(used.begin(), used.end(), false) - used.begin());
            to[std::size_t(f.transparent)] = uint8_t(free);
            f.transparent = free;
        }
        for (uint8_t& v : l.pixels)
            v = to[v];
        coder_.encode(l.pixels.data(), l.pixels.size(), gif::code_size(highest(l.pixels.data(), l.pixels.size()) + 1),
                      f.data);
    }
    later_.clear();
    return gif::file(screen_w_, screen_h_, table, frames_);
}

}  // namespace

// The pictures as they come, made into the film: what a recording writes
// to its file and the page downloads.
class Filming::Maker {
public:
    Maker(double refreshes_per_second, aspect::Aspect aspect)
        : per_refresh_(100.0 / refreshes_per_second), film_(aspect)
    {
    }

    // Where the picture differs from the pending one goes into the pending
    // picture, once the pending picture is written if it is due: all of it
    // has just been compared, so it is at hand to be resampled.
    void frame(const Picture& picture, int64_t refresh)
    {
        const Kind kind = Kind::of(picture);
        if (!started_) {
            started_ = true;
            first_ = refresh;
            take(picture, kind);
            return;
        }
        if (!(kind == pending_kind_)) {
            settle_if_due(refresh);
            take(picture, kind);
            return;
        }
        const std::size_t w = std::size_t(picture.width);
        bool differs = false;
        for (int y = 0; y < picture.height; ++y) {
            const std::size_t at = std::size_t(y) * w;
            const Span d = differing_part(picture.pixels + at, &pending_[at], picture.width);
            differs = differs || !d.empty();
            now_[std::size_t(y)] = d;
        }
        if (!differs)
            return;  // the screen did not really change: the picture just lasts longer
        settle_if_due(refresh);
        for (int y = 0; y < picture.height; ++y)
            if (const Span d = now_[std::size_t(y)]; !d.empty()) {
                const std::size_t at = std::size_t(y) * w + std::size_t(d.left);
                std::memcpy(&pending_[at], picture.pixels + at, std::size_t(d.right - d.left + 1));
                changed_[std::size_t(y)].add(d);
            }
    }

    std::vector<uint8_t> finish(int64_t refresh)
    {
        if (started_)
            settle(at(refresh) - written_ + farewell);
        return film_.file();
    }

private:
    // The film's time, in whole hundredths, when the picture of `refresh`
    // appears; held by an int64_t whatever the run's length and pace.
    int64_t at(int64_t refresh) const
    {
        const double t = std::round(double(refresh - first_) * per_refresh_);
        constexpr double most = 4e18;
        return t >= 0 && t < most ? int64_t(t) : t < 0 ? 0 : int64_t(most);
    }

    // The picture, all of it, becomes the pending one.
    void take(const Picture& picture, const Kind& kind)
    {
        pending_.assign(picture.pixels, picture.pixels + std::size_t(picture.width) * std::size_t(picture.height));
        pending_kind_ = kind;
        whole_ = true;
        changed_.assign(std::size_t(picture.height), {});
        now_.resize(changed_.size());
    }

    // A picture that differs from the pending one has come at `refresh`:
    // the pending picture becomes part of the film if it lasted long
    // enough to be seen.
    void settle_if_due(int64_t refresh)
    {
        if (const int64_t lasted = at(refresh) - written_; lasted >= shortest)
            settle(lasted);
    }

    // The pending picture becomes part of the film and lasts `lasted` hundredths.
    void settle(int64_t lasted)
    {
        written_ += lasted;
        film_.add(pending_kind_.picture(pending_.data()), changed_, whole_, lasted);
        std::fill(changed_.begin(), changed_.end(), Span{});
        whole_ = false;
    }

    double per_refresh_;  // hundredths of a second
    bool started_ = false;
    int64_t first_ = 0;    // the refresh of the first picture: the film's start
    int64_t written_ = 0;  // the film's time where the pending picture begins

    // The latest picture; in each of its rows, where it differs from the
    // last one written; or that it differs wholly.
    std::vector<uint8_t> pending_;
    Kind pending_kind_;
    std::vector<Span> changed_;
    bool whole_ = true;
    std::vector<Span> now_;  // per row, where the picture coming differs from it
    Film film_;
};

// Out of line: the page's link would otherwise copy the whole film into
// each of its callers, and the page's size is its budget.
Filming::Filming(double refreshes_per_second, aspect::Aspect aspect)
    : maker_(std::make_unique<Maker>(refreshes_per_second, aspect))
{
}

Filming::~Filming() = default;

[[gnu::noinline]] void Filming::frame(const Picture& picture, int64_t refresh) { maker_->frame(picture, refresh); }

[[gnu::noinline]] std::vector<uint8_t> Filming::finish(int64_t refresh) { return maker_->finish(refresh); }
