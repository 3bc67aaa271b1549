// One picture of colour indices as a PNG file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "screen/image.h"
#include "screen/picture.h"

// False on failure, with the reason in `why`; no broken file is left.
// `bytes` holds the file's bytes on their way; a caller that writes many
// keeps it from one to the next, so that the encoder's memory of each is
// found where the last one's was (a buffer freed after it would hand it
// back to the system, and each picture would start on fresh pages).
bool write_png(const std::string& path, const Picture& picture, std::vector<uint8_t>& bytes, std::string& why);
bool write_png(const std::string& path, const Image& image, std::vector<uint8_t>& bytes, std::string& why);
