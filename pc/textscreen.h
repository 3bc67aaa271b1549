// The PC's 80 × 25 text screen: what clrscr() clears and puts() writes on.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "pc/font.h"

namespace pc {

class TextScreen {
public:
    static constexpr int columns = 80;
    static constexpr int rows = 25;
    static constexpr uint8_t foreground = 7;  // light grey on black

    // The VGA's text mode: 9 × 16 dots a character, 720 × 400 in all.
    static constexpr int cell_width = font::glyph_width + 1;
    static constexpr int cell_height = font::glyph_height;
    static constexpr int width = columns * cell_width;
    static constexpr int height = rows * cell_height;
    using Pixels = std::array<uint8_t, std::size_t(width) * height>;

    // The cursor: an underline on these scan lines of its cell, as the
    // VGA's BIOS set it up.
    static constexpr int cursor_top = 13, cursor_bottom = 14;

    void clear();
    // Writes the text at the cursor, then a line break; scrolls at the bottom.
    void write_line(std::string_view text);

    // The screen as the VGA showed it, with or without the cursor (it blinks).
    void render(Pixels& pixels, bool cursor = true) const;

private:
    void put(char c);
    void new_line();

    std::array<std::array<char, columns>, rows> cells_ = blank();
    int column_ = 0;
    int row_ = 0;

    static std::array<std::array<char, columns>, rows> blank();
};

}  // namespace pc
