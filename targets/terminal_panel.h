// Explore mode in a terminal that draws pixels: the panel's words and
// numbers as the terminal's own characters, and only the page and the
// panel's insets as pictures, each in cells where no text goes. The parts
// that need no terminal. (No curses header here, as in terminal.h.)
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "screen/image.h"
#include "screen/picture.h"
#include "targets/terminal_pixels.h"

namespace terminal {

// Cells of the terminal, or of the panel.
struct CellRect {
    int column = 0, line = 0, columns = 0, lines = 0;
    bool contains(int c, int l) const { return c >= column && c < column + columns && l >= line && l < line + lines; }
    bool operator==(const CellRect&) const = default;
};

// Where the parts go on a terminal of `columns` × `lines` cells of
// `cell_width` × `cell_height` pixels, pictures only in its first
// `usable_lines`: the panel's 80 × 25 cells where the terminal has them (its
// last rows cut on a short terminal), the page beside them, a whole multiple
// of 640 × 480 where one fits, as in the rest of the show; where the page has
// no room beside the panel (80 columns), the page in the place of the
// panel's first inset at its top right (the plan is not shown). None when
// the terminal is narrower than the panel: the picture is drawn whole.
struct PixelPanelLayout {
    bool used = false;
    int left = 0, top = 0;  // the panel's first cell
    int rows = 0;           // of its rows, those shown
    int picture_rows = 0;   // of those, the ones a picture may take
    // The panel's cells the page covers, from its top right (80 columns).
    int covered_columns = 0, covered_rows = 0;
    PixelFit page{};  // its first cell on the terminal, and its size in pixels
    bool operator==(const PixelPanelLayout&) const = default;
};
PixelPanelLayout pixel_panel_layout(int columns, int lines, int cell_width, int cell_height, int usable_lines,
                                    const TextCells& panel, int largest_width = 2560, int largest_height = 1920);

// The panel's insets: the smallest rectangles of its cells that hold every
// cell it drew in without writing a character there, apart from each other,
// top to bottom. Text within one is shown in the picture, not as text.
std::vector<CellRect> panel_insets(const Picture& picture, const TextCells& panel);

// `picture` at `width` × `height`, each pixel the source pixel under its
// centre or, where that is dark, the first lit one of those it stands for:
// a picture made smaller keeps its lines of one pixel.
void scale_keeping_lines(const Picture& picture, int width, int height, Image& out);

class PixelPanel {
public:
    // The sequences that set one of the sixteen colours for the text, from
    // the terminal's own (as the screen library shows them).
    using Colours = std::array<std::string, 16>;

    // Whether the parts' places changed since the last picture (the terminal
    // then needs a clean screen and everything drawn anew: forget()).
    bool moved(const PixelPanelLayout& layout, const std::vector<CellRect>& insets, int cell_width,
               int cell_height) const
    {
        return !valid_ || !(layout == layout_) || insets != insets_ || cell_width != cell_width_ ||
               cell_height != cell_height_;
    }
    // Appends to `out` what takes the terminal from what was drawn last to
    // `picture` (explore mode's page with its panel beside it) and the
    // panel's text: the characters that changed, at the cursor's own
    // places, then each picture that changed. False when a picture could
    // not be made; nothing then is taken as shown.
    bool draw(const Picture& picture, const TextCells& panel, const PixelPanelLayout& layout,
              const std::vector<CellRect>& insets, int cell_width, int cell_height, PixelDrawing& pixels,
              const Colours& colours, std::string& out);
    // The screen no longer shows what was drawn: all of it next time.
    void forget() { valid_ = false; }
    // The picture's pixel under a cell of the terminal, for the pointer;
    // false off the page and the panel.
    bool pixel_under(int column, int line, int& x, int& y) const;

private:
    // A picture's place on the terminal and the part of the page-and-panel
    // picture it shows.
    struct Part {
        int column = 0, line = 0;  // its first cell
        int width = 0, height = 0;  // its pixels on the screen
        int src_x = 0, src_y = 0, src_width = 0, src_height = 0;
    };
    std::vector<Part> parts(const Picture& picture, const PixelPanelLayout& layout,
                            const std::vector<CellRect>& insets, const TextCells& panel) const;

    bool valid_ = false;
    PixelPanelLayout layout_{};
    std::vector<CellRect> insets_;
    std::vector<Part> parts_;
    int cell_width_ = 8, cell_height_ = 16;
    TextCells panel_{};  // its shape, for the pointer
    // What each of the panel's cells shows: a character and its colour,
    // or (above 0xffff) none, within a picture or off the screen.
    std::vector<uint32_t> shown_, cells_;
    std::vector<Image> pictures_;
    Image scaled_;
    std::vector<uint8_t> part_pixels_;
};

}  // namespace terminal
