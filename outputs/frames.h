// Every picture the screen showed, as numbered PNG files in a folder.
#pragma once

#include <memory>
#include <string>

#include "screen/sink.h"

// Null, with the reason in `why`, when the folder cannot be written.
std::unique_ptr<Sink> open_frames(const std::string& dir, std::string& why);

// One 640 × 350 picture of colour indices as a PNG file; false on failure.
bool write_png(const std::string& path, const raster::Page& pixels, const raster::Palette& palette);
