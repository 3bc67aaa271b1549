// The picture as the monitor showed it. The 640 × 350 graphics mode and the
// 720 × 400 text mode both filled the same 4:3 screen, so neither has square
// pixels: what a person saw is the picture resampled to 640 × 480.
//
// Each output pixel is the average of the picture's pixels under it, each
// counted by how much of it lies there, so that every row keeps its weight:
// a line one page row thick becomes a line as bright, spread over 480/350
// rows (a full row and a grey, or two greys).
#pragma once

#include <vector>

#include "screen/picture.h"

namespace monitor {

inline constexpr int width = 640;
inline constexpr int height = 480;

struct Image {
    int width = 0, height = 0;
    std::vector<raster::Rgb> pixels;  // row by row
};

Image at_four_three(const Picture& picture, int to_width = width, int to_height = height);

}  // namespace monitor
