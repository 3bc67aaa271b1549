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
#include "outputs/record.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int64_t shortest = 2;        // hundredths
constexpr int64_t longest = 65535;     // what a frame's delay field holds
constexpr int64_t farewell = 100;      // the last picture stays a second

struct Rect {
    int left = 0, top = 0, right = -1, bottom = -1;  // inclusive; empty when right < left
    bool empty() const { return right < left; }
};

// The smallest rectangle outside which `a` and `b`, of W × H pixels, are equal.
Rect changed(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int W, int H)
{
    auto row = [W](const std::vector<uint8_t>& p, int y) { return p.data() + std::size_t(y) * std::size_t(W); };
    Rect r;
    int top = 0, bottom = H - 1;
    while (top < H && std::memcmp(row(a, top), row(b, top), W) == 0)
        ++top;
    if (top == H)
        return r;
    while (std::memcmp(row(a, bottom), row(b, bottom), W) == 0)
        --bottom;
    // Eight pixels at a time where they agree: most of a row does.
    auto same8 = [](const uint8_t* p, const uint8_t* q) {
        uint64_t u, v;
        std::memcpy(&u, p, 8);
        std::memcpy(&v, q, 8);
        return u == v;
    };
    int left = W, right = -1;
    for (int y = top; y <= bottom; ++y) {
        const uint8_t *p = row(a, y), *q = row(b, y);
        int x = 0;
        while (x + 8 <= left && same8(p + x, q + x))
            x += 8;
        while (x < left && p[x] == q[x])
            ++x;
        left = std::min(left, x);
        x = W - 1;
        while (x - 7 > right && same8(p + x - 7, q + x - 7))
            x -= 8;
        while (x > right && p[x] == q[x])
            --x;
        right = std::max(right, x);
    }
    return {left, top, right, bottom};
}

struct CloseGif {
    void operator()(GifFileType* gif) const
    {
        int error = 0;
        EGifCloseFile(gif, &error);
    }
};

class Recording final : public Sink {
public:
    Recording(std::string path, GifFileType* gif, double refreshes_per_second)
        : path_(std::move(path)), gif_(gif), per_refresh_(100.0 / refreshes_per_second)
    {
    }

    void frame(const Picture& shown, int64_t refresh) override
    {
        // The film has the size of its first picture: a page, or explore
        // mode's page with its panel; the text screen is fitted to the page.
        // Pictures of another size are left out.
        const Picture picture = shown.text ? fitted(shown) : shown;
        if (started_ && (picture.width != W || picture.height != H))
            return;
        const bool same = started_ && std::equal(pending_.begin(), pending_.end(), picture.pixels);
        if (!started_) {
            started_ = true;
            first_ = refresh;
            palette_ = *picture.palette;
            W = picture.width;
            H = picture.height;
            pending_.assign(std::size_t(W) * std::size_t(H), 0);
            canvas_ = pending_;
            line_.resize(std::size_t(W));
            begin();
        } else if (same) {
            return;  // the screen did not really change: the picture just lasts longer
        } else if (int64_t lasted = at(refresh) - written_; lasted >= shortest) {
            settle(lasted);
        }
        std::copy_n(picture.pixels, pending_.size(), pending_.begin());
    }

    void finish(int64_t refresh) override
    {
        if (!gif_)
            return;
        if (started_) {
            settle(at(refresh) - written_ + farewell);
            flush_held();
        }
        int error = 0;
        if (EGifCloseFile(gif_.release(), &error) == GIF_ERROR)
            fail(error);
    }

    std::string failure() const override
    {
        return failure_.empty() ? "" : "the recording " + path_ + " is incomplete: " + failure_;
    }

private:
    // The text screen, in its own 720 × 400, at the page's size: each pixel
    // the one under its centre.
    Picture fitted(const Picture& picture)
    {
        constexpr int w = raster::width, h = raster::height;
        if (picture.width == w && picture.height == h)
            return picture;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                fitted_[std::size_t(y) * w + std::size_t(x)] =
                    picture.at((2 * x + 1) * picture.width / (2 * w), (2 * y + 1) * picture.height / (2 * h));
        return page_picture(fitted_, *picture.palette, picture.text);
    }

    // The film's time, in whole hundredths, when the picture of `refresh` appears.
    int64_t at(int64_t refresh) const { return std::llround(double(refresh - first_) * per_refresh_); }

    void begin()
    {
        EGifSetGifVersion(gif_.get(), true);
        GifColorType colours[16];
        to_gif(palette_, colours);
        ColorMapObject* map = GifMakeMapObject(16, colours);
        const bool ok = map && EGifPutScreenDesc(gif_.get(), W, H, 4, 0, map) != GIF_ERROR;
        GifFreeMapObject(map);
        if (!ok)
            return fail(gif_->Error);
        // Play forever.
        static const char netscape[] = "NETSCAPE2.0";
        static const unsigned char forever[] = {1, 0, 0};
        if (EGifPutExtensionLeader(gif_.get(), APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
            EGifPutExtensionBlock(gif_.get(), 11, netscape) == GIF_ERROR ||
            EGifPutExtensionBlock(gif_.get(), 3, forever) == GIF_ERROR ||
            EGifPutExtensionTrailer(gif_.get()) == GIF_ERROR)
            fail(gif_->Error);
    }

    // The pending picture becomes part of the film and lasts `lasted`
    // hundredths. It is written one step later, when its delay can no longer grow.
    void settle(int64_t lasted)
    {
        written_ += lasted;
        // The first frame paints the whole screen.
        Rect r = painted_ ? changed(pending_, canvas_, W, H) : Rect{0, 0, W - 1, H - 1};
        painted_ = true;
        if (r.empty() && held_) {
            held_delay_ += lasted;  // back to what is already on screen
            return;
        }
        flush_held();
        if (r.empty())
            r = {0, 0, 0, 0};  // a frame of one unchanged pixel carries the time
        for (int y = r.top; y <= r.bottom; ++y) {
            const std::size_t at = std::size_t(y) * std::size_t(W) + std::size_t(r.left);
            std::copy_n(pending_.begin() + std::ptrdiff_t(at), r.right - r.left + 1,
                        canvas_.begin() + std::ptrdiff_t(at));
        }
        held_ = true;
        held_rect_ = r;
        held_delay_ = lasted;
    }

    void flush_held()
    {
        if (!held_)
            return;
        held_ = false;
        int64_t delay = held_delay_;
        write_image(held_rect_, std::min(delay, longest));
        // A wait longer than a frame can hold goes on in frames that change nothing.
        for (delay -= longest; delay > 0; delay -= longest)
            write_image({0, 0, 0, 0}, std::min(delay, longest));
    }

    void write_image(const Rect& r, int64_t delay)
    {
        if (!failure_.empty())
            return;
        GraphicsControlBlock control{};
        control.DisposalMode = DISPOSE_DO_NOT;
        control.UserInputFlag = false;
        control.DelayTime = int(delay);
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        GifByteType extension[4];
        EGifGCBToExtension(&control, extension);
        const int w = r.right - r.left + 1;
        bool ok = EGifPutExtension(gif_.get(), GRAPHICS_EXT_FUNC_CODE, 4, extension) != GIF_ERROR &&
                  EGifPutImageDesc(gif_.get(), r.left, r.top, w, r.bottom - r.top + 1, false, nullptr) != GIF_ERROR;
        for (int y = r.top; ok && y <= r.bottom; ++y) {
            // giflib masks the line in place, so it gets a copy.
            std::copy_n(canvas_.begin() + std::ptrdiff_t(std::size_t(y) * std::size_t(W) + std::size_t(r.left)), w,
                        line_.begin());
            ok = EGifPutLine(gif_.get(), line_.data(), w) != GIF_ERROR;
        }
        if (!ok)
            fail(gif_->Error);
    }

    void fail(int error)
    {
        if (!failure_.empty())
            return;
        // A failed write leaves its reason in errno; giflib's own words are vaguer.
        const bool write = error == E_GIF_ERR_WRITE_FAILED || error == E_GIF_ERR_DISK_IS_FULL ||
                           error == E_GIF_ERR_CLOSE_FAILED;
        failure_ = write ? std::strerror(errno) : GifErrorString(error);
    }

    static void to_gif(const raster::Palette& p, GifColorType* out)
    {
        for (std::size_t i = 0; i < 16; ++i)
            out[i] = {p[i].r, p[i].g, p[i].b};
    }

    std::string path_;
    std::unique_ptr<GifFileType, CloseGif> gif_;
    double per_refresh_;  // hundredths of a second
    std::string failure_;

    bool started_ = false;
    int64_t first_ = 0;     // the refresh of the first picture: the film's start
    int64_t written_ = 0;   // the film's time where the pending picture begins
    raster::Palette palette_{};  // the film's colours
    int W = 0, H = 0;            // its size
    std::vector<uint8_t> pending_;
    raster::Page fitted_{};

    // What a viewer shows after the held frame, which waits for its delay to be final.
    std::vector<uint8_t> canvas_;
    bool painted_ = false;
    bool held_ = false;
    Rect held_rect_;
    int64_t held_delay_ = 0;

    std::vector<GifPixelType> line_;
};

}  // namespace

std::unique_ptr<Sink> open_recording(const std::string& path, double refreshes_per_second, std::string& why)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        why = std::strerror(errno);
        return nullptr;
    }
    int error = 0;
    GifFileType* gif = EGifOpenFileHandle(fd, &error);
    if (!gif) {
        ::close(fd);
        why = GifErrorString(error);
        return nullptr;
    }
    return std::make_unique<Recording>(path, gif, refreshes_per_second);
}
