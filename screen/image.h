// A picture that owns its pixels, in colours of its own: what is made from
// the screen's pictures (resampled to 4:3, scaled for a terminal) to be
// kept, drawn or saved. `Picture` is the view of the screen itself.
#pragma once

#include <cstdint>
#include <vector>

#include "screen/picture.h"

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;       // numbers into `colours`, row by row
    std::vector<raster::Rgb> colours;  // at most 256
    bool operator==(const Image&) const = default;
};
