// One picture of colour indices as a PNG file.
#pragma once

#include <string>

#include "screen/picture.h"

// False on failure, with the reason in `why`; no broken file is left.
bool write_png(const std::string& path, const Picture& picture, std::string& why);
