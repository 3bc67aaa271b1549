// One picture of colour indices as a PNG file.
#pragma once

#include <string>

#include "screen/picture.h"

// False on failure, with the reason in errno where the system gave one.
bool write_png(const std::string& path, const Picture& picture);
