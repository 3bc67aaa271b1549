// A page of colour indices and the clipped drawing primitives on it.
#pragma once

#include <cstdint>

#include "screen/picture.h"

namespace pc::draw {

inline bool on_page(int x, int y)
{
    return unsigned(x) < unsigned(raster::width) && unsigned(y) < unsigned(raster::height);
}

inline void plot(raster::Page& page, int x, int y, uint8_t colour)
{
    if (on_page(x, y))
        page[std::size_t(y) * raster::width + std::size_t(x)] = colour;
}

// The pixels a line from (x0, y0) to (x1, y1) lights, both ends included:
// one per step along the longer axis, the other coordinate rounded half up
// in the direction of travel. Only the part on the page is walked.
void line(raster::Page& page, int x0, int y0, int x1, int y1, uint8_t colour);

// An outline ellipse with the given radii, centred on (x, y).
void ellipse(raster::Page& page, int x, int y, int rx, int ry, uint8_t colour);

// A filled rectangle, edges included; corners in any order.
void fill(raster::Page& page, int left, int top, int right, int bottom, uint8_t colour);

}  // namespace pc::draw
