#include "outputs/png.h"

#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

bool write_png(const std::string& path, const Picture& picture)
{
    std::FILE* f = std::fopen(path.c_str(), "wbe");
    if (!f)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    if (info && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, f);
        png_set_compression_level(png, 1);
        png_set_IHDR(png, info, png_uint_32(picture.width), png_uint_32(picture.height), 4, PNG_COLOR_TYPE_PALETTE,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_color colours[16];
        for (std::size_t i = 0; i < 16; ++i)
            colours[i] = {(*picture.palette)[i].r, (*picture.palette)[i].g, (*picture.palette)[i].b};
        png_set_PLTE(png, info, colours, 16);
        png_write_info(png, info);
        std::vector<png_byte> row(std::size_t(picture.width + 1) / 2);
        for (int y = 0; y < picture.height; ++y) {
            const uint8_t* src = picture.pixels + std::size_t(y) * std::size_t(picture.width);
            for (int x = 0; x < picture.width; x += 2) {
                const int right = x + 1 < picture.width ? src[x + 1] & 15 : 0;
                row[std::size_t(x / 2)] = png_byte((src[x] & 15) << 4 | right);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, info);
        ok = true;
    }
    png_destroy_write_struct(&png, info ? &info : nullptr);
    const bool closed = std::fclose(f) == 0;
    if (!(closed && ok))
        ::unlink(path.c_str());  // no broken picture is left behind
    return closed && ok;
}
