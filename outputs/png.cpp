#include "outputs/png.h"

#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

bool write_png(const std::string& path, int width, int height, const uint8_t* pixels,
               std::span<const raster::Rgb> colours)
{
    std::FILE* f = std::fopen(path.c_str(), "wbe");
    if (!f)
        return false;
    const int depth = colours.size() <= 2 ? 1 : colours.size() <= 4 ? 2 : colours.size() <= 16 ? 4 : 8;
    const int per_byte = 8 / depth;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    if (info && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, f);
        png_set_compression_level(png, 1);
        png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), depth, PNG_COLOR_TYPE_PALETTE,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        std::vector<png_color> table;
        for (const raster::Rgb& c : colours)
            table.push_back({c.r, c.g, c.b});
        png_set_PLTE(png, info, table.data(), int(table.size()));
        png_write_info(png, info);
        const unsigned mask = (1u << depth) - 1;
        std::vector<png_byte> row(std::size_t((width + per_byte - 1) / per_byte));
        for (int y = 0; y < height; ++y) {
            const uint8_t* src = pixels + std::size_t(y) * std::size_t(width);
            if (depth == 8) {
                png_write_row(png, src);
                continue;
            }
            std::fill(row.begin(), row.end(), png_byte(0));
            for (int x = 0; x < width; ++x)
                row[std::size_t(x / per_byte)] |=
                    png_byte((src[x] & mask) << (8 - depth - (x % per_byte) * depth));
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
