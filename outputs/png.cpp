#include "outputs/png.h"

#include <unistd.h>

#include <cstdio>
#include <vector>

#include "formats/png.h"

bool write_png(const std::string& path, const Picture& picture)
{
    std::vector<uint8_t> bytes;
    if (!encode_png(picture, 16, bytes))
        return false;
    std::FILE* f = std::fopen(path.c_str(), "wbe");
    if (!f)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    const bool closed = std::fclose(f) == 0;
    if (!(written && closed))
        ::unlink(path.c_str());  // no broken picture is left behind
    return written && closed;
}
