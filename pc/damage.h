// Where a page may have changed, kept as it is drawn, so that what keeps
// the pictures (a film) compares only that much of each picture with the
// one before it, not the whole page at every refresh.
//
// For each row it holds the columns that may be other than black (the
// ink: the rest of the row is known to be black) and the columns that may
// have changed since the page was last shown. Both are bounds: a column
// may be in them and not have changed, never the other way.
#pragma once

#include <array>
#include <cstdint>

#include "pc/raster.h"
#include "screen/picture.h"

class Damage {
public:
    using Rows = std::array<Span, raster::height>;

    // Drawn: a pixel; a line from (x0, y0) to (x1, y1); anything within a
    // rectangle; a rectangle filled with `colour`. Any of them may run off
    // the page; corners in any order. A pixel is marked where it is drawn:
    // the point clouds draw hundreds of thousands of them.
    void pixel(int x, int y)
    {
        if (raster::on_page(x, y)) {
            ink_[std::size_t(y)].add(x, x);
            touched_[std::size_t(y)].add(x, x);
        }
    }
    void line(int x0, int y0, int x1, int y1);
    void rect(int left, int top, int right, int bottom);
    void fill(int left, int top, int right, int bottom, uint8_t colour);
    // Any change at all.
    void anything();
    // The page is black again.
    void cleared();

    // The page is shown: what changed from here on is counted afresh.
    void shown() { touched_.fill({}); }

    const Rows& ink() const { return ink_; }
    const Rows& touched() const { return touched_; }

private:
    void mark(int y, int left, int right);

    Rows ink_{}, touched_{};
};
