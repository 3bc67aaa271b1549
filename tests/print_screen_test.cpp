// Print Screen's files: the screen at the monitor's 4:3, numbered one after
// another.
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <fstream>

#include "outputs/print_screen.h"
#include "run.h"
#include "screen/resample.h"

namespace {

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
    // As --frames keeps it: at 4:3.
    const Image want = aspect::scale(p);
    ASSERT_EQ(saved->size(), want.pixels.size() * 3);
    for (std::size_t i = 0; i < want.pixels.size(); ++i) {
        const raster::Rgb c = want.colours[want.pixels[i]];
        ASSERT_EQ((raster::Rgb{(*saved)[3 * i], (*saved)[3 * i + 1], (*saved)[3 * i + 2]}), c) << i;
    }
}

TEST(PrintScreen, AFolderThatCannotTakeItIsSaid)
{
    std::vector<uint8_t> page(640 * 350, 0);
    const Picture p{640, 350, page.data(), &raster::default_palette, false};
    EXPECT_EQ(print_screen(p, temp_dir() + "/gone"),
              "cannot save the screen as vantrel-001.png: No such file or directory");
}

}  // namespace
