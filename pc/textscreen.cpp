/*
 * Keeps the text screen as characters and makes pixels of them only in render(). Writing goes
 * through put() and new_line(), which keep the cursor on a cell of the screen, so put() can store
 * without a check.
 */
#include "pc/textscreen.h"

#include <algorithm>

#include "pc/font.h"

namespace pc {

std::array<std::array<char, TextScreen::columns>, TextScreen::rows> TextScreen::blank()
{
    std::array<std::array<char, columns>, rows> cells;
    for (auto& row : cells)
        row.fill(' ');
    return cells;
}

void TextScreen::clear()
{
    cells_ = blank();
    column_ = row_ = 0;
}

void TextScreen::write_line(std::string_view text)
{
    for (char c : text)
        put(c);
    new_line();
}

void TextScreen::put(char c)
{
    if (c == '\n') {
        new_line();
        return;
    }
    cells_[std::size_t(row_)][std::size_t(column_)] = c;
    // Wraps as soon as the last column is filled: a line of exactly 80 characters is followed by
    // an empty one, since write_line() adds its own break.
    if (++column_ == columns)
        new_line();
}

void TextScreen::new_line()
{
    column_ = 0;
    if (row_ + 1 < rows) {
        ++row_;
        return;
    }
    // The top line moves to the bottom and is blanked there; row_ stays on the last row.
    std::rotate(cells_.begin(), cells_.begin() + 1, cells_.end());
    cells_.back().fill(' ');
}

void TextScreen::render(Pixels& pixels, bool cursor) const
{
    pixels.fill(0);
    for (int r = 0; r < rows; ++r) {
        for (int col = 0; col < columns; ++col) {
            // Unsigned, because a plain char may be negative from 0x80 up and would index before
            // the font.
            const auto c = static_cast<unsigned char>(cells_[std::size_t(r)][std::size_t(col)]);
            const font::TextGlyph& g = font::cp437[c];
            const bool here = cursor && r == row_ && col == column_;
            // The ninth dot is the background, except for the line-drawing
            // characters, whose lines run on into the next cell.
            const bool line_drawing = c >= 0xC0 && c <= 0xDF;
            for (int y = 0; y < cell_height; ++y) {
                unsigned bits = g[std::size_t(y)];
                if (here && y >= cursor_top && y <= cursor_bottom)
                    bits = 0xFF;
                if (bits == 0)
                    continue;
                // Widens eight dots to nine: 0x0F becomes 0x1F for a line-drawing character and
                // 0x1E for others.
                bits = bits << 1 | (line_drawing ? bits & 1 : 0);
                uint8_t* out = pixels.data() + std::size_t(r * cell_height + y) * width + std::size_t(col * cell_width);
                for (int x = 0; x < cell_width; ++x)
                    if (bits & (0x100u >> x))
                        out[x] = foreground;
            }
        }
    }
}

}  // namespace pc
