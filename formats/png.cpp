#include "formats/png.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>

namespace {

void append(png_structp png, png_bytep data, png_size_t size)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

void no_flush(png_structp) {}

// Each index `factor` times.
void widen(const uint8_t* src, int width, int factor, uint8_t* out)
{
    if (factor == 2) {
        for (int x = 0; x < width; ++x) {
            const uint16_t two = uint16_t(src[x] * 0x0101u);
            std::memcpy(out + 2 * x, &two, 2);
        }
        return;
    }
    for (int x = 0; x < width; ++x)
        for (int k = 0; k < factor; ++k)
            *out++ = src[x];
}

struct Layout {
    int depth, factor;
};

// A picture's pixels and its colours.
struct Indexed {
    int width, height;
    const uint8_t* pixels;
    std::span<const raster::Rgb> colours;
};

bool encode(const Indexed& picture, const Layout layout, std::vector<uint8_t>& out)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    // A row at a time, so that the largest picture needs no second copy.
    const int width = picture.width * layout.factor;
    std::vector<uint8_t> wide(layout.factor > 1 ? std::size_t(width) : 0);
    if (info && setjmp(png_jmpbuf(png)) == 0) {
        png_set_write_fn(png, &out, append, no_flush);
        // Rows repeated (a picture made larger) want a match a row back:
        // the fastest level finds it. Else a picture's rows are runs of one
        // colour (black mostly, lines and points across it), which run-length
        // matching codes best and fastest, with small blocks whose codes
        // follow what each part of the picture holds.
        if (layout.factor > 1) {
            png_set_compression_level(png, 1);
            png_set_compression_window_bits(png, 12);
            png_set_compression_mem_level(png, 5);
        } else {
            png_set_compression_strategy(png, Z_RLE);
            png_set_compression_mem_level(png, 4);
        }
        png_set_IHDR(png, info, png_uint_32(width), png_uint_32(picture.height * layout.factor), layout.depth,
                     PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_color palette[256];
        for (std::size_t i = 0; i < picture.colours.size(); ++i)
            palette[i] = {picture.colours[i].r, picture.colours[i].g, picture.colours[i].b};
        png_set_PLTE(png, info, palette, int(picture.colours.size()));
        // Every index is below the palette's size by construction.
        png_set_check_for_invalid_index(png, 0);
        png_write_info(png, info);
        // Rows of a byte an index, which libpng packs to the depth itself.
        png_set_packing(png);
        for (int y = 0; y < picture.height; ++y) {
            const uint8_t* src = picture.pixels + std::size_t(y) * std::size_t(picture.width);
            if (layout.factor > 1) {
                widen(src, picture.width, layout.factor, wide.data());
                src = wide.data();
            }
            for (int k = 0; k < layout.factor; ++k)
                png_write_row(png, src);
        }
        png_write_end(png, info);
        ok = true;
    }
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return ok;
}

}  // namespace

bool encode_png(const Picture& picture, int colours, std::vector<uint8_t>& out, int factor)
{
    const int depth = colours <= 2 ? 1 : colours <= 4 ? 2 : 4;
    const Indexed p{picture.width, picture.height, picture.pixels,
                    std::span<const raster::Rgb>(picture.palette->data(), std::size_t(colours))};
    return encode(p, {depth, std::max(1, factor)}, out);
}

bool encode_png(int width, int height, const uint8_t* pixels, std::span<const raster::Rgb> colours,
                std::vector<uint8_t>& out)
{
    const std::size_t n = colours.size();
    const int depth = n <= 2 ? 1 : n <= 4 ? 2 : n <= 16 ? 4 : 8;
    return encode({width, height, pixels, colours.first(std::min<std::size_t>(n, 256))}, {depth, 1}, out);
}
