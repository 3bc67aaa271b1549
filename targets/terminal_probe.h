// The questions at start: what the terminal can draw and the size of its
// cells, each size it gives checked before it is used.
#pragma once

#include <string>

#include "targets/terminal_pixels.h"

namespace terminal {

// Whether a cell of `width` × `height` pixels is one a screen can have.
bool plausible_cell(long width, long height);

// The answers with every size checked: a cell as the terminal says it, else
// its text area shared among `columns` × `lines` cells, else the window's
// pixels the system knows (`pixel_width` × `pixel_height`, 0 when not
// known) shared likewise, whichever comes out as a cell a screen can have;
// the rest is not said.
Answers checked(Answers answers, int columns, int lines, int pixel_width, int pixel_height);

// A cell's size as the system knows it now, or nothing (0) when it does not
// or says what no screen has.
struct Cell {
    int width = 0, height = 0;
};
Cell system_cell(int fd);

// Asks the terminal on `fd` and waits a short while for its answers; the
// answers found, and in `rest` all the bytes that came (answers and keys
// typed meanwhile), for the keys' decoding.
Answers probe(int fd, std::string& rest);

}  // namespace terminal
