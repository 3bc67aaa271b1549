// Print Screen's files: the screen at the monitor's 4:3, numbered one after
// another.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "images.h"
#include "outputs/print_screen.h"
#include "run.h"
#include "screen/resample.h"

namespace {

TEST(PrintScreen, EachPictureTakesTheNextFreeNumber)
{
    const std::string dir = temp_dir();
    // Number 2 is taken before the first save, so the second has to skip from 001 to 003.
    std::ofstream(dir + "/vantrel-002.png") << "someone else's";
    std::vector<uint8_t> page(640 * 350, 0);
    // One lit pixel near the middle, at (320, 175), keeps the picture from being blank, so the
    // comparison below has something to find.
    page[175 * 640 + 320] = 15;
    const Picture p{640, 350, page.data(), &raster::default_palette, false};
    EXPECT_EQ(print_screen(p, dir), "the screen is saved as vantrel-001.png");
    EXPECT_EQ(print_screen(p, dir), "the screen is saved as vantrel-003.png");
    EXPECT_EQ(read_file(dir + "/vantrel-002.png"), "someone else's");
    const std::optional<Image> saved = read_png(dir + "/vantrel-003.png");
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->width, 640);
    EXPECT_EQ(saved->height, 480);
    // As --frames keeps it: at 4:3.
    const Image want = aspect::scale(p);
    // Colour numbers in the file may differ from those of the scaled picture, so the wanted image
    // is renumbered before comparing.
    EXPECT_EQ(*saved, renumbered(want)) << differences(*saved, want);
}

TEST(PrintScreen, AFolderThatCannotTakeItIsSaid)
{
    std::vector<uint8_t> page(640 * 350, 0);
    const Picture p{640, 350, page.data(), &raster::default_palette, false};
    // The folder was never made, so even the first number fails, and the message names that file
    // with the system's reason.
    EXPECT_EQ(print_screen(p, temp_dir() + "/gone"),
              "cannot save the screen as vantrel-001.png: No such file or directory");
}

}  // namespace
