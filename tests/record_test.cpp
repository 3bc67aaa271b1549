// The recording, fed pictures at chosen refreshes and read back with giflib's
// decoder: its timing, its frames and what they change.
#include <gtest/gtest.h>

#include <gif_lib.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>

#include "pc/clock.h"
#include "outputs/record.h"
#include "pc/textscreen.h"
#include "run.h"

namespace {

struct Decoded {
    struct Frame {
        int left, top, width, height;
        int delay;  // hundredths
        int disposal;
    };
    std::vector<Frame> frames;
    int loops = -1;  // the NETSCAPE2.0 count; 0 is forever
    int colours = 0;
    raster::Page last{};  // the screen after the last frame
    std::vector<raster::Page> screens;  // after each frame, when asked for
    int total() const
    {
        int t = 0;
        for (const auto& f : frames)
            t += f.delay;
        return t;
    }
};

Decoded decode(const std::string& path, bool keep_screens)
{
    Decoded d;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (!gif) {
        ADD_FAILURE() << "cannot open " << path << ": " << GifErrorString(error);
        return d;
    }
    if (DGifSlurp(gif) != GIF_OK) {
        ADD_FAILURE() << "cannot decode " << path << ": " << GifErrorString(gif->Error);
        DGifCloseFile(gif, &error);
        return d;
    }
    d.colours = gif->SColorMap ? gif->SColorMap->ColorCount : 0;
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        for (int e = 0; e + 1 < image.ExtensionBlockCount; ++e) {
            const ExtensionBlock& b = image.ExtensionBlocks[e];
            if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 &&
                std::string(reinterpret_cast<const char*>(b.Bytes), 11) == "NETSCAPE2.0")
                d.loops = image.ExtensionBlocks[e + 1].Bytes[1] | image.ExtensionBlocks[e + 1].Bytes[2] << 8;
        }
        GraphicsControlBlock gcb{};
        DGifSavedExtensionToGCB(gif, i, &gcb);
        const GifImageDesc& r = image.ImageDesc;
        d.frames.push_back({r.Left, r.Top, r.Width, r.Height, gcb.DelayTime, gcb.DisposalMode});
        for (int y = 0; y < r.Height; ++y)
            for (int x = 0; x < r.Width; ++x)
                d.last[std::size_t((r.Top + y) * raster::width + r.Left + x)] = image.RasterBits[y * r.Width + x];
        if (keep_screens)
            d.screens.push_back(d.last);
    }
    DGifCloseFile(gif, &error);
    return d;
}

// A recording made of pictures shown from the given refreshes on.
struct Film {
    std::string path = temp_dir() + "/film.gif";
    std::unique_ptr<Sink> sink;
    explicit Film(double speed = 1)
    {
        std::string why;
        sink = open_recording(path, timing::refresh_hz * speed, why);
        EXPECT_TRUE(sink) << why;
    }
    void show(const raster::Page& page, int64_t refresh)
    {
        sink->frame(page_picture(page), refresh);
    }
    Decoded end(int64_t refresh, bool keep_screens = false)
    {
        sink->finish(refresh);
        return decode(path, keep_screens);
    }
};

// A page with one lit pixel at (x, y).
raster::Page dot(int x, int y)
{
    raster::Page p{};
    p[std::size_t(y * raster::width + x)] = 15;
    return p;
}

int64_t hundredths(int64_t refreshes, double speed = 1)
{
    return std::llround(double(refreshes) * 100 / (timing::refresh_hz * speed));
}

TEST(Recording, AnAnimationPlaysAtTheRunsPaceInFramesBrowsersKeep)
{
    for (double speed : {1.0, 0.5, 3.0}) {
        SCOPED_TRACE(speed);
        // A new picture at every refresh for ten seconds, then the end.
        Film film(speed);
        const int64_t n = 701;
        for (int64_t r = 0; r < n; ++r)
            film.show(dot(int(r % 640), int(r % 350)), r);
        Decoded d = film.end(n);
        ASSERT_FALSE(d.frames.empty());
        // The last picture stays a second; every frame before it lasts at
        // least two hundredths and spans no more refreshes than that needs.
        const double per_refresh = 100 / (timing::refresh_hz * speed);
        const int most = int(std::ceil(2 / per_refresh) * per_refresh + 1);
        for (std::size_t i = 0; i + 1 < d.frames.size(); ++i) {
            EXPECT_GE(d.frames[i].delay, 2) << i;
            EXPECT_LE(d.frames[i].delay, most) << i;
        }
        // The whole film is as long as the run, to the nearest hundredth.
        EXPECT_EQ(d.total(), hundredths(n, speed) + 100);
        // The film ends on the last picture shown.
        EXPECT_EQ(d.last, dot(int((n - 1) % 640), int((n - 1) % 350)));
    }
}

TEST(Recording, TheRunningTimeNeverDriftsFromTheRun)
{
    // Pictures at irregular refreshes: each frame starts within a hundredth
    // of the moment its picture appeared.
    Film film;
    std::vector<int64_t> at;
    for (int64_t r = 0, step = 1; r < 3000; r += step, step = step % 7 + 1)
        at.push_back(r);
    for (std::size_t i = 0; i < at.size(); ++i)
        film.show(dot(int(i % 640), 3), at[i]);
    Decoded d = film.end(3000);
    int64_t start = 0;
    for (const auto& f : d.frames) {
        // Some picture appeared at this frame's start.
        bool near = false;
        for (int64_t r : at)
            near |= std::abs(double(r) * 100 / timing::refresh_hz - double(start)) <= 1.0;
        EXPECT_TRUE(near) << "frame starting at " << start;
        start += f.delay;
    }
    EXPECT_EQ(d.total(), hundredths(3000) + 100);
}

TEST(Recording, FramesHoldOnlyWhatChanged)
{
    Film film;
    raster::Page a{};
    film.show(a, 0);
    raster::Page b = a;
    b[100 * 640 + 30] = 15;   // (30, 100)
    b[120 * 640 + 500] = 4;   // (500, 120)
    film.show(b, 10);
    film.show(b, 20);          // the same picture again: no frame of its own
    raster::Page c = b;
    c[340 * 640 + 639] = 2;
    film.show(c, 100);
    film.show(b, 101);         // back to b before c lasted two hundredths: c is never seen
    Decoded d = film.end(200);
    EXPECT_EQ(d.colours, 16);
    EXPECT_EQ(d.loops, 0);
    ASSERT_EQ(d.frames.size(), 2u);
    EXPECT_EQ(d.frames[0].width * d.frames[0].height, 640 * 350);
    const auto& f = d.frames[1];
    EXPECT_EQ(f.left, 30);
    EXPECT_EQ(f.top, 100);
    EXPECT_EQ(f.width, 500 - 30 + 1);
    EXPECT_EQ(f.height, 120 - 100 + 1);
    // b lasts from refresh 10 to the end, one second more for the farewell.
    EXPECT_EQ(f.delay, hundredths(200) - hundredths(10) + 100);
    for (const auto& fr : d.frames)
        EXPECT_EQ(fr.disposal, DISPOSE_DO_NOT);
    EXPECT_EQ(d.last, b);
}

TEST(Recording, TheLastPictureBeforeAWaitIsShownThroughIt)
{
    // Quick pictures, then a wait of twenty minutes: longer than one frame
    // can last, so it goes on in frames that change nothing.
    Film film;
    film.show(dot(1, 1), 0);
    film.show(dot(2, 2), 1);
    const int64_t wait = timing::Clock::refreshes(20 * 60);
    film.show(dot(3, 3), 1 + wait);
    Decoded d = film.end(2 + wait, true);
    ASSERT_EQ(d.frames.size(), 3u);
    EXPECT_EQ(d.total(), hundredths(2 + wait) + 100);
    // The picture of refresh 1 is what the wait shows, in two frames.
    EXPECT_EQ(d.screens[0], dot(2, 2));
    EXPECT_EQ(d.frames[0].delay, 65535);
    EXPECT_EQ(d.screens[1], dot(2, 2));
    EXPECT_EQ(d.frames[1].width * d.frames[1].height, 1);
    EXPECT_EQ(d.last, dot(3, 3));
}

TEST(Recording, TheTextScreenIsRecordedAsShown)
{
    TextScreen text;
    text.write_line("Thanks");
    Film film;
    TextScreen::Pixels shown{};
    text.render(shown);
    film.sink->frame({TextScreen::width, TextScreen::height, shown.data(), &raster::default_palette, true}, 5);
    Decoded d = film.end(5);
    // The film has the page's size; the text screen is fitted to it.
    raster::Page expected{};
    for (int y = 0; y < raster::height; ++y)
        for (int x = 0; x < raster::width; ++x)
            expected[std::size_t(y * raster::width + x)] =
                shown[std::size_t((2 * y + 1) * TextScreen::height / (2 * raster::height) * TextScreen::width +
                                  (2 * x + 1) * TextScreen::width / (2 * raster::width))];
    EXPECT_EQ(d.last, expected);
    EXPECT_GT(std::count(expected.begin(), expected.end(), TextScreen::foreground), 50);
    ASSERT_EQ(d.frames.size(), 1u);
    EXPECT_EQ(d.frames[0].delay, 100);
}

TEST(Recording, AFileThatCannotBeCreatedIsRefusedAtOnce)
{
    std::string why;
    EXPECT_FALSE(open_recording(temp_dir() + "/no/such/folder/film.gif", 1, why));
    EXPECT_EQ(why, "No such file or directory");
}

}  // namespace
