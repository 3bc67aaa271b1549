// The pictures of --frames, fed to the sink one after another: each file
// shows its picture as the monitor showed it (or in its own pixels), and is
// byte for byte what the picture alone makes, whatever came before it.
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

#include "images.h"
#include "outputs/frames.h"
#include "pc/textscreen.h"
#include "run.h"
#include "screen/resample.h"

namespace {

// A picture the screen showed, with its own pixels and palette.
struct Screen {
    // The buffer is sized once, from the width and height declared before it; a screen given
    // another size later must assign its pixels anew, or set() and the sink index the wrong cells.
    int width = raster::width, height = raster::height;
    std::vector<uint8_t> pixels = std::vector<uint8_t>(std::size_t(width) * std::size_t(height), 0);
    raster::Palette palette = raster::default_palette;
    bool text = false;
    int aspect_width = 4, aspect_height = 3;

    // The picture borrows this screen's pixels and palette, so the screen must outlive it and its
    // buffer must not be reallocated meanwhile.
    Picture picture() const { return {width, height, pixels.data(), &palette, text, aspect_width, aspect_height}; }
    void set(int x, int y, uint8_t colour) { pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] = colour; }
};

// The file a picture makes when it is the only one the sink is given.
std::string alone(const Picture& picture, aspect::Aspect aspect)
{
    const std::string dir = temp_dir();
    std::string why;
    std::unique_ptr<Sink> sink = open_frames(dir, aspect, 70, why);
    // The function returns a string, so a fatal ASSERT, which returns nothing, cannot be used
    // here; the check below returns by hand.
    EXPECT_TRUE(sink) << why;
    if (!sink)
        return "";
    // The time is 1 whatever the picture's place in the run under test, so the bytes can agree
    // only if the time leaves no mark in the file.
    sink->frame(picture, 1);
    sink->finish(2);
    const std::vector<std::string> files = frames_in(dir);
    EXPECT_EQ(files.size(), 1u);
    return files.empty() ? "" : read_file(files[0]);
}

// The picture as the file should show it.
Image shown(const Picture& picture, aspect::Aspect aspect)
{
    return renumbered(aspect == aspect::Aspect::square ? image_of(picture) : aspect::scale(picture));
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
    // Starting at row 1 leaves the even rows at colour 0.
    for (int y = 1; y < s.height; y += 2)
        for (int x = 0; x < s.width; ++x)
            s.set(x, y, k);
    return s;
}

// The name is more than a label: the test's id is built from it, and the check on the number of
// colours looks for its opening words.
struct Case {
    const char* name;
    std::function<std::vector<Screen>()> screens;
};

const Case cases[] = {
    {"changes at the corners, across a row and down a column, and none",
     [] {
         // The last two differ in the colour of one pixel only.
         std::vector<Screen> s{Screen{}, dot(0, 0), dot(639, 349), dot(639, 349, 9)};
         Screen row = s.back(), column = s.back();
         for (int x = 0; x < row.width; ++x)
             row.set(x, 174, 12);
         for (int y = 0; y < column.height; ++y)
             column.set(320, y, 7);
         // The second `row` repeats its predecessor and must make no file; the closing blank
         // screen equals the first but not the one before it, so it does. Eight screens make seven
         // files.
         s.insert(s.end(), {row, row, column, Screen{}});
         return s;
     }},
    {"a palette changed over the same pixels",
     [] {
         Screen red = dot(100, 100);
         // The pixels still hold 15 and only what 15 means changes, so a comparison of pixels
         // alone would miss this picture.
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
         // Two 4:3 monitors side by side make 8:3.
         explore.aspect_width = 8;
         explore.pixels.assign(std::size_t(explore.width) * std::size_t(explore.height), 0);
         explore.set(1279, 0, 14);
         Screen explore_later = explore;
         explore_later.set(700, 200, 2);
         return std::vector<Screen>{dot(5, 5), text, explore, explore_later, dot(5, 5)};
     }},
    {"the commonest colour changes, the colours stay",
     [] {
         // Blue over a quarter of the page, then over three quarters, with
         // a white dot in each.
         std::vector<Screen> s;
         // Of 350 rows, 87 and then 262 are blue, so the commonest colour passes from black to
         // blue. The dot at row 340 lies below both, which keeps the same three colours in each
         // picture.
         for (const int rows : {raster::height / 4, 3 * raster::height / 4}) {
             Screen blue = dot(600, 340);
             for (int y = 0; y < rows; ++y)
                 for (int x = 0; x < blue.width; ++x)
                     blue.set(x, y, 1);
             s.push_back(blue);
         }
         return s;
     }},
    {"more blends over the run than a table holds, each picture's few",
     [] {
         std::vector<Screen> s;
         for (uint8_t k = 1; k < 16; ++k)
             s.push_back(striped(k));
         return s;
     }},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case.
void PrintTo(const Case& c, std::ostream* o) { *o << c.name; }

class FramesSink : public testing::TestWithParam<std::tuple<Case, aspect::Aspect>> {};

TEST_P(FramesSink, EachFileIsWhatItsPictureAloneMakes)
{
    const auto& [c, aspect] = GetParam();
    // Kept to the end of the test, because the pictures in `want` point into these screens.
    const std::vector<Screen> screens = c.screens();
    const std::string dir = temp_dir();
    std::string why;
    // The same 70 as in alone(), so that the two sinks differ only in what they are fed.
    std::unique_ptr<Sink> sink = open_frames(dir, aspect, 70, why);
    ASSERT_TRUE(sink) << why;
    std::vector<Picture> want;  // the pictures that changed the screen
    for (std::size_t i = 0; i < screens.size(); ++i) {
        const Picture p = screens[i].picture();
        sink->frame(p, int64_t(i + 1));
        // Height needs no check of its own: equal widths and equally long buffers imply it.
        const bool same = i > 0 && screens[i].pixels == screens[i - 1].pixels &&
                          screens[i].palette == screens[i - 1].palette && screens[i].width == screens[i - 1].width;
        if (!same)
            want.push_back(p);
    }
    sink->finish(int64_t(screens.size() + 1));
    EXPECT_EQ(sink->failure(), "");
    const std::vector<std::string> got = frames_in(dir);
    // Fatal, since the loop below indexes `want` by the position of the file.
    ASSERT_EQ(got.size(), want.size());
    std::set<std::tuple<uint8_t, uint8_t, uint8_t>> colours;
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(got[i]);
        const std::optional<Image> read = read_png(got[i]);
        ASSERT_TRUE(read);
        EXPECT_EQ(*read, shown(want[i], aspect)) << differences(*read, shown(want[i], aspect));
        EXPECT_TRUE(read_file(got[i]) == alone(want[i], aspect)) << "not the file of its picture alone";
        for (const raster::Rgb c : read->colours)
            colours.insert({c.r, c.g, c.b});
    }
    // Guards the case itself: in its own pixels the run has at most 16 colours, so only the blends
    // of the scaled pictures can pass 256.
    if (std::string(c.name).starts_with("more blends") && aspect == aspect::Aspect::monitor) {
        EXPECT_GT(colours.size(), 256u) << "the case holds too few colours to fill a table";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FramesSink,
                         testing::Combine(testing::ValuesIn(cases),
                                          testing::Values(aspect::Aspect::monitor, aspect::Aspect::square)),
                         [](const auto& info) {
                             std::string name = std::get<0>(info.param).name;
                             std::string id;
                             // GoogleTest takes only letters, digits and underscores in a name,
                             // and each must be unique: two cases whose first 40 letters and
                             // digits agree would clash. "a palette changed over the same pixels"
                             // becomes apalettechangedoverthesamepixels_4_3 or the same with
                             // _square.
                             for (char ch : name)
                                 if (std::isalnum(static_cast<unsigned char>(ch)))
                                     id += ch;
                             return id.substr(0, 40) + (std::get<1>(info.param) == aspect::Aspect::square ? "_square" : "_4_3");
                         });

}  // namespace
