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
Fit fit(int columns, int lines);

// The picture in cells of 2 × 4 dots, row by row, each cell's dots as the bits
// of its braille character (U+2800 + bits). A dot is set by the share of lit
// pixels in its part of the page: where most are lit, or clearly more than
// around it (a thin line, a single point), or where it joins lit dots that
// would be apart; so areas keep their shading and lines stay unbroken.
void dots(const Picture& page, int columns, int rows, std::vector<uint8_t>& cells);

}  // namespace terminal
