// One picture of colour indices as a PNG file.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "screen/picture.h"

// `width` × `height` indices into `colours` (at most 256), row by row, at
// the fewest bits a pixel that many colours need. False on failure, with
// the reason in errno where the system gave one.
bool write_png(const std::string& path, int width, int height, const uint8_t* pixels,
               std::span<const raster::Rgb> colours);

// A picture in its own pixels and its sixteen colours.
inline bool write_png(const std::string& path, const Picture& picture)
{
    return write_png(path, picture.width, picture.height, picture.pixels, *picture.palette);
}
