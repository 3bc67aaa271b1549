#include "outputs/frames.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

class Frames final : public Sink {
public:
    explicit Frames(std::string dir) : dir_(std::move(dir)) {}

    void frame(const Picture& picture, int64_t) override
    {
        if (!failure_.empty())
            return;
        char name[32];
        std::snprintf(name, sizeof name, "/%06d.png", ++count_);
        errno = 0;
        if (!write_png(dir_ + name, picture.pixels(scratch_), *picture.palette))
            failure_ = "cannot write " + dir_ + name + (errno ? std::string(": ") + std::strerror(errno) : "") +
                       "; no further pictures were written";
    }

    std::string failure() const override { return failure_; }

private:
    std::string dir_;
    std::string failure_;
    int count_ = 0;
    raster::Page scratch_{};
};

}  // namespace

std::unique_ptr<Sink> open_frames(const std::string& dir, std::string& why)
{
    if (::mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
        why = std::strerror(errno);
        return nullptr;
    }
    struct stat st{};
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        why = "not a folder";
        return nullptr;
    }
    if (::access(dir.c_str(), W_OK | X_OK) != 0) {
        why = std::strerror(errno);
        return nullptr;
    }
    return std::make_unique<Frames>(dir);
}

bool write_png(const std::string& path, const raster::Page& pixels, const raster::Palette& palette)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    if (info && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, f);
        png_set_compression_level(png, 1);
        png_set_IHDR(png, info, raster::width, raster::height, 4, PNG_COLOR_TYPE_PALETTE,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_color colours[16];
        for (int i = 0; i < 16; ++i)
            colours[i] = {palette[std::size_t(i)].r, palette[std::size_t(i)].g, palette[std::size_t(i)].b};
        png_set_PLTE(png, info, colours, 16);
        png_write_info(png, info);
        png_byte row[raster::width / 2];
        for (int y = 0; y < raster::height; ++y) {
            const uint8_t* src = pixels.data() + std::size_t(y) * raster::width;
            for (int x = 0; x < raster::width; x += 2)
                row[x / 2] = png_byte((src[x] & 15) << 4 | (src[x + 1] & 15));
            png_write_row(png, row);
        }
        png_write_end(png, info);
        ok = true;
    }
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return std::fclose(f) == 0 && ok;
}
