#include "outputs/png.h"

#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// libpng's own words for what failed, kept for the failure's message rather
// than printed on standard error as they come.
struct Trouble {
    int errno_seen = 0;
    std::string words;
};

extern "C" void on_png_error(png_structp png, png_const_charp message)
{
    auto* t = static_cast<Trouble*>(png_get_error_ptr(png));
    t->errno_seen = errno;
    t->words = message;
    png_longjmp(png, 1);
}

extern "C" void on_png_warning(png_structp, png_const_charp) {}

// The picture into `png`; false when libpng gave up (its error handler
// jumps back here).
bool encode(png_structp png, png_infop info, const Picture& picture)
{
    std::vector<png_byte> row(std::size_t(picture.width + 1) / 2);
    if (setjmp(png_jmpbuf(png)) != 0)
        return false;
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, png_uint_32(picture.width), png_uint_32(picture.height), 4, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color colours[16];
    for (std::size_t i = 0; i < 16; ++i)
        colours[i] = {(*picture.palette)[i].r, (*picture.palette)[i].g, (*picture.palette)[i].b};
    png_set_PLTE(png, info, colours, 16);
    png_write_info(png, info);
    for (int y = 0; y < picture.height; ++y) {
        const uint8_t* src = picture.pixels + std::size_t(y) * std::size_t(picture.width);
        for (int x = 0; x < picture.width; x += 2) {
            const int right = x + 1 < picture.width ? src[x + 1] & 15 : 0;
            row[std::size_t(x / 2)] = png_byte((src[x] & 15) << 4 | right);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    return true;
}

}  // namespace

bool write_png(const std::string& path, const Picture& picture, std::string& why)
{
    std::FILE* f = std::fopen(path.c_str(), "wbe");
    if (!f) {
        why = std::strerror(errno);
        return false;
    }
    errno = 0;
    Trouble trouble;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &trouble, on_png_error, on_png_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    if (info) {
        png_init_io(png, f);
        ok = encode(png, info, picture);
    } else {
        trouble.words = "out of memory";
    }
    png_destroy_write_struct(&png, info ? &info : nullptr);
    errno = 0;
    const bool closed = std::fclose(f) == 0;
    if (closed && ok)
        return true;
    // A failed write says why in errno; libpng's words say less.
    const int system = !closed ? errno : trouble.errno_seen;
    why = system == ENOMEM || trouble.words == "insufficient memory" ? "out of memory"
          : system                                                     ? std::strerror(system)
                                                                       : trouble.words;
    ::unlink(path.c_str());  // no broken picture is left behind
    return false;
}
