#include "outputs/png.h"

#include <unistd.h>

#include <cstdio>
#include <vector>

#include "formats/png.h"

namespace {

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wbe");
    if (!f)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    const bool closed = std::fclose(f) == 0;
    if (!(written && closed))
        ::unlink(path.c_str());  // no broken picture is left behind
    return written && closed;
}

}  // namespace

bool write_png(const std::string& path, const Picture& picture)
{
    std::vector<uint8_t> bytes;
    return encode_png(picture, 16, bytes) && write_file(path, bytes);
}

bool write_png(const std::string& path, int width, int height, const uint8_t* pixels,
               std::span<const raster::Rgb> colours)
{
    std::vector<uint8_t> bytes;
    return encode_png(width, height, pixels, colours, bytes) && write_file(path, bytes);
}
