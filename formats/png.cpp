#include "formats/png.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <span>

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

// `width` × `height` numbers into `colours`, row by row.
bool encode(int width_in, int height, const uint8_t* pixels, std::span<const raster::Rgb> colours,
            const Layout layout, std::vector<uint8_t>& out)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    // A row at a time, so that the largest picture needs no second copy.
    const int width = width_in * layout.factor;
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
        png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height * layout.factor), layout.depth,
                     PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_color palette[256];
        for (std::size_t i = 0; i < colours.size(); ++i)
            palette[i] = {colours[i].r, colours[i].g, colours[i].b};
        png_set_PLTE(png, info, palette, int(colours.size()));
        // Every index is below the palette's size by construction.
        png_set_check_for_invalid_index(png, 0);
        png_write_info(png, info);
        // Rows of a byte an index, which libpng packs to the depth itself.
        png_set_packing(png);
        for (int y = 0; y < height; ++y) {
            const uint8_t* src = pixels + std::size_t(y) * std::size_t(width_in);
            if (layout.factor > 1) {
                widen(src, width_in, layout.factor, wide.data());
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

bool encode_png(const Picture& picture, std::vector<uint8_t>& out)
{
    return encode(picture.width, picture.height, picture.pixels, *picture.palette, {4, 1}, out);
}

bool encode_png(const Image& image, std::vector<uint8_t>& out, int factor)
{
    const std::size_t n = std::min<std::size_t>(image.colours.size(), 256);
    const int depth = n <= 2 ? 1 : n <= 4 ? 2 : n <= 16 ? 4 : 8;
    return encode(image.width, image.height, image.pixels.data(), std::span(image.colours).first(n),
                  {depth, std::max(1, factor)}, out);
}
