// The 8 × 16 glyphs of the text screen, as the VGA's character generator
// held them: code page 437, from the system's console fonts (by default
// Uni2-VGA16, the VGA's own typeface; VANTREL_FONT chooses another).
#pragma once

#include <array>
#include <cstdint>

namespace font {

inline constexpr int glyph_width = 8;
inline constexpr int glyph_height = 16;

// Rows top to bottom, the leftmost pixel in the high bit.
using Glyph = std::array<uint8_t, glyph_height>;

// Every character of code page 437; blank where the font has no glyph.
extern const std::array<Glyph, 256> cp437;

}  // namespace font
