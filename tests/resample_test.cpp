// The 4:3 resampling: each source pixel keeps its weight, and the colours it
// makes are numbered as they come.
#include <gtest/gtest.h>

#include <random>

#include "screen/resample.h"

namespace {

// How bright the picture is, added up over a column (or the whole picture).
int brightness(const Image& s, int x)
{
    int sum = 0;
    for (int y = 0; y < s.height; ++y)
        sum += s.colours[s.pixels[std::size_t(y * s.width + x)]].g;
    return sum;
}

TEST(Aspect, ARowOfThePageKeepsItsWeightWhereverItFalls)
{
    // One white row: 480/350 of an output row's worth of white, a full row
    // and greys or two greys, whichever row it is.
    for (int row = 0; row < raster::height; ++row) {
        raster::Page page{};
        std::fill_n(page.begin() + row * raster::width, raster::width, uint8_t(15));
        const Image s = aspect::scale(page_picture(page));
        ASSERT_EQ(s.width, 640);
        ASSERT_EQ(s.height, 480);
        // Each output pixel is rounded on its own: a unit each, at most.
        EXPECT_NEAR(brightness(s, 123), 255.0 * 480 / 350, 2) << row;
        EXPECT_LE(s.colours.size(), 4u) << row;  // black, and what the row made
    }
}

TEST(Aspect, TheTextScreenIsResampledBothWays)
{
    // 720 × 400 onto 640 × 480: nine columns into eight, five rows into six.
    std::vector<uint8_t> text(720 * 400, 0);
    std::mt19937 random(5);
    for (auto& p : text)
        p = random() % 4 == 0 ? 7 : 0;
    const Picture p{720, 400, text.data(), &raster::default_palette, true};
    const Image s = aspect::scale(p);
    ASSERT_EQ(s.width, 640);
    ASSERT_EQ(s.height, 480);
    // The light that falls on the screen is the same, to rounding.
    long in = 0, out = 0;
    for (uint8_t c : text)
        in += raster::default_palette[c].g;
    for (uint8_t n : s.pixels)
        out += s.colours[n].g;
    EXPECT_NEAR(double(out) * (720.0 * 400) / (640.0 * 480), double(in), 0.001 * double(in));
}

// Every output pixel the box filter's average of the pixels under it, worked
// out on its own: for pictures mostly blank with runs and single pixels (what
// the quick paths for blank stretches see), shrunk and grown each way.
TEST(Aspect, EveryPixelIsTheAverageOfThePixelsUnderIt)
{
    struct Size {
        int from_w, from_h, to_w, to_h;
    };
    for (const Size z : {Size{720, 400, 640, 480}, Size{320, 200, 640, 480}, Size{640, 350, 500, 375},
                         Size{100, 60, 640, 480}}) {
        SCOPED_TRACE(std::to_string(z.from_w) + "x" + std::to_string(z.from_h) + " to " + std::to_string(z.to_w) +
                     "x" + std::to_string(z.to_h));
        std::vector<uint8_t> src(std::size_t(z.from_w * z.from_h), 0);
        std::mt19937 random(9);
        for (int y = 0; y < z.from_h; ++y)
            if (random() % 3 == 0)
                for (int x = int(random() % unsigned(z.from_w)), n = int(random() % 20); n > 0 && x < z.from_w; --n, ++x)
                    src[std::size_t(y * z.from_w + x)] = random() % 2 ? 7 : 15;
        const Picture p{z.from_w, z.from_h, src.data(), &raster::default_palette, true};
        const Image s = aspect::scale(p, z.to_w, z.to_h);
        const aspect::Axis cols(z.from_w, z.to_w), rows(z.from_h, z.to_h);
        for (int y = 0; y < z.to_h; ++y)
            for (int x = 0; x < z.to_w; ++x) {
                int g = 0;
                for (int ty = 0; ty < rows.taps; ++ty)
                    for (int tx = 0; tx < cols.taps; ++tx)
                        if (const int w = rows.weight(y, ty) * cols.weight(x, tx))
                            g += raster::default_palette[src[std::size_t((rows.first[std::size_t(y)] + ty) * z.from_w +
                                                                         cols.first[std::size_t(x)] + tx)]].g * w;
                const int total = rows.total * cols.total;
                ASSERT_EQ(s.colours[s.pixels[std::size_t(y * z.to_w + x)]].g, (g + total / 2) / total)
                    << "(" << x << ", " << y << ")";
            }
    }
}

TEST(Aspect, AtTheSameSizeEveryPixelIsItsOwnColour)
{
    raster::Page page{};
    for (std::size_t i = 0; i < page.size(); ++i)
        page[i] = uint8_t(i * 7 % 16);
    const Image s = aspect::scale(page_picture(page), raster::width, raster::height);
    ASSERT_EQ(s.pixels.size(), page.size());
    for (std::size_t i = 0; i < page.size(); ++i)
        ASSERT_EQ(s.colours[s.pixels[i]], raster::default_palette[page[i]]) << i;
    EXPECT_EQ(s.colours.size(), 16u);
}

TEST(Aspect, PastTwoHundredAndFiftySixColoursABlendTakesTheNearest)
{
    // Every pair of colours above one another, at every weight: far more
    // blends than a table holds.
    raster::Page page{};
    std::mt19937 random(11);
    for (auto& p : page)
        p = uint8_t(random() % 16);
    aspect::Scaler scaler(raster::width, raster::height);
    std::vector<uint8_t> out(640 * 480);
    scaler.scale(page_picture(page), out.data());
    EXPECT_EQ(scaler.colours().size(), 256u);
    // A pixel of two equal colours is exact; the rest come close.
    const auto& rows = scaler.rows();
    int exact = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const int r = rows.first[std::size_t(y)];
            const bool two = rows.weight(y, 1) > 0;
            const uint8_t a = page[std::size_t(r * 640 + x)], b = two ? page[std::size_t((r + 1) * 640 + x)] : a;
            if (a == b) {
                ASSERT_EQ(scaler.colours()[out[std::size_t(y * 640 + x)]], raster::default_palette[a]);
                ++exact;
            }
        }
    EXPECT_GT(exact, 0);
}

TEST(Aspect, NumbersStayWhenThePaletteChanges)
{
    raster::Page page{};
    page[0] = 15;
    aspect::Scaler scaler(raster::width, raster::height, raster::width, raster::height);
    std::vector<uint8_t> out(page.size());
    scaler.scale(page_picture(page), out.data());
    raster::Palette other = raster::default_palette;
    other[15] = {1, 2, 3};
    scaler.scale(page_picture(page, other), out.data());
    // White and black as first numbered; the new colour after them.
    const std::vector<raster::Rgb> expected = {{0xff, 0xff, 0xff}, {0, 0, 0}, {1, 2, 3}};
    EXPECT_EQ(scaler.colours(), expected);
    EXPECT_EQ(out[0], 2);
    EXPECT_EQ(out[1], 1);
}

}  // namespace
