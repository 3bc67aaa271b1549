// The glyphs the VGA wrote text with, from the system's console fonts.
#pragma once

#include <array>
#include <cstdint>

namespace pc::font {

// The text mode's 8 × 16 glyphs, as the VGA's character generator held them:
// every character of code page 437 (by default Uni2-VGA16, the VGA's own
// typeface; VANTREL_FONT chooses another), blank where the font has none.
inline constexpr int glyph_width = 8;
inline constexpr int glyph_height = 16;
// Rows top to bottom, the leftmost pixel in the high bit.
using TextGlyph = std::array<uint8_t, glyph_height>;
extern const std::array<TextGlyph, 256> cp437;

// The 8 × 14 cells of text in the 350-line graphics mode, where explore
// mode's panel writes (by default Terminus; VANTREL_GRAPHICS_FONT chooses
// another): the printable ASCII characters, ' ' to '~'.
inline constexpr int cell_width = 8;
inline constexpr int cell_height = 14;
using Glyph = std::array<uint8_t, cell_height>;
extern const std::array<Glyph, 95> ascii;

}  // namespace pc::font
