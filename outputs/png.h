// One picture of colour indices as a PNG file.
#pragma once

#include <cstdint>
#include <string>

#include "screen/image.h"
#include "screen/picture.h"

// False on failure, with the reason in `why`; no broken file is left.
bool write_png(const std::string& path, const Picture& picture, std::string& why);
bool write_png(const std::string& path, const Image& image, std::string& why);
