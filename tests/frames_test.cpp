// The pictures of --frames, fed to the sink one after another: each file is
// what its picture alone makes, whatever came before it, at either aspect.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <memory>
#include <ostream>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "formats/png.h"
#include "images.h"
#include "outputs/frames.h"
#include "pc/textscreen.h"
#include "run.h"
#include "screen/resample.h"

namespace {

// A picture the screen showed, with its own pixels and palette.
struct Screen {
    int width = raster::width, height = raster::height;
    std::vector<uint8_t> pixels = std::vector<uint8_t>(std::size_t(width) * std::size_t(height), 0);
    raster::Palette palette = raster::default_palette;
    bool text = false;
    int aspect_width = 4, aspect_height = 3;

    Picture picture() const { return {width, height, pixels.data(), &palette, text, aspect_width, aspect_height}; }
    void set(int x, int y, uint8_t colour) { pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] = colour; }
};

// The file a picture makes when it is the only one.
std::string file_of(const Picture& picture, aspect::Aspect aspect)
{
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(aspect == aspect::Aspect::square ? encode_png(picture, bytes) : encode_png(aspect::scale(picture), bytes));
    return {bytes.begin(), bytes.end()};
}

Screen dot(int x, int y, uint8_t colour = 15)
{
    Screen s;
    s.set(x, y, colour);
    return s;
}

// Rows of colour `k` between rows of black: at 4:3 every output row that
// straddles two of them is a blend of its own weight, dozens of colours.
Screen striped(uint8_t k)
{
    Screen s;
    for (int y = 1; y < s.height; y += 2)
        for (int x = 0; x < s.width; ++x)
            s.set(x, y, k);
    return s;
}

struct Case {
    const char* name;
    std::function<std::vector<Screen>()> screens;
};

const Case cases[] = {
    {"changes at the corners, across a row and down a column, and none",
     [] {
         std::vector<Screen> s{Screen{}, dot(0, 0), dot(639, 349), dot(639, 349, 9)};
         Screen row = s.back(), column = s.back();
         for (int x = 0; x < row.width; ++x)
             row.set(x, 174, 12);
         for (int y = 0; y < column.height; ++y)
             column.set(320, y, 7);
         s.insert(s.end(), {row, row, column, Screen{}});
         return s;
     }},
    {"a palette changed over the same pixels",
     [] {
         Screen red = dot(100, 100);
         red.palette[15] = {0xff, 0, 0};
         return std::vector<Screen>{dot(100, 100), red, dot(100, 101)};
     }},
    {"a page, the text screen, explore mode's two monitors side by side, a page",
     [] {
         Screen text;
         text.width = pc::TextScreen::width;
         text.height = pc::TextScreen::height;
         text.pixels.assign(std::size_t(text.width) * std::size_t(text.height), 0);
         text.text = true;
         text.set(8, 13, 7);
         Screen explore;
         explore.width = 2 * raster::width;
         explore.aspect_width = 8;
         explore.pixels.assign(std::size_t(explore.width) * std::size_t(explore.height), 0);
         explore.set(1279, 0, 14);
         Screen explore_later = explore;
         explore_later.set(700, 200, 2);
         return std::vector<Screen>{dot(5, 5), text, explore, explore_later, dot(5, 5)};
     }},
    {"more blends over the run than a table holds, each picture's few",
     [] {
         std::vector<Screen> s;
         for (uint8_t k = 1; k < 16; ++k)
             s.push_back(striped(k));
         return s;
     }},
};

void PrintTo(const Case& c, std::ostream* o) { *o << c.name; }

class FramesSink : public testing::TestWithParam<std::tuple<Case, aspect::Aspect>> {};

TEST_P(FramesSink, EachFileIsWhatItsPictureAloneMakes)
{
    const auto& [c, aspect] = GetParam();
    const std::vector<Screen> screens = c.screens();
    const std::string dir = temp_dir();
    std::string why;
    std::unique_ptr<Sink> sink = open_frames(dir, aspect, 70, why);
    ASSERT_TRUE(sink) << why;
    std::vector<std::string> want;
    for (std::size_t i = 0; i < screens.size(); ++i) {
        const Picture p = screens[i].picture();
        sink->frame(p, int64_t(i + 1));
        const bool same = i > 0 && screens[i].pixels == screens[i - 1].pixels &&
                          screens[i].palette == screens[i - 1].palette && screens[i].width == screens[i - 1].width;
        if (!same)
            want.push_back(file_of(p, aspect));
    }
    sink->finish(int64_t(screens.size() + 1));
    EXPECT_EQ(sink->failure(), "");
    const std::vector<std::string> got = frames_in(dir);
    ASSERT_EQ(got.size(), want.size());
    std::set<std::tuple<uint8_t, uint8_t, uint8_t>> colours;
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(got[i]);
        EXPECT_TRUE(read_file(got[i]) == want[i]) << "not the file of its picture alone";
        if (const std::optional<Photo> photo = read_photo(got[i]))
            for (std::size_t at = 0; at + 2 < photo->rgb.size(); at += 3)
                colours.insert({photo->rgb[at], photo->rgb[at + 1], photo->rgb[at + 2]});
    }
    if (std::string(c.name).starts_with("more blends") && aspect == aspect::Aspect::monitor)
        EXPECT_GT(colours.size(), 256u) << "the case holds too few colours to fill a table";
}

INSTANTIATE_TEST_SUITE_P(Cases, FramesSink,
                         testing::Combine(testing::ValuesIn(cases),
                                          testing::Values(aspect::Aspect::monitor, aspect::Aspect::square)),
                         [](const auto& info) {
                             std::string name = std::get<0>(info.param).name;
                             std::string id;
                             for (char ch : name)
                                 if (std::isalnum(static_cast<unsigned char>(ch)))
                                     id += ch;
                             return id.substr(0, 40) + (std::get<1>(info.param) == aspect::Aspect::square ? "_square" : "_4_3");
                         });

}  // namespace
