#include "formats/png.h"

#include <png.h>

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

// Packs a row of indices at `depth` bits a pixel, leftmost in the high bits.
void pack(const uint8_t* src, int width, int depth, png_byte* row)
{
    const int per_byte = 8 / depth;
    const unsigned mask = (1u << depth) - 1;
    int x = 0, i = 0;
    if (depth == 1) {
        // Eight pixels at once: the low bit of each byte gathered into one,
        // the leftmost highest.
        for (; x + 8 <= width; x += 8, ++i) {
            uint64_t v;
            std::memcpy(&v, src + x, 8);
            v = __builtin_bswap64(v & 0x0101010101010101u);
            row[i] = png_byte((v * 0x0102040810204080u) >> 56);
        }
    }
    for (; x + per_byte <= width; x += per_byte, ++i) {
        unsigned byte = 0;
        for (int k = 0; k < per_byte; ++k)
            byte = byte << depth | (src[x + k] & mask);
        row[i] = png_byte(byte);
    }
    if (x < width) {
        unsigned byte = 0;
        for (int k = 0; k < per_byte; ++k)
            byte = byte << depth | (x + k < width ? src[x + k] & mask : 0);
        row[i] = png_byte(byte);
    }
}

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
    std::vector<png_byte> row(std::size_t(width * layout.depth + 7) / 8);
    std::vector<uint8_t> wide(layout.factor > 1 ? std::size_t(width) : 0);
    if (info && setjmp(png_jmpbuf(png)) == 0) {
        png_set_write_fn(png, &out, append, no_flush);
        // Speed over size: these pictures are mostly black and squeeze well
        // at the fastest level already.
        png_set_compression_level(png, 1);
        // A small window and table are enough where rows repeat, and they
        // come from the heap already in use rather than from fresh pages.
        png_set_compression_window_bits(png, 12);
        png_set_compression_mem_level(png, 5);
        png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height * layout.factor), layout.depth,
                     PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_color palette[256];
        for (std::size_t i = 0; i < colours.size(); ++i)
            palette[i] = {colours[i].r, colours[i].g, colours[i].b};
        png_set_PLTE(png, info, palette, int(colours.size()));
        png_write_info(png, info);
        for (int y = 0; y < height; ++y) {
            const uint8_t* src = pixels + std::size_t(y) * std::size_t(width_in);
            if (layout.factor > 1) {
                widen(src, width_in, layout.factor, wide.data());
                src = wide.data();
            }
            pack(src, width, layout.depth, row.data());
            for (int k = 0; k < layout.factor; ++k)
                png_write_row(png, row.data());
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
