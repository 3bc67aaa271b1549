// A picture of colour indices as the bytes of a PNG file, in memory: the
// pictures the run keeps and the terminals that take PNG both use it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "screen/picture.h"

// The picture with the first `colours` entries of its palette (2 to 16; the
// fewer, the fewer bits a pixel), each pixel `factor` × `factor` times,
// appended to `out`. Every pixel must be a colour below `colours`. False when
// the encoder failed (out of memory).
bool encode_png(const Picture& picture, int colours, std::vector<uint8_t>& out, int factor = 1);

// `width` × `height` numbers into `colours` (1 to 256 of them; the fewer,
// the fewer bits a pixel), row by row, appended to `out`: the pictures at
// 4:3, whose colours are numbered as they come. False as above.
bool encode_png(int width, int height, const uint8_t* pixels, std::span<const raster::Rgb> colours,
                std::vector<uint8_t>& out);
