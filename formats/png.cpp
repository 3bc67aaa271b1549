#include "formats/png.h"

#include <png.h>

#include <csetjmp>

namespace {

void append(png_structp png, png_bytep data, png_size_t size)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

void no_flush(png_structp) {}

// Packs one row of indices at `depth` bits a pixel, leftmost in the high bits.
void pack(const uint8_t* src, int width, int depth, png_byte* row)
{
    const int per_byte = 8 / depth;
    const unsigned mask = (1u << depth) - 1;
    for (int x = 0, i = 0; x < width; x += per_byte, ++i) {
        unsigned byte = 0;
        for (int k = 0; k < per_byte; ++k)
            byte = byte << depth | (x + k < width ? src[x + k] & mask : 0);
        row[i] = png_byte(byte);
    }
}

}  // namespace

bool encode_png(const Picture& picture, int colours, std::vector<uint8_t>& out)
{
    const int depth = colours <= 2 ? 1 : colours <= 4 ? 2 : 4;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    // A row at a time, so that the largest picture needs no second copy.
    std::vector<png_byte> row(std::size_t(picture.width * depth + 7) / 8);
    if (info && setjmp(png_jmpbuf(png)) == 0) {
        png_set_write_fn(png, &out, append, no_flush);
        // Speed over size: these pictures are mostly black and squeeze well
        // at the fastest level already.
        png_set_compression_level(png, 1);
        png_set_IHDR(png, info, png_uint_32(picture.width), png_uint_32(picture.height), depth, PNG_COLOR_TYPE_PALETTE,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_color palette[16];
        for (std::size_t i = 0; i < 16; ++i)
            palette[i] = {(*picture.palette)[i].r, (*picture.palette)[i].g, (*picture.palette)[i].b};
        png_set_PLTE(png, info, palette, colours);
        png_write_info(png, info);
        for (int y = 0; y < picture.height; ++y) {
            pack(picture.pixels + std::size_t(y) * std::size_t(picture.width), picture.width, depth, row.data());
            png_write_row(png, row.data());
        }
        png_write_end(png, info);
        ok = true;
    }
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return ok;
}
