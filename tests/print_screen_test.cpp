// Print Screen's picture: the screen at the monitor's 4:3, in files numbered
// one after another.
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <fstream>

#include "outputs/print_screen.h"
#include "run.h"
#include "screen/monitor.h"

namespace {

TEST(Monitor, EveryRowOfThePageKeepsItsWeightAt4To3)
{
    // One white row at a time: at 480 rows for 350 it covers 48/35 of an
    // output row, wherever it falls (the pattern repeats every 35 rows), and
    // no colour but its greys appears.
    std::vector<uint8_t> page(640 * 350, 0);
    for (int y = 0; y < 70; ++y) {
        std::fill_n(page.begin() + y * 640, 640, 15);
        const Picture p{640, 350, page.data(), &raster::default_palette, false};
        const monitor::Image m = monitor::at_four_three(p);
        ASSERT_EQ(m.width, 640);
        ASSERT_EQ(m.height, 480);
        double weight = 0;
        for (int row = 0; row < 480; ++row) {
            const raster::Rgb c = m.pixels[std::size_t(row * 640 + 100)];
            ASSERT_TRUE(c.r == c.g && c.g == c.b);
            weight += c.r / 255.0;
        }
        EXPECT_NEAR(weight, 480.0 / 350, 0.01) << "row " << y;
        std::fill_n(page.begin() + y * 640, 640, 0);
    }
}

TEST(Monitor, TheTextScreenFillsTheSameScreen)
{
    // 720 × 400 to 640 × 480: 9 columns to 8 and 5 rows to 6; a colour all
    // over stays that colour.
    std::vector<uint8_t> text(720 * 400, 7);
    const monitor::Image m = monitor::at_four_three({720, 400, text.data(), &raster::default_palette, true});
    ASSERT_EQ(m.pixels.size(), 640u * 480);
    for (const raster::Rgb& c : m.pixels)
        ASSERT_EQ(c, raster::default_palette[7]);
}

std::optional<std::vector<uint8_t>> rgb_of(const std::string& path, int& w, int& h)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str()))
        return std::nullopt;
    png.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(png));
    w = int(png.width);
    h = int(png.height);
    if (!png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr))
        return std::nullopt;
    return rgb;
}

TEST(PrintScreen, EachPictureTakesTheNextFreeNumber)
{
    const std::string dir = temp_dir();
    std::ofstream(dir + "/vantrel-002.png") << "someone else's";
    std::vector<uint8_t> page(640 * 350, 0);
    page[175 * 640 + 320] = 15;
    const Picture p{640, 350, page.data(), &raster::default_palette, false};
    EXPECT_EQ(print_screen(p, dir), "the screen is saved as vantrel-001.png");
    EXPECT_EQ(print_screen(p, dir), "the screen is saved as vantrel-003.png");
    EXPECT_EQ(read_file(dir + "/vantrel-002.png"), "someone else's");
    int w = 0, h = 0;
    const auto saved = rgb_of(dir + "/vantrel-003.png", w, h);
    ASSERT_TRUE(saved);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    const monitor::Image want = monitor::at_four_three(p);
    EXPECT_EQ(std::memcmp(saved->data(), want.pixels.data(), saved->size()), 0);
}

TEST(PrintScreen, AFolderThatCannotTakeItIsSaid)
{
    std::vector<uint8_t> page(640 * 350, 0);
    const Picture p{640, 350, page.data(), &raster::default_palette, false};
    EXPECT_EQ(print_screen(p, temp_dir() + "/gone"),
              "cannot save the screen as vantrel-001.png: No such file or directory");
}

}  // namespace
