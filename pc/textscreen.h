// The PC's 80 × 25 text screen: what clrscr() clears and puts() writes on.
#pragma once

#include <array>
#include <string_view>

#include "pc/raster.h"

class TextScreen {
public:
    static constexpr int columns = 80;
    static constexpr int rows = 25;
    static constexpr uint8_t foreground = 7;  // light grey on black

    void clear();
    // Writes the text at the cursor, then a line break; scrolls at the bottom.
    void write_line(std::string_view text);

    int cursor_row() const { return row_; }
    std::string_view line(int row) const;

    // The screen as the VGA showed it, in 8 × 14 cells: 640 × 350 again.
    void render(raster::Page& page) const;

private:
    void put(char c);
    void new_line();

    std::array<std::array<char, columns>, rows> cells_ = blank();
    int column_ = 0;
    int row_ = 0;

    static std::array<std::array<char, columns>, rows> blank();
};
