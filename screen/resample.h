// The monitor's shape. Both the 640 × 350 graphics mode and the text mode
// filled the same 4:3 screen, so neither has square pixels: a picture as a
// person saw it is the page resampled to 640 × 480. Picture files, the film
// and a print of the screen all make it here, the same way.
//
// The resampling keeps each pixel's weight: an output pixel is the average
// of the source pixels under it, each counted by how much of it lies there
// (a box filter). A line one page row thick becomes a line of the same
// brightness spread over 480/350 rows: a full row and a grey, or two greys.
// The greys are colours of their own; they are numbered as they are first
// needed, after no fixed table, so a film of white lines on black holds
// white, black and the few dozen greys between them.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "screen/image.h"
#include "screen/picture.h"

namespace aspect {

// How pictures are kept: at the monitor's 4:3, or in the page's own pixels.
enum class Aspect { monitor, square };

inline constexpr int width = 640;
inline constexpr int height = 480;

// One axis of the resampling, `from` source pixels onto `to`: output pixel i
// is the weighted sum of `taps` source pixels from `first[i]` on, divided by
// `total`.
struct Axis {
    Axis() = default;
    Axis(int from, int to);

    int from = 0, to = 0;
    int total = 1;  // the weights of each output pixel add up to this
    int taps = 1;   // source pixels an output pixel reads, at most
    std::vector<int> first;     // per output pixel
    std::vector<int> weights;   // per output pixel, `taps` of them (0 past the end)
    std::vector<int> used;      // per output pixel, the taps of a weight: the first ones
    std::vector<int> out_first, out_last;  // per source pixel: the output pixels that read it

    bool identity() const { return from == to; }
    int weight(int out, int tap) const { return weights[std::size_t(out * taps + tap)]; }
};

// Resamples pictures of one size to another, numbering the colours it makes.
// Kept for many pictures (a film) the numbers stay the same from one picture
// to the next. At most 256 colours: past that, a new blend takes the nearest
// colour already numbered.
class Scaler {
public:
    Scaler(int from_width, int from_height, int to_width = width, int to_height = height);

    // Another source size; the colours keep their numbers.
    void resize_source(int from_width, int from_height);

    // The colours of the pictures to come. A change of palette forgets the
    // blends of the old one (the numbers stay).
    void palette(const raster::Palette& palette);
    // Output pixels [left, right] of output row `y` of `picture`, which must
    // have the source size and the palette given last, as colour numbers
    // into `out`.
    void scale_span(const Picture& picture, int y, int left, int right, uint8_t* out);
    // The whole picture.
    void scale(const Picture& picture, uint8_t* out);

    // The number of `colour`, numbered now if it has none.
    uint8_t number(raster::Rgb colour);

    const std::vector<raster::Rgb>& colours() const { return colours_; }
    const Axis& columns() const { return x_; }
    const Axis& rows() const { return y_; }
    int to_width() const { return x_.to; }
    int to_height() const { return y_.to; }

private:
    uint8_t base(const raster::Palette& palette, uint8_t index)
    {
        const int n = base_[index & 15];
        return n >= 0 ? uint8_t(n) : number_base(palette, index & 15);
    }
    uint8_t number_base(const raster::Palette& palette, uint8_t index);
    uint8_t blend(const uint8_t* under, std::size_t w, int nx, const int* wxs, int ny, const int* wys);
    void forget_blends();
    uint8_t blend_two(const uint8_t* rows, std::size_t w, int x, const int* wys, int16_t& known);

    Axis x_, y_;
    std::vector<raster::Rgb> colours_;
    raster::Palette palette_{};  // the colours `base_` was numbered from
    bool have_palette_ = false;
    std::array<int16_t, 16> base_{};  // the palette's own colours' numbers, -1 for none yet
    // Where each output column reads one source column and an output row
    // two source rows, its pixels are each one of 256 pairs of colours,
    // weighed as the upper row's weight says: [that weight][upper << 4 |
    // lower] → the pixel's number, -1 for none yet.
    std::vector<std::array<int16_t, 256>> pairs_;
    // RGB → number, open addressing; key 0 is an empty slot.
    std::vector<uint32_t> keys_;
    std::vector<uint8_t> numbers_;
};

// The size `picture` is kept at: at the monitor's aspect 480 rows, as wide
// as its shape makes them (640 for 4:3; 1280 for explore mode's 8:3), or for
// a shape taller than 4:3, 640 columns (640 x 960 for explore mode upright,
// 2:3); or its own pixels.
std::pair<int, int> shown_size(const Picture& picture, Aspect aspect);

// `picture` at `to_width` × `to_height`, with exactly the colours it uses.
Image scale(const Picture& picture, int to_width, int to_height);
// `picture` as the monitor showed it.
inline Image scale(const Picture& picture)
{
    const auto [w, h] = shown_size(picture, Aspect::monitor);
    return scale(picture, w, h);
}

}  // namespace aspect
