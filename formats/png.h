// A picture of colour indices as the bytes of a PNG file, in memory: the
// pictures the run keeps and the terminals that take PNG both use it.
#pragma once

#include <cstdint>
#include <vector>

#include "screen/picture.h"

// The picture with the first `colours` entries of its palette (2 to 16; the
// fewer, the fewer bits a pixel), each pixel `factor` × `factor` times,
// appended to `out`. Every pixel must be a colour below `colours`. False when
// the encoder failed (out of memory).
bool encode_png(const Picture& picture, int colours, std::vector<uint8_t>& out, int factor = 1);

// Colours of their own, red, green and blue a pixel, row by row (a picture
// resampled at 4:3 has its greys): appended to `out`. False when the encoder
// failed.
bool encode_png_rgb(int width, int height, const raster::Rgb* pixels, std::vector<uint8_t>& out);
