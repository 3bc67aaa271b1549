// The recording, fed pictures at chosen refreshes and read back with giflib's
// decoder: its timing, what each frame shows, and how it is coded.
#include <gtest/gtest.h>

#include <gif_lib.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>

#include "outputs/gif.h"
#include "outputs/record.h"
#include "pc/clock.h"
#include "pc/textscreen.h"
#include "images.h"
#include "run.h"
#include "screen/resample.h"

namespace {

namespace timing = pc::timing;
using pc::TextScreen;

// A picture as its colours, the way a viewer shows it.
Image colours_of(const Picture& p) { return renumbered(image_of(p)); }
Image colours_of(const Image& p) { return renumbered(p); }

// What the screen shows at either aspect.
Image shown(const Picture& p, aspect::Aspect a)
{
    return a == aspect::Aspect::square ? colours_of(p) : colours_of(aspect::scale(p));
}

// A recording made of pictures shown from the given refreshes on.
struct Film {
    std::string path = temp_dir() + "/film.gif";
    aspect::Aspect aspect;
    std::unique_ptr<Sink> sink;
    explicit Film(aspect::Aspect a = aspect::Aspect::square, double speed = 1) : aspect(a)
    {
        std::string why;
        sink = open_recording(path, timing::refresh_hz * speed, a, why);
        EXPECT_TRUE(sink) << why;
    }
    void show(const raster::Page& page, int64_t refresh) { sink->frame(page_picture(page), refresh); }
    Decoded end(int64_t refresh)
    {
        sink->finish(refresh);
        EXPECT_EQ(sink->failure(), "");
        return read_gif(path);
    }
};

// A page with one lit pixel at (x, y).
raster::Page dot(int x, int y, uint8_t colour = 15)
{
    raster::Page p{};
    p[std::size_t(y * raster::width + x)] = colour;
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
        Film film(aspect::Aspect::square, speed);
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
        const raster::Page last = dot(int((n - 1) % 640), int((n - 1) % 350));
        EXPECT_EQ(d.last, colours_of(page_picture(last)));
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
        bool near = false;
        for (int64_t r : at)
            near |= std::abs(double(r) * 100 / timing::refresh_hz - double(start)) <= 1.0;
        EXPECT_TRUE(near) << "frame starting at " << start;
        start += f.delay;
    }
    EXPECT_EQ(d.total(), hundredths(3000) + 100);
}

// Lines of several colours, some moving, some staying, over a striped band
// that never changes: every way a frame can be made occurs. (Few enough
// colours that their blends at 4:3 stay under the table's 256.)
raster::Page scene(int k)
{
    raster::Page p{};
    for (int y = 300; y < 340; ++y)
        for (int x = 0; x < raster::width; ++x)
            p[std::size_t(y * raster::width + x)] = uint8_t(x / 3 % 3 == 0 ? 9 : 0);
    auto line = [&](int x0, int y0, int x1, int y1, uint8_t c) {
        const int n = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
        for (int t = 0; t <= n; ++t)
            p[std::size_t((y0 + (y1 - y0) * t / n) * raster::width + x0 + (x1 - x0) * t / n)] = c;
    };
    line(100 + k, 20, 300 + 2 * k, 200, 15);      // moves
    line(50, 150, 600, 160 + k % 5, 14);           // wobbles
    line(400, 10, 420, 250, uint8_t(k % 2 ? 15 : 14));  // changes colour
    for (int i = 0; i <= k; ++i)                   // dots build up over the stripes
        p[std::size_t((305 + i * 7 % 30) * raster::width + 20 + i * 13 % 600)] = 12;
    return p;
}

TEST(Recording, EveryFrameShowsThePictureOnScreenWhenItEnds)
{
    for (auto a : {aspect::Aspect::square, aspect::Aspect::monitor}) {
        SCOPED_TRACE(a == aspect::Aspect::square ? "square" : "4:3");
        Film film(a);
        // Pictures at irregular refreshes, some the same as the one before,
        // one back to an earlier picture.
        std::vector<std::pair<int64_t, raster::Page>> shown_at;
        int64_t r = 0;
        for (int k = 0; k < 60; ++k) {
            r += 1 + (k * 7) % 4;
            shown_at.emplace_back(r, scene(k == 40 ? 12 : k - (k % 9 == 0)));
        }
        for (const auto& [refresh, page] : shown_at)
            film.show(page, refresh);
        Decoded d = film.end(r + 3);
        EXPECT_FALSE(d.local_tables);
        // A frame shows the last picture that appeared before the next frame
        // begins, as the screen did.
        int64_t ends = 0;
        std::size_t next = 0;
        for (std::size_t i = 0; i < d.frames.size(); ++i) {
            ends += d.frames[i].delay;
            while (next + 1 < shown_at.size() &&
                   hundredths(shown_at[next + 1].first - shown_at[0].first) < ends)
                ++next;
            const Image want = shown(page_picture(shown_at[next].second), a);
            ASSERT_EQ(d.screens[i], want) << "frame " << i << ": " << differences(d.screens[i], want);
        }
        EXPECT_EQ(next, shown_at.size() - 1);
    }
}

TEST(Recording, FramesHoldOnlyWhatChangedInTheFewestColours)
{
    Film film;
    raster::Page a{};
    film.show(a, 0);
    raster::Page b = a;
    b[100 * 640 + 30] = 15;  // (30, 100)
    b[120 * 640 + 500] = 4;  // (500, 120)
    film.show(b, 10);
    film.show(b, 20);  // the same picture again: no frame of its own
    raster::Page c = b;
    c[340 * 640 + 639] = 2;
    film.show(c, 100);
    film.show(b, 101);  // back to b before c lasted two hundredths: c is never seen
    Decoded d = film.end(200);
    EXPECT_EQ(d.loops, 0);
    // Black, white and red, and a number for "unchanged": a table of four.
    EXPECT_EQ(d.table, 4);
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
    EXPECT_EQ(d.last, colours_of(page_picture(b)));
}

TEST(Recording, UnchangedPixelsAreTransparentWhereThatIsSmaller)
{
    // Dots added over stripes that stay: writing the stripes again would
    // cost more than leaving them, so they are left transparent.
    {
        Film film;
        raster::Page p{};
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 640; x += 2)
                p[std::size_t(y * 640 + x)] = 9;
        film.show(p, 0);
        p[10 * 640 + 11] = 15;
        p[90 * 640 + 601] = 15;
        film.show(p, 10);
        Decoded d = film.end(20);
        ASSERT_EQ(d.frames.size(), 2u);
        EXPECT_GE(d.frames[1].transparent, 0);
        EXPECT_EQ(d.frames[1].see_through, d.frames[1].width * d.frames[1].height - 2);
        EXPECT_EQ(d.last, colours_of(page_picture(p)));
    }
    // A diagonal line moved one pixel on black: the rectangle as it now is
    // (black and the new line) has fewer changes of colour than the old
    // line's pixels and the new one's in a transparent field.
    {
        Film film;
        auto diagonal = [](int shift) {
            raster::Page p{};
            for (int i = 0; i < 200; ++i)
                p[std::size_t((50 + i) * 640 + 100 + i + shift)] = 15;
            return p;
        };
        film.show(diagonal(0), 0);
        film.show(diagonal(1), 10);
        Decoded d = film.end(20);
        ASSERT_EQ(d.frames.size(), 2u);
        EXPECT_EQ(d.frames[1].transparent, -1);
        EXPECT_EQ(d.last, colours_of(page_picture(diagonal(1))));
    }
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
    Decoded d = film.end(2 + wait);
    ASSERT_EQ(d.frames.size(), 3u);
    EXPECT_EQ(d.total(), hundredths(2 + wait) + 100);
    // The picture of refresh 1 is what the wait shows, in two frames.
    EXPECT_EQ(d.screens[0], colours_of(page_picture(dot(2, 2))));
    EXPECT_EQ(d.frames[0].delay, 65535);
    EXPECT_EQ(d.screens[1], colours_of(page_picture(dot(2, 2))));
    EXPECT_EQ(d.frames[1].width * d.frames[1].height, 1);
    EXPECT_EQ(d.last, colours_of(page_picture(dot(3, 3))));
}

// The text screen as the machine shows it, 720 × 400.
Picture text_picture(const TextScreen::Pixels& pixels)
{
    return {TextScreen::width, TextScreen::height, pixels.data(), &raster::default_palette, true};
}

TEST(Recording, TextAndGraphicsShareOneTableAndEachChangeOfModeRepaints)
{
    TextScreen text;
    text.write_line("The Vantrel show");
    TextScreen::Pixels title{}, farewell{};
    text.render(title);
    text.clear();
    text.write_line("Thanks");
    text.render(farewell);
    for (auto a : {aspect::Aspect::square, aspect::Aspect::monitor}) {
        SCOPED_TRACE(a == aspect::Aspect::square ? "square" : "4:3");
        Film film(a);
        film.sink->frame(text_picture(title), 0);
        film.show(dot(320, 175), 80);
        film.show(dot(321, 175), 90);
        film.sink->frame(text_picture(farewell), 200);
        Decoded d = film.end(200);
        EXPECT_FALSE(d.local_tables);
        ASSERT_EQ(d.frames.size(), 4u);
        for (std::size_t i : {0u, 1u, 3u})
            EXPECT_EQ(d.frames[i].width * d.frames[i].height, d.last.width * d.last.height) << i;
        EXPECT_EQ(d.screens[0], shown(text_picture(title), a));
        // In the page's own pixels the film has the text screen's size,
        // the page in its middle.
        const Image page = in_the_middle(shown(page_picture(dot(321, 175)), a), TextScreen::width, TextScreen::height);
        EXPECT_EQ(d.screens[2], page) << differences(d.screens[2], page);
        EXPECT_EQ(d.last, shown(text_picture(farewell), a));
        EXPECT_EQ(d.frames[3].delay, 100);
    }
}

TEST(Recording, InThePagesOwnPixelsALargerTextScreenHoldsThePageInItsMiddle)
{
    // A text screen of 720 × 400, as VGA text mode has it, and a page.
    std::vector<uint8_t> wide(720 * 400, 0);
    for (int x = 0; x < 720; ++x)
        wide[std::size_t(399 * 720 + x)] = 7;
    const Picture text{720, 400, wide.data(), &raster::default_palette, true};
    Film film;
    film.sink->frame(text, 0);
    film.show(dot(0, 0), 100);
    Decoded d = film.end(200);
    ASSERT_EQ(d.frames.size(), 2u);
    EXPECT_EQ(d.screens[0], colours_of(text));
    // The page at (40, 25), black around it.
    Image expected{720, 400, std::vector<uint8_t>(720 * 400, 0), {{0, 0, 0}, {0xff, 0xff, 0xff}}};
    expected.pixels[25 * 720 + 40] = 1;
    EXPECT_EQ(d.last, renumbered(expected)) << differences(d.last, expected);

    // A page first: the film is a page's size, and the text screen after it
    // shows its middle.
    wide[std::size_t(25 * 720 + 40)] = 15;
    Film page_first;
    page_first.show(dot(0, 0), 0);
    page_first.sink->frame(text, 100);
    d = page_first.end(200);
    ASSERT_EQ(d.frames.size(), 2u);
    Image middle{raster::width, raster::height, {},
                 {raster::default_palette.begin(), raster::default_palette.end()}};
    for (int y = 25; y < 25 + raster::height; ++y)
        for (int x = 40; x < 40 + raster::width; ++x)
            middle.pixels.push_back(wide[std::size_t(y * 720 + x)]);
    EXPECT_EQ(d.last, renumbered(middle)) << differences(d.last, middle);
}

TEST(Recording, APictureShownAtEightToThreeIsTwoScreensWide)
{
    // Explore mode's page with its panel beside it, then the text screen.
    std::vector<uint8_t> wide(1280 * 350, 0);
    wide[100 * 1280 + 1000] = 15;
    Picture both{1280, 350, wide.data(), &raster::default_palette, false};
    both.aspect_width = 8;
    TextScreen text;
    text.write_line("Thanks");
    TextScreen::Pixels farewell{};
    text.render(farewell);
    Film film(aspect::Aspect::monitor);
    film.sink->frame(both, 0);
    film.sink->frame(text_picture(farewell), 100);
    Decoded d = film.end(100);
    ASSERT_EQ(d.frames.size(), 2u);
    EXPECT_EQ(d.screens[0], colours_of(aspect::scale(both)));
    EXPECT_EQ(aspect::scale(both).width, 1280);
    EXPECT_EQ(aspect::scale(both).height, 480);
    // The text screen, 4:3, in the middle of the two.
    const Image thanks = aspect::scale(text_picture(farewell));
    Image expected{1280, 480, std::vector<uint8_t>(1280 * 480, 0), thanks.colours};
    expected.colours.push_back({0, 0, 0});
    std::fill(expected.pixels.begin(), expected.pixels.end(), uint8_t(expected.colours.size() - 1));
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            expected.pixels[std::size_t(y * 1280 + 320 + x)] = thanks.pixels[std::size_t(y * 640 + x)];
    EXPECT_EQ(d.last, renumbered(expected)) << differences(d.last, expected);
}

TEST(Recording, APictureShownUprightIsOneScreenWideAndTwoTall)
{
    // Explore mode upright: the page above its panel, 2:3. Each half is kept
    // as a page alone is, 640 x 480.
    raster::Page page{}, panel{};
    for (int i = 0; i < 350; ++i) {
        page[std::size_t(i * 640 + i)] = 15;
        panel[std::size_t(i * 640 + 639 - i)] = 12;
    }
    std::vector<uint8_t> both(page.begin(), page.end());
    both.insert(both.end(), panel.begin(), panel.end());
    Picture upright{640, 700, both.data(), &raster::default_palette, false, 2, 3};
    const Image s = aspect::scale(upright);
    ASSERT_EQ(s.width, 640);
    ASSERT_EQ(s.height, 960);
    const Image top = aspect::scale(page_picture(page)), bottom = aspect::scale(page_picture(panel));
    auto colour = [](const Image& i, int x, int y) { return i.colours[i.pixels[std::size_t(y * i.width + x)]]; };
    int differ = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            differ += !(colour(s, x, y) == colour(top, x, y)) + !(colour(s, x, 480 + y) == colour(bottom, x, y));
    EXPECT_EQ(differ, 0);
}

TEST(Recording, AFileThatCannotBeCreatedIsRefusedAtOnce)
{
    std::string why;
    EXPECT_FALSE(open_recording(temp_dir() + "/no/such/folder/film.gif", 1, aspect::Aspect::monitor, why));
    EXPECT_EQ(why, "No such file or directory");
}

// A film in memory, read by giflib.
struct Memory {
    std::vector<uint8_t> bytes;
    std::size_t at = 0;
};

int read_memory(GifFileType* gif, GifByteType* out, int n)
{
    auto* m = static_cast<Memory*>(gif->UserData);
    const int k = int(std::min<std::size_t>(std::size_t(n), m->bytes.size() - m->at));
    std::memcpy(out, m->bytes.data() + m->at, std::size_t(k));
    m->at += std::size_t(k);
    return k;
}

TEST(Lzw, WhatIsCodedDecodesToTheSamePixels)
{
    // Noise fills the code table many times over (each fill a clear);
    // runs and runs after mixed strings take the encoder's shortcut for
    // runs; runs of every colour in turn, each a pixel longer than its
    // colour's last, see the table fill, and start again, in the middle of one.
    std::mt19937 random(7);
    auto region = [&](int kind, int w, int h, int symbols) {
        std::vector<uint8_t> p(std::size_t(w * h), 0);
        int run = 0, left = 1;
        for (int i = 0; i < w * h; ++i) {
            if (--left == 0)
                left = ++run / symbols + 1;
            const int r = int(random() % 1000);
            const uint8_t noise = uint8_t(random() % unsigned(symbols));
            p[std::size_t(i)] = kind == 0   ? noise
                                : kind == 1 ? uint8_t(r < 990 ? (i == 0 ? 0 : p[std::size_t(i - 1)]) : r % symbols)
                                : kind == 2 ? uint8_t(i % 97 < 90 ? 0 : (i / 97 + i % 97) % symbols)
                                            : uint8_t(run % symbols);
        }
        return p;
    };
    // One coder for all of them, as a film has: its table is kept from each
    // image to the next, through code sizes up and down.
    gif::Coder coder;
    for (int symbols : {2, 256, 3, 200, 4, 37, 16})
        for (int kind : {0, 1, 2, 3})
            for (auto [w, h] : {std::pair{640, 480}, std::pair{1, 1}, std::pair{7, 3}, std::pair{300, 11}}) {
                SCOPED_TRACE(testing::Message() << symbols << " symbols, kind " << kind << ", " << w << "x" << h);
                const std::vector<uint8_t> pixels = region(kind, w, h, symbols);
                std::vector<gif::Frame> frames(1);
                frames[0] = {0, 0, w, h, 10, -1, {}};
                coder.encode(pixels.data(), std::size_t(w * h), gif::code_size(symbols), frames[0].data);
                std::vector<raster::Rgb> colours;
                for (int i = 0; i < symbols; ++i)
                    colours.push_back({uint8_t(i), uint8_t(255 - i), 7});
                Memory m{gif::file(w, h, colours, frames)};
                int error = 0;
                GifFileType* gif = DGifOpen(&m, read_memory, &error);
                ASSERT_NE(gif, nullptr) << GifErrorString(error);
                ASSERT_EQ(DGifSlurp(gif), GIF_OK) << GifErrorString(gif->Error);
                ASSERT_EQ(gif->ImageCount, 1);
                EXPECT_EQ(0, std::memcmp(gif->SavedImages[0].RasterBits, pixels.data(), std::size_t(w * h)));
                DGifCloseFile(gif, &error);
            }
}

}  // namespace
