// Explore mode's panel: a second screen of the page's size beside the
// graphics page, where the numbers of the viewing pipeline are written in the
// graphics mode's 8 × 14 font and a plan of the scene is drawn. The machine shows the
// page and the panel side by side as one picture while the panel is open;
// graphics must be open. The panel is drawn as it is shown, without pages.
#pragma once

#include <cstdint>
#include <string_view>

namespace pc {

inline constexpr int panel_columns = 80;  // of 8 × 14 character cells, as the
inline constexpr int panel_rows = 25;     // 350-line graphics mode wrote text

// Upright (a screen taller than wide, a phone held up), the panel is below
// the page, in 40 columns of cells twice as wide, 16 × 14, each glyph's
// pixels doubled as the PC's 40-column text mode did: a picture of 2:3 whose
// characters a phone's width can show. The display may turn it either way
// while the panel is open: then panel_turned() says so, once.
inline constexpr int upright_columns = 40;
bool panel_upright();
bool panel_turned();

// Opens the panel, cleared; closegraph closes it.
void open_panel();
void panel_clear();
// Text at a character cell, in `color` on black; what leaves the panel is cut.
void panel_text(int column, int row, std::string_view text, int color);
// Drawing in the panel's pixels (640 × 350), clipped to it.
void panel_line(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int color);
void panel_ellipse(int16_t x, int16_t y, int16_t rx, int16_t ry, int color);
void panel_bar(int16_t left, int16_t top, int16_t right, int16_t bottom, int color);

// A mark on the graphics page that explore mode adds to what the program
// drew: a picked point's square, the colour of a point behind the eye. Not
// one of the program's own calls, and traced under its own name; the
// program's putpixel keeps the scenes as its only callers, which lets the
// compiler build it into their loops.
void mark_pixel(int16_t x, int16_t y, int color);

// Explore mode's picture in words (its object and the eye), for a display
// that says them to those who cannot see it. Not traced: no part of the picture.
void describe(std::string_view words);

}  // namespace pc
