// Where the picture sits on the terminal, and its braille dots.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "targets/terminal.h"

namespace terminal {

Fit fit(int columns, int lines, int aspect_width, int aspect_height)
{
    Fit f;
    // Cells are twice as tall as wide: at 4:3, columns = 8/3 rows.
    constexpr int largest_rows = 176;  // 704 dots high for the page's 350 lines
    const int across = 2 * aspect_width;
    f.rows = std::min({lines, columns * aspect_height / across, largest_rows});
    f.columns = std::min(columns, (f.rows * across + aspect_height / 2) / aspect_height);
    f.left = (columns - f.columns) / 2;
    f.top = (lines - f.rows) / 2;
    f.too_small = f.columns < 16 || f.rows < 6;
    return f;
}

PanelLayout panel_layout(int columns, int lines, const TextCells& panel)
{
    PanelLayout l;
    // The panel's first inset, whose place the page takes where the page
    // has no room beside it: the rightmost 19 columns of its first 8 rows.
    constexpr int inset_columns = 19, inset_rows = 9;  // with its caption
    if (columns < panel.columns || lines < inset_rows || panel.columns < inset_columns)
        return l;
    l.used = true;
    l.rows = std::min(lines, panel.rows);
    const Fit beside = fit(columns - panel.columns, lines);
    if (!beside.too_small) {
        const int total = beside.columns + panel.columns;
        l.page = beside;
        l.page.left = (columns - total) / 2;
        l.left = l.page.left + beside.columns;
        l.top = (lines - l.rows) / 2;
        return l;
    }
    l.left = (columns - panel.columns) / 2;
    l.top = (lines - l.rows) / 2;
    l.page = fit(inset_columns, inset_rows);
    l.page.left += l.left + panel.columns - inset_columns;
    l.page.top += l.top;
    l.covered_columns = inset_columns;
    l.covered_rows = inset_rows;
    return l;
}

bool pixel_under(const PanelLayout& layout, const TextCells& panel, int column, int line, int& x, int& y)
{
    const Fit& p = layout.page;
    if (column >= p.left && column < p.left + p.columns && line >= p.top && line < p.top + p.rows) {
        // The middle of the page's pixels under the cell.
        x = int((int64_t(column - p.left) * 2 + 1) * panel.left / (2 * int64_t(p.columns)));
        y = int((int64_t(line - p.top) * 2 + 1) * raster::height / (2 * int64_t(p.rows)));
        return true;
    }
    const int c = column - layout.left, r = line - layout.top;
    if (c < 0 || c >= panel.columns || r < 0 || r >= layout.rows)
        return false;
    x = panel.left + c * panel.cell_width + panel.cell_width / 2;
    y = r * panel.cell_height + panel.cell_height / 2;
    return true;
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

namespace {

// A dot stands for the pixels under it by their share: lit where most of
// them are, so that a dense cloud of points keeps its light and dark parts
// rather than becoming one solid patch...
constexpr double dense = 0.6;
// ...and lit where it holds clearly more than the dots around it, so that
// thin lines and single points stay, however few pixels they light.
constexpr double stands_out = 1.25;

// How many separate groups the lit dots around (x, y) make.
int groups_around(const std::vector<uint8_t>& lit, int across, int down, int x, int y)
{
    static constexpr int rx[8] = {-1, 0, 1, 1, 1, 0, -1, -1}, ry[8] = {-1, -1, -1, 0, 1, 1, 1, 0};
    bool on[8];
    int count = 0;
    for (int i = 0; i < 8; ++i) {
        const int xx = x + rx[i], yy = y + ry[i];
        on[i] = xx >= 0 && yy >= 0 && xx < across && yy < down && lit[std::size_t(yy) * std::size_t(across) + std::size_t(xx)];
        count += on[i];
    }
    if (count < 2 || count > 6)
        return count < 2 ? count : 1;  // seven or eight around a dot always touch
    int group[8];
    for (int i = 0; i < 8; ++i)
        group[i] = i;
    auto root = [&](int i) {
        while (group[i] != i)
            i = group[i];
        return i;
    };
    for (int i = 0; i < 8; ++i)
        for (int j = i + 1; j < 8; ++j)
            if (on[i] && on[j] && std::abs(rx[i] - rx[j]) <= 1 && std::abs(ry[i] - ry[j]) <= 1)
                group[root(i)] = root(j);
    int n = 0;
    for (int i = 0; i < 8; ++i)
        n += on[i] && root(i) == i;
    return n;
}

}  // namespace

void dots(const Picture& page, int columns, int rows, std::vector<uint8_t>& cells)
{
    const int across = 2 * columns, down = 4 * rows;
    cells.assign(std::size_t(columns) * std::size_t(rows), 0);
    if (across <= 0 || down <= 0)
        return;
    std::vector<Span> xs(static_cast<std::size_t>(across));
    for (int dx = 0; dx < across; ++dx)
        xs[std::size_t(dx)] = span(dx, across, page.width);

    // The share of lit pixels under each dot.
    std::vector<double> share(std::size_t(across) * std::size_t(down), 0.0);
    std::vector<int> lit_before(std::size_t(page.width) + 1), count(static_cast<std::size_t>(across));
    for (int dy = 0; dy < down; ++dy) {
        const Span ys = span(dy, down, page.height);
        std::fill(count.begin(), count.end(), 0);
        bool any = false;
        for (int y = ys.begin; y < ys.end; ++y) {
            const uint8_t* line = page.pixels + std::size_t(y) * std::size_t(page.width);
            if (std::all_of(line, line + page.width, [](uint8_t c) { return c == 0; }))
                continue;
            any = true;
            for (int x = 0; x < page.width; ++x)
                lit_before[std::size_t(x) + 1] = lit_before[std::size_t(x)] + (line[x] != 0);
            for (int dx = 0; dx < across; ++dx)
                count[std::size_t(dx)] += lit_before[std::size_t(xs[std::size_t(dx)].end)] -
                                          lit_before[std::size_t(xs[std::size_t(dx)].begin)];
        }
        if (!any)
            continue;
        for (int dx = 0; dx < across; ++dx) {
            const Span s = xs[std::size_t(dx)];
            share[std::size_t(dy) * std::size_t(across) + std::size_t(dx)] =
                double(count[std::size_t(dx)]) / double((s.end - s.begin) * (ys.end - ys.begin));
        }
    }

    std::vector<uint8_t> lit(share.size(), 0);
    for (int y = 0; y < down; ++y)
        for (int x = 0; x < across; ++x) {
            const double s = share[std::size_t(y) * std::size_t(across) + std::size_t(x)];
            if (s <= 0)
                continue;
            double around = 0;  // the mean of the nine, those off the picture dark
            for (int j = std::max(0, y - 1); j <= std::min(down - 1, y + 1); ++j)
                for (int i = std::max(0, x - 1); i <= std::min(across - 1, x + 1); ++i)
                    around += share[std::size_t(j) * std::size_t(across) + std::size_t(i)];
            lit[std::size_t(y) * std::size_t(across) + std::size_t(x)] = s >= dense || s >= stands_out * around / 9;
        }
    // A line through the corner of a dot lights few of its pixels: such a
    // dot is lit where it joins lit dots that would otherwise be apart.
    for (int y = 0; y < down; ++y)
        for (int x = 0; x < across; ++x) {
            const std::size_t i = std::size_t(y) * std::size_t(across) + std::size_t(x);
            if (!lit[i] && share[i] > 0 && groups_around(lit, across, down, x, y) >= 2)
                lit[i] = 1;
        }

    // Braille numbers its dots down the left column, then the right; the
    // bottom row came later, as dots 7 and 8.
    static constexpr uint8_t bit[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};
    for (int y = 0; y < down; ++y)
        for (int x = 0; x < across; ++x)
            if (lit[std::size_t(y) * std::size_t(across) + std::size_t(x)])
                cells[std::size_t(y / 4) * std::size_t(columns) + std::size_t(x / 2)] |= bit[y % 4][x % 2];
}

}  // namespace terminal
