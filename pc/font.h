// The 8 × 14 glyphs of the text screen (Terminus, from the system's console fonts).
#pragma once

#include <array>
#include <cstdint>

namespace font {

inline constexpr int cell_width = 8;
inline constexpr int cell_height = 14;

// Rows top to bottom, the leftmost pixel in the high bit.
using Glyph = std::array<uint8_t, cell_height>;

// The printable ASCII characters, ' ' to '~'.
extern const std::array<Glyph, 95> ascii;

}  // namespace font
