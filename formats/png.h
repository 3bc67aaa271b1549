// A picture of colour indices as the bytes of a PNG file, in memory: the
// pictures the run keeps and the terminals that take PNG both use it.
#pragma once

#include <cstdint>
#include <vector>

#include "screen/image.h"
#include "screen/picture.h"

// The picture in its palette's sixteen colours, appended to `out`. False
// when the encoder failed (out of memory).
bool encode_png(const Picture& picture, std::vector<uint8_t>& out);

// The image (1 to 256 colours; the fewer, the fewer bits a pixel), each
// pixel `factor` × `factor` times, appended to `out`. False as above.
bool encode_png(const Image& image, std::vector<uint8_t>& out, int factor = 1);
