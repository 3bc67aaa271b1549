// What the screen shows, as the machine hands it to displays and outputs:
// colour indices with their palette. Nothing here knows how it was drawn.
#pragma once

#include <array>
#include <climits>
#include <cstdint>

namespace raster {

// The graphics mode's page.
inline constexpr int width = 640;
inline constexpr int height = 350;

using Page = std::array<uint8_t, width * height>;

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};
using Palette = std::array<Rgb, 16>;

// The sixteen colours of the default EGA/VGA palette.
inline constexpr Palette default_palette = {{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};

}  // namespace raster

// The columns of one row, both ends included; empty when right < left.
struct Span {
    int left = INT_MAX, right = -1;
    bool empty() const { return right < left; }
    void add(int l, int r)
    {
        left = l < left ? l : left;
        right = r > right ? r : right;
    }
    void add(const Span& s) { add(s.left, s.right); }
    bool operator==(const Span&) const = default;
};

// Text written in character cells, for a display that shows characters of
// its own: `columns` × `rows` cells row by row, each a character (a space
// where none was written) and its colour index.
struct TextCells {
    int columns = 0, rows = 0;
    const char* chars = nullptr;
    const uint8_t* colours = nullptr;
    // The cells' own size in the picture's pixels, and where they begin.
    int cell_width = 8, cell_height = 14, left = 0, top = 0;
};

// One picture of the screen: `width` × `height` colour indices, row by row.
// A graphics page is 640 × 350; the text screen is drawn by the machine in
// its own size. Either fills the same 4:3 monitor.
struct Picture {
    int width = 0, height = 0;
    const uint8_t* pixels = nullptr;
    const raster::Palette* palette = nullptr;
    bool text = false;  // the text screen, not a graphics page
    // The shape it is shown at, width : height. Explore mode shows a page
    // with its panel beside it: two 4:3 monitors side by side, 8:3 (or,
    // upright, the panel below the page: 2:3).
    int aspect_width = 4, aspect_height = 3;
    bool pointer = false;  // the program reads the pointer: show it
    // Explore mode's panel as the text written in it; its pixels, in the
    // picture too, are what the displays that draw no text of their own show.
    const TextCells* panel_text = nullptr;

    uint8_t at(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

// A graphics page as a picture.
inline Picture page_picture(const raster::Page& page, const raster::Palette& palette = raster::default_palette,
                            bool text = false)
{
    return {raster::width, raster::height, page.data(), &palette, text};
}
