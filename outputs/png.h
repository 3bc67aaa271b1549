// One picture of colour indices as a PNG file.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "screen/picture.h"

// False on failure, with the reason in errno where the system gave one.
bool write_png(const std::string& path, const Picture& picture);
// `width` × `height` numbers into `colours` (at most 256), row by row.
bool write_png(const std::string& path, int width, int height, const uint8_t* pixels,
               std::span<const raster::Rgb> colours);
