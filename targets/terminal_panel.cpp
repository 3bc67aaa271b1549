/*
 * Splits explore mode's picture into text cells and a few smaller pictures, and sends only what
 * changed since the last frame. The caller finds the insets with panel_insets() and the places
 * with pixel_panel_layout(), clears the screen if moved() says so, then calls draw(). That keeps
 * the text cells and scaled pictures it last sent and compares the new ones with them. The list of
 * parts is made anew only when the places change; draw() and pixel_under() both go by it, so the
 * pointer finds the pixels that are on the screen.
 */
#include "targets/terminal_panel.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace terminal {

namespace {

// The panel's first inset, whose place the page takes where it has no room
// beside the panel: the rightmost 19 columns of its first 8 rows, with its
// caption (as in braille).
constexpr int inset_columns = 19, inset_rows = 9;
// A picture is drawn in bands of six lines (sixel's): one whose height is a
// multiple of it spills no band into the cells below it.
constexpr int band = 6;

// Above what a cell with text can hold: colour 15 with '~' makes 0xf7e.
constexpr uint32_t no_text = 0x10000;

// Edges are half open: rectangles that only touch do not overlap, nor does an empty one at the
// panel's right edge.
bool overlap(const CellRect& a, const CellRect& b)
{
    return a.column < b.column + b.columns && b.column < a.column + a.columns && a.line < b.line + b.lines &&
           b.line < a.line + a.lines;
}

}  // namespace

// Tries the page beside the panel first, then in the place of the first inset. A result with
// `used` false means that neither fits.
PixelPanelLayout pixel_panel_layout(int columns, int lines, int cell_width, int cell_height, int usable_lines,
                                    const TextCells& panel, int largest_width, int largest_height)
{
    PixelPanelLayout l;
    if (columns < panel.columns || lines < inset_rows || panel.columns < inset_columns || cell_width <= 0 ||
        cell_height <= 0)
        return l;
    // Pictures may have fewer lines than text. With 25 lines, 24 of them usable, and a panel of 25
    // rows, all 25 rows show their text but picture_rows is 24.
    const int usable = std::clamp(usable_lines, 0, lines);
    l.rows = std::min(lines, panel.rows);
    l.top = (lines - l.rows) / 2;
    l.picture_rows = std::clamp(usable - l.top, 0, l.rows);
    const PixelFit beside = fit_pixels(columns - panel.columns, lines, cell_width, cell_height, usable, largest_width,
                                       largest_height);
    // Page and panel are centred as one block, the page's width rounded up to whole cells. On 160
    // columns of 10 pixels, a page 640 wide takes 64 columns; with a panel of 80 it starts at
    // column 8 and the panel at 72.
    if (!beside.too_small) {
        // In 64 bits: whatever the cells, no sum overflows.
        const int page_columns = int((int64_t(beside.width) + cell_width - 1) / cell_width);
        l.used = true;
        l.page = beside;
        l.page.column = (columns - page_columns - panel.columns) / 2;
        l.left = l.page.column + page_columns;
        return l;
    }
    l.left = (columns - panel.columns) / 2;
    // 4:3 in the inset's cells, at most what the terminal takes (a height
    // of whole bands is a multiple of 3 too).
    const int64_t area_width = int64_t(inset_columns) * cell_width;
    const int64_t area_height = int64_t(std::min(inset_rows, l.picture_rows)) * cell_height;
    // The tightest of four limits, cut to whole bands. Cells of 8 × 16 give an area of 152 × 144;
    // the width allows a height of 114, which is 19 bands, and the page becomes 152 × 114.
    const int64_t height = std::min({area_height, area_width * 3 / 4, int64_t(std::max(0, largest_height)),
                                     int64_t(std::max(0, largest_width)) * 3 / 4}) /
                           band * band;
    // Smaller, nothing of the page is made out: the picture is drawn whole.
    if (height < 60)
        return {};
    l.used = true;
    l.page.base_height = l.page.height = int(height);
    l.page.base_width = l.page.width = int(height / 3 * 4);
    l.page.factor = 1;
    // Width left over is shared between both sides in whole cells. With cells of 12 × 16 the page
    // is 192 wide in an area of 228: of the 36 pixels left, 18 go before it, which makes one
    // column.
    l.page.column = l.left + panel.columns - inset_columns + int((area_width - l.page.width) / 2 / cell_width);
    l.page.line = l.top;
    l.covered_columns = inset_columns;
    l.covered_rows = inset_rows;
    return l;
}

// Marks the blank cells that have a lit pixel, gathers those that touch into boxes, then joins
// boxes that overlap. In `drawn`, 0 is a cell without drawing, 1 one not yet in a group, 2 one
// already taken.
std::vector<CellRect> panel_insets(const Picture& picture, const TextCells& panel)
{
    const int columns = panel.columns, rows = panel.rows;
    std::vector<uint8_t> drawn(std::size_t(std::max(0, columns)) * std::size_t(std::max(0, rows)), 0);
    auto at = [&](int c, int r) -> uint8_t& { return drawn[std::size_t(r) * std::size_t(columns) + std::size_t(c)]; };
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            if (panel.chars[std::size_t(r) * std::size_t(columns) + std::size_t(c)] != ' ')
                continue;
            const int x0 = panel.left + c * panel.cell_width, y0 = r * panel.cell_height;
            // The panel's last cells may reach past the picture's edge; only pixels inside it are
            // read.
            const int x1 = std::min(x0 + panel.cell_width, picture.width);
            const int y1 = std::min(y0 + panel.cell_height, picture.height);
            for (int y = y0; y < y1 && !at(c, r); ++y)
                for (int x = x0; x < x1; ++x)
                    if (picture.at(x, y) != 0) {
                        at(c, r) = 1;
                        break;
                    }
        }
    // Each group of such cells that touch (corners too), as its bounding box.
    std::vector<CellRect> boxes;
    std::vector<std::pair<int, int>> todo;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            if (at(c, r) != 1)
                continue;
            int left = c, right = c, top = r, bottom = r;
            todo.assign(1, {c, r});
            // Marked when put on the list, not when taken off, so that no cell is listed twice.
            // Cells (2, 0) and (3, 1) touch at a corner and give one box of 2 × 2 at (2, 0).
            at(c, r) = 2;
            while (!todo.empty()) {
                const auto [x, y] = todo.back();
                todo.pop_back();
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        if (nx >= 0 && ny >= 0 && nx < columns && ny < rows && at(nx, ny) == 1) {
                            at(nx, ny) = 2;
                            todo.push_back({nx, ny});
                        }
                    }
            }
            boxes.push_back({left, top, right - left + 1, bottom - top + 1});
        }
    // Boxes that overlap are one picture.
    for (bool merged = true; merged;) {
        // A joined box can reach one that was already compared, so the search starts over after
        // each join. It ends because each join leaves one box fewer.
        merged = false;
        for (std::size_t i = 0; i < boxes.size() && !merged; ++i)
            for (std::size_t j = i + 1; j < boxes.size() && !merged; ++j)
                if (overlap(boxes[i], boxes[j])) {
                    const CellRect& a = boxes[i];
                    const CellRect& b = boxes[j];
                    const int left = std::min(a.column, b.column), top = std::min(a.line, b.line);
                    const int right = std::max(a.column + a.columns, b.column + b.columns);
                    const int bottom = std::max(a.line + a.lines, b.line + b.lines);
                    boxes[i] = {left, top, right - left, bottom - top};
                    boxes.erase(boxes.begin() + std::ptrdiff_t(j));
                    merged = true;
                }
    }
    // A fixed order: moved() compares the list item by item, and a part's place in it becomes its
    // image slot.
    std::sort(boxes.begin(), boxes.end(),
              [](const CellRect& a, const CellRect& b) { return std::pair(a.line, a.column) < std::pair(b.line, b.column); });
    return boxes;
}

void scale_keeping_lines(const Picture& picture, int width, int height, Image& out)
{
    std::vector<uint8_t> pixels(std::size_t(width) * std::size_t(height), 0);
    // The source pixels that one target pixel stands for, at least one. From 10 to 4 pixels,
    // number 1 stands for 2 to 4; when enlarging, the range would often be empty without the
    // max().
    auto span = [](int i, int count, int size) {
        const int begin = int(int64_t(i) * size / count);
        return std::pair(begin, std::max(begin + 1, int(int64_t(i + 1) * size / count)));
    };
    for (int y = 0; y < height; ++y) {
        const auto [y0, y1] = span(y, height, picture.height);
        const int sy = int((int64_t(2 * y + 1) * picture.height) / (int64_t(2) * height));
        for (int x = 0; x < width; ++x) {
            const auto [x0, x1] = span(x, width, picture.width);
            const int sx = int((int64_t(2 * x + 1) * picture.width) / (int64_t(2) * width));
            // Colour 0 counts as dark. The search below runs only while `c` is 0, so a lit centre
            // pixel is kept as it is.
            uint8_t c = picture.at(sx, sy);
            for (int yy = y0; yy < y1 && c == 0; ++yy)
                for (int xx = x0; xx < x1 && c == 0; ++xx)
                    c = picture.at(xx, yy);
            pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] = c;
        }
    }
    // Numbered as scale() numbers a picture's colours.
    scale({width, height, pixels.data(), picture.palette, false}, width, height, out);
}

// The page comes first and draw() relies on that: part 0 is scaled as the page, the others as
// insets. The page counts towards picture_slots too.
std::vector<PixelPanel::Part> PixelPanel::parts(const Picture& picture, const PixelPanelLayout& l,
                                                const std::vector<CellRect>& insets, const TextCells& panel) const
{
    std::vector<Part> out;
    out.push_back({l.page.column, l.page.line, l.page.width, l.page.height, 0, 0, panel.left, picture.height});
    // Empty when the page stands beside the panel, and then no inset is left out for it.
    const CellRect covered{panel.columns - l.covered_columns, 0, l.covered_columns, l.covered_rows};
    for (const CellRect& r : insets) {
        if (out.size() >= std::size_t(picture_slots) || overlap(r, covered))
            continue;
        // An inset that runs past the rows for pictures loses its lower lines, in the source as
        // well, so what remains keeps its shape. At row 20 with 8 lines and picture_rows 24, 4
        // lines are left.
        const int lines = std::min(r.lines, l.picture_rows - r.line);
        if (lines <= 0)
            continue;
        Part p;
        p.column = l.left + r.column;
        p.line = l.top + r.line;
        p.src_x = panel.left + r.column * panel.cell_width;
        p.src_y = r.line * panel.cell_height;
        p.src_width = r.columns * panel.cell_width;
        p.src_height = lines * panel.cell_height;
        // Its shape as the window shows it, in its cells: the picture's
        // pixels are taller than wide (8:3 of 1280 × 350).
        const double shown_width = double(p.src_width) * picture.aspect_width * picture.height;
        const double shown_height = double(p.src_height) * picture.aspect_height * picture.width;
        // No larger than the page may be: a picture larger than a 4K
        // screen shows costs more to send than it shows.
        const double room_width = std::min(double(r.columns) * cell_width_, 2560.0);
        const double room_height = std::min(double(lines) * cell_height_, 1920.0);
        const double s = std::min(room_width / shown_width, room_height / shown_height);
        // The height is cut to whole bands first and the width follows from it. A part of 152 ×
        // 126 from such a picture, in 19 × 9 cells of 8 × 17, is limited by the height of 153;
        // that becomes 150, and the width 132.
        p.height = int(shown_height * s) / band * band;
        p.width = std::min(int(room_width), int(p.height * shown_width / shown_height + 0.5));
        if (p.height < band || p.width < 1)
            continue;
        out.push_back(p);
    }
    return out;
}

// Text and pictures are built in strings of their own and added to `out` only at the end. If a
// picture fails, `out`, shown_ and pictures_ stay as they were before the pictures, and the next
// call sends the same changes again.
bool PixelPanel::draw(const Picture& picture, const TextCells& panel, const PixelPanelLayout& l,
                      const std::vector<CellRect>& insets, int cell_width, int cell_height, PixelDrawing& pixels,
                      const Colours& colours, std::string& out)
{
    const std::size_t n = std::size_t(panel.columns) * std::size_t(panel.rows);
    if (moved(l, insets, cell_width, cell_height) || shown_.size() != n) {
        // A clean screen, as the caller made it.
        layout_ = l;
        insets_ = insets;
        cell_width_ = cell_width;
        cell_height_ = cell_height;
        // Blanks match the cleared screen, so blank cells cost nothing to send; with no pictures
        // kept, each part is drawn.
        shown_.assign(n, ' ');
        pictures_.clear();
        parts_ = parts(picture, l, insets, panel);
        valid_ = true;
    }
    // Only the shape is kept for pixel_under(); the pointers to the caller's characters and
    // colours are not held past this call.
    panel_ = panel;
    panel_.chars = nullptr;
    panel_.colours = nullptr;

    // The text: what a picture or the page covers, or the screen cuts, is none.
    cells_.assign(n, ' ');
    for (int r = 0; r < panel.rows; ++r)
        for (int c = 0; c < panel.columns; ++c) {
            const std::size_t i = std::size_t(r) * std::size_t(panel.columns) + std::size_t(c);
            const bool covered = r < l.covered_rows && c >= panel.columns - l.covered_columns;
            const bool inset = std::any_of(insets.begin(), insets.end(),
                                           [&](const CellRect& b) { return b.contains(c, r); });
            const char ch = panel.chars[i];
            if (r >= l.rows || covered || inset)
                cells_[i] = no_text;
            else if (ch > ' ' && ch <= '~')
                cells_[i] = uint32_t(panel.colours[i] & 15) << 8 | uint8_t(ch);
        }
    std::string text;
    int colour = -1;
    for (int r = 0; r < l.rows; ++r)
        for (int c = 0; c < panel.columns;) {
            const std::size_t i = std::size_t(r) * std::size_t(panel.columns) + std::size_t(c);
            if (cells_[i] == shown_[i] || cells_[i] == no_text) {
                ++c;
                continue;
            }
            // One cursor move serves a whole run of changed cells, since each character written
            // moves the cursor on. Rows and columns count from 1 in the sequence.
            char at[32];
            std::snprintf(at, sizeof at, "\x1b[%d;%dH", l.top + r + 1, l.left + c + 1);
            text += at;
            for (; c < panel.columns; ++c) {
                const std::size_t k = std::size_t(r) * std::size_t(panel.columns) + std::size_t(c);
                if (cells_[k] == shown_[k] || cells_[k] == no_text)
                    break;
                // A blank takes the colour in force, which saves a sequence. If none is set yet,
                // `wanted` is -1 and colour 0 is sent.
                const int wanted = cells_[k] == ' ' ? colour : int(cells_[k] >> 8);
                if (wanted != colour || colour < 0) {
                    colour = std::max(wanted, 0);
                    text += colours[std::size_t(colour)];
                }
                text += char(cells_[k] & 0xff);
            }
        }
    if (!text.empty())
        text += "\x1b[0m";

    // The pictures that changed.
    std::string drawn;
    // Works on a copy, so that a failure halfway leaves pictures_ telling what was last sent.
    std::vector<Image> pictures = pictures_;
    pictures.resize(parts_.size());
    for (std::size_t k = 0; k < parts_.size(); ++k) {
        const Part& p = parts_[k];
        part_pixels_.resize(std::size_t(p.src_width) * std::size_t(p.src_height));
        for (int y = 0; y < p.src_height; ++y)
            for (int x = 0; x < p.src_width; ++x)
                part_pixels_[std::size_t(y) * std::size_t(p.src_width) + std::size_t(x)] =
                    picture.at(p.src_x + x, p.src_y + y);
        const Picture part{p.src_width, p.src_height, part_pixels_.data(), picture.palette, false};
        int factor = 1;
        // The page is scaled to its base size and the drawing enlarges it by the factor; insets
        // are scaled to their final size here, where thin lines have to be kept.
        if (k == 0) {
            scale(part, l.page.base_width, l.page.base_height, scaled_);
            factor = l.page.factor;
        } else {
            scale_keeping_lines(part, p.width, p.height, scaled_);
        }
        // Compared after scaling: a change in the source that does not show at this size sends
        // nothing.
        if (k < pictures_.size() && scaled_ == pictures_[k])
            continue;
        char at[32];
        std::snprintf(at, sizeof at, "\x1b[%d;%dH", p.line + 1, p.column + 1);
        drawn += at;
        if (!pixels.draw(scaled_, factor, drawn, int(k)))
            return false;
        pictures[k] = scaled_;
    }
    out += text;
    out += drawn;
    shown_.swap(cells_);
    pictures_.swap(pictures);
    return true;
}

// Parts are tried before the panel, as they lie over its cells. A cell counts as part of a picture
// when its centre falls within it.
bool PixelPanel::pixel_under(int column, int line, int& x, int& y) const
{
    if (!valid_)
        return false;
    const int64_t cw = cell_width_, ch = cell_height_;
    for (const Part& p : parts_) {
        const int64_t px = (int64_t(column) - p.column) * cw + cw / 2;
        const int64_t py = (int64_t(line) - p.line) * ch + ch / 2;
        if (px < 0 || py < 0 || px >= p.width || py >= p.height)
            continue;
        // From the screen's scale back to the source's. In cells of 8 pixels, the tenth column
        // after a part's first has its centre at 84; if the part shows 640 source pixels in 320,
        // that is src_x + 168.
        x = int(p.src_x + px * p.src_width / p.width);
        y = int(p.src_y + py * p.src_height / p.height);
        return true;
    }
    // No picture there: the answer is the centre of the panel's own cell, also for cells an
    // inset's picture leaves free.
    const int64_t c = int64_t(column) - layout_.left, r = int64_t(line) - layout_.top;
    if (c < 0 || c >= panel_.columns || r < 0 || r >= layout_.rows)
        return false;
    x = int(panel_.left + c * panel_.cell_width + panel_.cell_width / 2);
    y = int(r * panel_.cell_height + panel_.cell_height / 2);
    return true;
}

}  // namespace terminal
