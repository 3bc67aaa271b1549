// The parts of the terminal display that need no terminal: where the picture
// sits, and its braille dots.
// (No curses header here: its macros would leak into whoever includes this.)
#pragma once

#include <cstdint>
#include <vector>

#include "screen/picture.h"

namespace terminal {

// The picture's place on a terminal of `columns` × `lines` cells: 4:3 as in
// the window, with cells twice as tall as wide, centred; at most twice the
// page's own resolution in dots (beyond, braille only magnifies).
struct Fit {
    int left = 0, top = 0;
    int columns = 0, rows = 0;
    bool too_small = false;  // no picture that makes sense fits
    bool operator==(const Fit&) const = default;
};
// `aspect_width` : `aspect_height` is the picture's shape (explore mode's page
// and panel side by side: 8:3).
Fit fit(int columns, int lines, int aspect_width = 4, int aspect_height = 3);

// Explore mode's page with its panel as text: the panel's 80 × 25 cells
// where the terminal has them, its text as the terminal's characters, and
// the page in braille beside it (wide enough) or, on a terminal of 80
// columns, in the place of the panel's first inset at its top right. None
// when the terminal is narrower than the panel: the picture is drawn whole.
struct PanelLayout {
    bool used = false;
    Fit page{};
    int left = 0, top = 0;  // the panel's first cell
    int rows = 0;           // of its rows, those shown (the last ones cut on a short terminal)
    // The panel's cells the page covers (on a narrow terminal), from its top right.
    int covered_columns = 0, covered_rows = 0;
    bool operator==(const PanelLayout&) const = default;
};
PanelLayout panel_layout(int columns, int lines, const TextCells& panel);
// The picture's pixel under a cell of the terminal, for the pointer; false off the picture.
bool pixel_under(const PanelLayout& layout, const TextCells& panel, int column, int line, int& x, int& y);

// The picture in cells of 2 × 4 dots, row by row, each cell's dots as the bits
// of its braille character (U+2800 + bits). A dot is set by the share of lit
// pixels in its part of the page: where most are lit, or clearly more than
// around it (a thin line, a single point), or where it joins lit dots that
// would be apart; so areas keep their shading and lines stay unbroken.
void dots(const Picture& page, int columns, int rows, std::vector<uint8_t>& cells);

}  // namespace terminal
