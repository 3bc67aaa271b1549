/*
 * Converts and compares palette images for the tests. Two images may number the same colours
 * differently, so `renumbered` gives them one common numbering, and `in_the_middle` passes its
 * enlarged result through it. `differences` and `photo_of` look colours up instead and need no
 * such step. Pixels are stored row by row, and these functions count on there being width times
 * height of them.
 */
#include "images.h"

#include <array>
#include <stdexcept>

Image image_of(const Picture& picture)
{
    // Pixels and palette are both copied, so the result outlasts the picture. The palette pointer
    // is dereferenced and must not be null.
    Image image{picture.width, picture.height,
                std::vector<uint8_t>(picture.pixels,
                                     picture.pixels + std::size_t(picture.width) * std::size_t(picture.height)),
                std::vector<raster::Rgb>(picture.palette->begin(), picture.palette->end())};
    return image;
}

// With colours red, blue, red and pixels 2 1 0, `same` becomes 0 1 0 and the result has pixels 0 1
// 0 with colours red, blue. Colours that no pixel uses are dropped.
Image renumbered(const Image& image)
{
    // The first number of each colour, then numbers in the order they come.
    std::array<int, 256> same, number;
    same.fill(-1);
    number.fill(-1);
    if (image.colours.size() > same.size())
        throw std::length_error("an image of more than 256 colours");
    for (std::size_t n = 0; n < image.colours.size(); ++n) {
        same[n] = int(n);
        for (std::size_t k = 0; k < n; ++k)
            if (image.colours[k] == image.colours[n]) {
                same[n] = int(k);
                break;
            }
    }
    Image out{image.width, image.height, std::vector<uint8_t>(image.pixels.size()), {}};
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        // A byte cannot index past 256 entries; one beyond the palette finds the -1 left by the
        // fill.
        const int first = same[image.pixels[i]];
        if (first < 0)
            throw std::out_of_range("a pixel of no colour");
        if (number[std::size_t(first)] < 0) {
            number[std::size_t(first)] = int(out.colours.size());
            out.colours.push_back(image.colours.at(std::size_t(first)));
        }
        out.pixels[i] = uint8_t(number[std::size_t(first)]);
    }
    return out;
}

raster::Rgb colour_at(const Image& image, int x, int y)
{
    return image.colours[image.pixels[std::size_t(y) * std::size_t(image.width) + std::size_t(x)]];
}

Photo photo_of(const Image& image)
{
    Photo photo{image.width, image.height, {}};
    photo.rgb.reserve(image.pixels.size() * 3);
    for (const uint8_t n : image.pixels) {
        const raster::Rgb c = image.colours.at(n);
        photo.rgb.insert(photo.rgb.end(), {c.r, c.g, c.b});
    }
    return photo;
}

// Compares colours, not numbers, so the two palettes may be ordered differently.
std::string differences(const Image& got, const Image& want)
{
    if (got.width != want.width || got.height != want.height)
        return std::to_string(got.width) + "x" + std::to_string(got.height) + " where " + std::to_string(want.width) +
               "x" + std::to_string(want.height) + " was wanted";
    std::size_t n = 0, first = 0;
    for (std::size_t i = 0; i < got.pixels.size(); ++i)
        if (!(got.colours.at(got.pixels[i]) == want.colours.at(want.pixels[i])) && n++ == 0)
            first = i;
    if (n == 0)
        return "the same colours";
    // In a 640 wide image, index 6410 is reported as (10, 10).
    return std::to_string(n) + " pixels differ, the first at (" + std::to_string(first % std::size_t(got.width)) +
           ", " + std::to_string(first / std::size_t(got.width)) + ")";
}

std::ostream& operator<<(std::ostream& o, const Image& image)
{
    return o << image.width << "x" << image.height << " in " << image.colours.size() << " colours";
}

// A picture that reaches the target in either direction comes back untouched, without renumbering.
Image in_the_middle(const Image& picture, int width, int height)
{
    if (picture.width >= width || picture.height >= height)
        return picture;
    Image out{width, height, std::vector<uint8_t>(std::size_t(width) * std::size_t(height)), picture.colours};
    const auto black = std::find(out.colours.begin(), out.colours.end(), raster::Rgb{0, 0, 0});
    // Taken before the push_back, which may invalidate the iterator. When black is absent this is
    // the palette's size, the very index the pushed black gets. A picture of 256 colours without
    // black ends up with 257, and `renumbered` throws.
    const std::size_t around = std::size_t(black - out.colours.begin());
    if (black == out.colours.end())
        out.colours.push_back({0, 0, 0});
    std::fill(out.pixels.begin(), out.pixels.end(), uint8_t(around));
    // A 320x200 picture in 640x350 starts at (160, 75).
    const int left = (width - picture.width) / 2, top = (height - picture.height) / 2;
    for (int y = 0; y < picture.height; ++y)
        std::copy_n(&picture.pixels[std::size_t(y) * std::size_t(picture.width)], std::size_t(picture.width),
                    &out.pixels[std::size_t(top + y) * std::size_t(width) + std::size_t(left)]);
    return renumbered(out);
}

int Decoded::total() const
{
    int t = 0;
    for (const Frame& f : frames)
        t += f.delay;
    return t;
}

