// Where the picture sits on the terminal, and its braille dots.
#include <algorithm>
#include <cstdint>

#include "targets/terminal.h"

namespace terminal {

Fit fit(int columns, int lines)
{
    Fit f;
    // Width : height = 4 : 3 with cells 1 : 2, so columns = 8/3 rows.
    f.rows = std::min(lines, columns * 3 / 8);
    f.columns = std::min(columns, (f.rows * 8 + 1) / 3);
    f.left = (columns - f.columns) / 2;
    f.top = (lines - f.rows) / 2;
    f.too_small = f.columns < 16 || f.rows < 6;
    return f;
}

namespace {

// The pixels of `size` that dot `i` of `count` covers: a share of them when
// the dots are fewer, else the one pixel under the dot.
struct Span {
    int begin, end;
};
Span span(int i, int count, int size)
{
    int begin = int(int64_t(i) * size / count);
    int end = int(int64_t(i + 1) * size / count);
    return {begin, std::max(end, begin + 1)};
}

}  // namespace

void dots(const Picture& page, int columns, int rows, std::vector<uint8_t>& cells)
{
    cells.assign(std::size_t(columns) * std::size_t(rows), 0);
    const int across = 2 * columns, down = 4 * rows;
    std::vector<Span> xs(static_cast<std::size_t>(across));
    for (int dx = 0; dx < across; ++dx)
        xs[std::size_t(dx)] = span(dx, across, page.width);
    // Braille numbers its dots down the left column, then the right; the
    // bottom row came later, as dots 7 and 8.
    static constexpr uint8_t bit[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};
    for (int dy = 0; dy < down; ++dy) {
        const Span ys = span(dy, down, page.height);
        uint8_t* cell_row = cells.data() + std::size_t(dy / 4) * std::size_t(columns);
        for (int y = ys.begin; y < ys.end; ++y) {
            const uint8_t* line = page.pixels + std::size_t(y) * std::size_t(page.width);
            if (std::all_of(line, line + page.width, [](uint8_t c) { return c == 0; }))
                continue;
            for (int dx = 0; dx < across; ++dx) {
                const Span s = xs[std::size_t(dx)];
                if (std::any_of(line + s.begin, line + s.end, [](uint8_t c) { return c != 0; }))
                    cell_row[dx / 2] |= bit[dy % 4][dx % 2];
            }
        }
    }
}

}  // namespace terminal
