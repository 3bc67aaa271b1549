// Pictures as the tests read them back, in the program's own owned image
// type: PNG files (frames, Print Screen, screenshots), films as a viewer
// plays them, and what a target was shown.
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "screen/image.h"

// A copy of what the screen showed, in its own palette.
Image image_of(const Picture& picture);

// The same picture with its colours numbered in the order they first
// appear, row by row: two pictures of the same colours at every pixel are
// then equal, however each numbered them.
Image renumbered(const Image& image);

// A PNG file, numbered as `renumbered` does; nothing when it cannot be
// read or has more colours than an Image holds (a photograph of a window
// that blends them: read it with `read_photo`).
std::optional<Image> read_png(const std::string& path);

raster::Rgb colour_at(const Image& image, int x, int y);

// A picture of any number of colours: what a real screen showed, three
// bytes a pixel, row by row.
struct Photo {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    const uint8_t* at(int x, int y) const { return &rgb[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3]; }
    bool operator==(const Photo&) const = default;
};
std::optional<Photo> read_photo(const std::string& path);
Photo photo_of(const Image& image);

// `picture` in the middle of a larger black screen, `renumbered`; as it is
// when it is no smaller.
Image in_the_middle(const Image& picture, int width, int height);

// How `got` differs from `want`: its size, or how many pixels differ and
// where the first is.
std::string differences(const Image& got, const Image& want);
std::ostream& operator<<(std::ostream& o, const Image& image);  // its size and colours

// A GIF film as a viewer plays it: each frame drawn over the screen as it
// was, its transparent pixels leaving it so. The screens are `renumbered`,
// so that they equal any picture of the same colours.
struct Decoded {
    struct Frame {
        int left, top, width, height;
        int delay;  // hundredths of a second
        int disposal;
        int transparent;
        int see_through = 0;  // pixels written transparent
    };
    std::vector<Frame> frames;
    int loops = -1;  // the NETSCAPE2.0 count; 0 is forever
    int table = 0;   // entries of the colour table
    bool local_tables = false;
    Image last;                  // the screen after the last frame
    std::vector<Image> screens;  // after each frame
    int total() const;
};
// A film that cannot be read whole is a failure of the test. Given `each`,
// the screens are handed to it as they come, with their frame, and not kept
// (a long film's screens are hundreds of megabytes).
Decoded read_gif(const std::string& path,
                 const std::function<void(const Decoded::Frame&, const Image&)>& each = {});
