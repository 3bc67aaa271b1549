// The files the tests read pictures from: PNG (libpng) and GIF (giflib, as
// viewers read films).
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>

#include <climits>
#include <memory>
#include <unordered_map>

#include "images.h"

namespace {

// Numbers colours as they come; nothing once there are more than 256.
std::optional<Image> numbered(const Photo& photo)
{
    Image image{photo.width, photo.height, std::vector<uint8_t>(photo.rgb.size() / 3), {}};
    std::unordered_map<uint32_t, uint8_t> number;
    // The keys built below stay under 2^24, so this value matches no colour and the first pixel
    // goes to the map.
    uint32_t last = UINT32_MAX;
    uint8_t last_number = 0;
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        const raster::Rgb c{photo.rgb[3 * i], photo.rgb[3 * i + 1], photo.rgb[3 * i + 2]};
        // Red is the highest byte: (1, 2, 3) gives 0x010203.
        const uint32_t key = uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
        // A run of one colour reuses the last number without a lookup.
        if (key != last) {
            // The number offered is the palette's size before the push, which is the index the
            // colour is about to get. At 256 the cast wraps to 0, but the return below comes
            // before that number is used.
            auto [at, added] = number.try_emplace(key, uint8_t(image.colours.size()));
            if (added) {
                if (image.colours.size() == 256)
                    return std::nullopt;
                image.colours.push_back(c);
            }
            last = key;
            last_number = at->second;
        }
        image.pixels[i] = last_number;
    }
    return image;
}

}  // namespace

std::optional<Photo> read_photo(const std::string& path)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str()))
        return std::nullopt;
    // Set before PNG_IMAGE_SIZE, which reckons the buffer from the format: three bytes a pixel, so
    // 640x350 takes 672000.
    png.format = PNG_FORMAT_RGB;
    Photo photo{int(png.width), int(png.height), std::vector<uint8_t>(PNG_IMAGE_SIZE(png))};
    // Stride 0 asks for rows with no gap between them, as Photo::at reckons.
    if (!png_image_finish_read(&png, nullptr, photo.rgb.data(), 0, nullptr))
        return std::nullopt;
    return photo;
}

std::optional<Image> read_png(const std::string& path)
{
    const std::optional<Photo> photo = read_photo(path);
    if (!photo)
        return std::nullopt;
    return numbered(*photo);
}

// One screen is kept and drawn over frame by frame; the disposal is recorded but not acted on.
// ADD_FAILURE does not leave the function, so a failure returns the film as far as it was
// gathered, with `last` still empty.
Decoded read_gif(const std::string& path, const std::function<void(const Decoded::Frame&, const Image&)>& each)
{
    Decoded film;
    int error = 0;
    const auto close = [](GifFileType* g) {
        int e = 0;
        DGifCloseFile(g, &e);
    };
    std::unique_ptr<GifFileType, decltype(close)> gif(DGifOpenFileName(path.c_str(), &error), close);
    if (!gif) {
        ADD_FAILURE() << "cannot open " << path << ": " << GifErrorString(error);
        return film;
    }
    if (DGifSlurp(gif.get()) != GIF_OK) {
        ADD_FAILURE() << "cannot decode " << path << ": " << GifErrorString(gif->Error);
        return film;
    }
    const ColorMapObject* map = gif->SColorMap;
    if (!map || gif->SWidth <= 0 || gif->SHeight <= 0) {
        ADD_FAILURE() << path << " has no screen or no colour table";
        return film;
    }
    film.table = map->ColorCount;
    Image screen{gif->SWidth, gif->SHeight, std::vector<uint8_t>(std::size_t(gif->SWidth) * std::size_t(gif->SHeight)),
                 {}};
    for (int n = 0; n < map->ColorCount; ++n)
        screen.colours.push_back({map->Colors[n].Red, map->Colors[n].Green, map->Colors[n].Blue});
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        film.local_tables |= image.ImageDesc.ColorMap != nullptr;
        // Stops one short of the end because the loop count is in the block after the
        // application's name.
        for (int e = 0; e + 1 < image.ExtensionBlockCount; ++e) {
            const ExtensionBlock& b = image.ExtensionBlocks[e];
            // The count is stored low byte first: bytes 44 and 1 give 300.
            if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 &&
                std::string(reinterpret_cast<const char*>(b.Bytes), 11) == "NETSCAPE2.0")
                film.loops = image.ExtensionBlocks[e + 1].Bytes[1] | image.ExtensionBlocks[e + 1].Bytes[2] << 8;
        }
        GraphicsControlBlock gcb{};
        // For a frame without a control block giflib sets the transparent colour to -1, which no
        // pixel equals.
        DGifSavedExtensionToGCB(gif.get(), i, &gcb);
        const GifImageDesc& r = image.ImageDesc;
        Decoded::Frame f{r.Left, r.Top, r.Width, r.Height, gcb.DelayTime, gcb.DisposalMode, gcb.TransparentColor};
        // Keeps the pixel writes below inside the screen: at Left 600 on a 640 wide screen, a
        // width of 40 passes and 41 fails.
        if (r.Left < 0 || r.Top < 0 || r.Width > screen.width - r.Left || r.Height > screen.height - r.Top) {
            ADD_FAILURE() << path << ": frame " << i << " goes outside the screen";
            return film;
        }
        for (int y = 0; y < r.Height; ++y)
            for (int x = 0; x < r.Width; ++x) {
                const int n = image.RasterBits[y * r.Width + x];
                // Tested before the table's bound, so a transparent number may lie beyond the
                // table.
                if (n == gcb.TransparentColor) {
                    ++f.see_through;
                    continue;
                }
                if (n >= map->ColorCount) {
                    ADD_FAILURE() << path << ": frame " << i << " has colour " << n << " beyond the table";
                    return film;
                }
                screen.pixels[std::size_t(r.Top + y) * std::size_t(screen.width) + std::size_t(r.Left + x)] = uint8_t(n);
            }
        // Stored after its pixels are drawn, when see_through has its final count.
        film.frames.push_back(f);
        if (each)
            each(f, renumbered(screen));
        else
            film.screens.push_back(renumbered(screen));
    }
    film.last = renumbered(screen);
    return film;
}
