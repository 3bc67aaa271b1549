// Explore mode's panel in a terminal that draws pixels: its words and
// numbers as the terminal's characters, the page and the panel's insets as
// pictures. Where each goes, which of the panel's cells are pictures, and
// what the terminal is sent, read back as a terminal would show it.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "targets/terminal_panel.h"

namespace {

using terminal::CellRect;
using terminal::PixelFit;
using terminal::PixelPanelLayout;

constexpr int panel_columns = 80, panel_rows = 25;

// A page with its panel beside it as explore mode hands it on: 1280 × 350,
// the panel's 80 × 25 cells of 8 × 14 on the right; the plan and the eye's
// view framed where the program draws them.
struct Panel {
    std::vector<uint8_t> pixels = std::vector<uint8_t>(1280 * 350, 0);
    std::array<char, panel_columns * panel_rows> chars{};
    std::array<uint8_t, panel_columns * panel_rows> colours{};

    Panel()
    {
        chars.fill(' ');
        write(0, 0, "1 pyramid seen from a widening spiral (show_0)", 14);
        write(0, 4, "rho    40", 15);
        write(0, 23, "1-4 object  arrows turn  PgUp PgDn + - nearer/farther  [ ] d  R start  Tab pick", 8);
        write(0, 24, "Enter step  = type  Space play  < > frame  B behind  P state  F1 ? keys  Esc", 8);
        write(61, 8, "plan: x right, y up", 8);
        write(61, 20, "eye: ze right ye up", 8);
        frame(490, 2, 637, 109);
        frame(490, 130, 637, 276);
        for (int x = 0; x < 640; ++x)
            dot(x - 640, 175, 15);  // a line across the page
    }
    TextCells cells() const { return {panel_columns, panel_rows, chars.data(), colours.data(), 8, 14, 640}; }
    Picture picture() const { return {1280, 350, pixels.data(), &raster::default_palette, false, 8, 3}; }

    // Text as the panel writes it: the character, and ink in its cell.
    void write(int column, int row, std::string_view t, int colour)
    {
        for (std::size_t i = 0; i < t.size(); ++i) {
            const std::size_t at = std::size_t(row * panel_columns + column) + i;
            chars[at] = t[i];
            colours[at] = uint8_t(colour);
            if (t[i] != ' ')
                dot(int(column + i) * 8 + 3, row * 14 + 6, colour);
        }
    }
    // A pixel of the panel (negative: of the page).
    void dot(int x, int y, int colour) { pixels[std::size_t(y) * 1280 + std::size_t(640 + x)] = uint8_t(colour); }
    void frame(int x0, int y0, int x1, int y1)
    {
        for (int x = x0; x <= x1; ++x)
            dot(x, y0, 8), dot(x, y1, 8);
        for (int y = y0; y <= y1; ++y)
            dot(x0, y, 8), dot(x1, y, 8);
    }
};

// A way of drawing that says in the bytes which picture goes where.
class Marks final : public terminal::PixelDrawing {
public:
    void begin(std::string&) override {}
    bool draw(const Image& picture, int factor, std::string& out, int slot) override
    {
        out += "\x01" + std::to_string(slot) + " " + std::to_string(picture.width * factor) + " " +
               std::to_string(picture.height * factor) + "\x02";
        return true;
    }
    void end(std::string&) override {}
};

// What a terminal shows after the bytes: characters and their colours
// (the test's colours are "ESC [ n m", n the colour), and each picture's
// slot, first cell and size in pixels.
struct Screen {
    struct Shown {
        int slot, column, line, width, height;
    };
    int columns, lines;
    std::vector<std::string> text;
    std::vector<std::vector<int>> colour;
    std::vector<Shown> pictures;
    int column = 0, line = 0;

    Screen(int c, int l)
        : columns(c), lines(l), text(std::size_t(l), std::string(std::size_t(c), ' ')),
          colour(std::size_t(l), std::vector<int>(std::size_t(c), -1))
    {
    }
    // False on anything but what the panel sends: the cursor's places, colours, characters, pictures.
    bool take(const std::string& bytes)
    {
        int now = -1;
        for (std::size_t i = 0; i < bytes.size();) {
            if (bytes.compare(i, 2, "\x1b[") == 0) {
                const std::size_t end = bytes.find_first_of("Hm", i);
                if (end == std::string::npos)
                    return false;
                const std::string args = bytes.substr(i + 2, end - i - 2);
                if (bytes[end] == 'H') {
                    if (std::sscanf(args.c_str(), "%d;%d", &line, &column) != 2)
                        return false;
                    --line, --column;
                } else {
                    now = std::atoi(args.c_str());
                }
                i = end + 1;
            } else if (bytes[i] == '\x01') {
                const std::size_t end = bytes.find('\x02', i);
                Shown s{};
                if (end == std::string::npos ||
                    std::sscanf(bytes.substr(i + 1, end - i - 1).c_str(), "%d %d %d", &s.slot, &s.width, &s.height) != 3)
                    return false;
                s.column = column, s.line = line;
                pictures.push_back(s);
                i = end + 1;
            } else if (bytes[i] >= ' ' && bytes[i] <= '~') {
                if (line < 0 || line >= lines || column < 0 || column >= columns)
                    return false;
                text[std::size_t(line)][std::size_t(column)] = bytes[i];
                colour[std::size_t(line)][std::size_t(column)] = now;
                ++column;
                ++i;
            } else {
                return false;
            }
        }
        return true;
    }
};

terminal::PixelPanel::Colours test_colours()
{
    terminal::PixelPanel::Colours c;
    for (int i = 0; i < 16; ++i)
        c[std::size_t(i)] = "\x1b[" + std::to_string(i) + "m";
    return c;
}

TEST(TerminalPanelPixels, ThePanelsCellsWhereTheTerminalHasThemAndThePageBesideOrInThePlansPlace)
{
    const Panel p;
    const TextCells panel = p.cells();
    const struct {
        int columns, lines, cell_width, cell_height, usable;
        PixelPanelLayout layout;
    } table[] = {
        // xterm's "fixed" at 200 × 60: 640 × 480 beside, in 107 columns.
        {200, 60, 6, 13, 60, {true, 113, 17, 25, 25, 0, 0, {6, 11, 640, 480, 640, 480, 1, false}}},
        // Twice 640 × 480 where it fits.
        {260, 80, 8, 16, 80, {true, 170, 27, 25, 25, 0, 0, {10, 10, 1280, 960, 640, 480, 2, false}}},
        // The smallest page beside: 160 × 120.
        {100, 30, 8, 16, 30, {true, 20, 2, 25, 25, 0, 0, {0, 11, 160, 120, 160, 120, 1, false}}},
        // 80 columns: the page, 4:3 in whole bands of six lines, in the plan's 19 × 9 cells.
        {80, 24, 8, 16, 24, {true, 0, 0, 24, 24, 19, 9, {61, 0, 152, 114, 152, 114, 1, false}}},
        {80, 24, 6, 13, 24, {true, 0, 0, 24, 24, 19, 9, {61, 0, 112, 84, 112, 84, 1, false}}},
        // Sixel that scrolls after a picture on the last line: no picture takes it.
        {80, 24, 8, 16, 23, {true, 0, 0, 24, 23, 19, 9, {61, 0, 152, 114, 152, 114, 1, false}}},
        {80, 10, 8, 16, 9, {true, 0, 0, 10, 9, 19, 9, {61, 0, 152, 114, 152, 114, 1, false}}},
        // Cells of any size: the page no larger than the terminal takes,
        // centred in the inset's cells as whole cells allow.
        {80, 30, 60000, 60000, 30, {true, 0, 2, 25, 25, 19, 9, {70, 2, 2560, 1920, 2560, 1920, 1, false}}},
        // None: narrower than the panel, too few lines, a page too small to make out, no cells.
        {79, 24, 8, 16, 24, {}},
        {80, 8, 8, 16, 8, {}},
        {80, 24, 2, 4, 24, {}},
        {80, 24, 0, 16, 24, {}},
        {0, 0, 8, 16, 0, {}},
    };
    for (const auto& row : table)
        EXPECT_EQ(terminal::pixel_panel_layout(row.columns, row.lines, row.cell_width, row.cell_height, row.usable, panel),
                  row.layout)
            << row.columns << "x" << row.lines << " of " << row.cell_width << "x" << row.cell_height;
}

TEST(TerminalPanelPixels, TheInsetsAreTheCellsDrawnInWithoutText)
{
    Panel p;
    // The plan's box and the eye's, apart: their captions between them are text.
    EXPECT_EQ(terminal::panel_insets(p.picture(), p.cells()),
              (std::vector<CellRect>{{61, 0, 19, 8}, {61, 9, 19, 11}}));
    // A point alone is a picture of its own; cells that touch, even at a
    // corner, are one; boxes that overlap are one.
    p.dot(100, 3 * 14 + 1, 4);
    p.dot(8 * 8 + 7, 13 * 14 + 13, 4);
    p.dot(9 * 8, 14 * 14, 4);
    p.dot(30 * 8, 16 * 14, 2);
    p.dot(32 * 8, 14 * 14 + 2, 2);
    p.dot(31 * 8, 15 * 14, 2);
    p.dot(29 * 8, 17 * 14, 2);
    EXPECT_EQ(terminal::panel_insets(p.picture(), p.cells()),
              (std::vector<CellRect>{{61, 0, 19, 8}, {12, 3, 1, 1}, {61, 9, 19, 11}, {8, 13, 2, 2}, {29, 14, 4, 4}}));
    // Ink under text is the text's.
    Panel text_only;
    text_only.write(61, 3, "under", 12);
    EXPECT_EQ(terminal::panel_insets(text_only.picture(), text_only.cells()),
              (std::vector<CellRect>{{61, 0, 19, 8}, {61, 9, 19, 11}}));
}

TEST(TerminalPanelPixels, TheTextIsTheTerminalsOwnAndNoneOfItFallsInAPicture)
{
    const struct {
        int columns, lines, cell_width, cell_height;
    } sizes[] = {{200, 60, 6, 13}, {80, 24, 8, 16}, {120, 40, 7, 15}, {80, 30, 256, 512}};  // the largest cells said
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.lines));
        Panel p;
        const TextCells panel = p.cells();
        const PixelPanelLayout l =
            terminal::pixel_panel_layout(size.columns, size.lines, size.cell_width, size.cell_height, size.lines, panel);
        ASSERT_TRUE(l.used);
        const auto insets = terminal::panel_insets(p.picture(), panel);
        terminal::PixelPanel drawer;
        Marks marks;
        std::string out;
        ASSERT_TRUE(drawer.draw(p.picture(), panel, l, insets, size.cell_width, size.cell_height, marks, test_colours(), out));
        Screen s(size.columns, size.lines);
        ASSERT_TRUE(s.take(out));

        // The pictures: the page where the layout puts it, each inset in its
        // own cells, within them, in whole bands of six lines; the plan not
        // where the page takes its place.
        const bool narrow = l.covered_columns > 0;
        ASSERT_EQ(s.pictures.size(), narrow ? 2u : 3u);
        EXPECT_EQ(s.pictures[0].slot, 0);
        EXPECT_EQ(std::pair(s.pictures[0].column, s.pictures[0].line), std::pair(l.page.column, l.page.line));
        EXPECT_EQ(std::pair(s.pictures[0].width, s.pictures[0].height), std::pair(l.page.width, l.page.height));
        std::vector<CellRect> taken{{l.page.column, l.page.line, (l.page.width + size.cell_width - 1) / size.cell_width,
                                     (l.page.height + size.cell_height - 1) / size.cell_height}};
        for (std::size_t k = 1; k < s.pictures.size(); ++k) {
            const CellRect& inset = insets[narrow ? 1 : k - 1];
            const auto& shown = s.pictures[k];
            EXPECT_EQ(shown.slot, int(k));
            EXPECT_EQ(std::pair(shown.column, shown.line), std::pair(l.left + inset.column, l.top + inset.line));
            EXPECT_LE(shown.width, std::min(inset.columns * size.cell_width, 2560));
            EXPECT_LE(shown.height, std::min(inset.lines * size.cell_height, 1920));
            EXPECT_EQ(shown.height % 6, 0);
            // Square as the window shows it, within a pixel or two.
            if (inset.lines == 8) {
                EXPECT_NEAR(double(shown.width) / shown.height, 148.0 / (108 * 480.0 / 350), 0.05);
            }
            taken.push_back({l.left + inset.column, l.top + inset.line, inset.columns, inset.lines});
        }
        // Every character where the panel has it, in its colour, but where a picture is.
        for (int r = 0; r < l.rows; ++r)
            for (int c = 0; c < panel_columns; ++c) {
                const std::size_t i = std::size_t(r * panel_columns + c);
                const int column = l.left + c, line = l.top + r;
                const bool in_picture =
                    std::any_of(taken.begin(), taken.end(), [&](const CellRect& t) { return t.contains(column, line); });
                const char got = s.text[std::size_t(line)][std::size_t(column)];
                if (in_picture || (narrow && r < 9 && c >= 61)) {
                    EXPECT_EQ(got, ' ') << "text in a picture at " << c << "," << r;
                    continue;
                }
                EXPECT_EQ(got, p.chars[i]) << c << "," << r;
                if (p.chars[i] != ' ') {
                    EXPECT_EQ(s.colour[std::size_t(line)][std::size_t(column)], p.colours[i]) << c << "," << r;
                }
            }
        // Nothing else anywhere.
        for (int line = 0; line < size.lines; ++line)
            for (int column = 0; column < size.columns; ++column) {
                if (column < l.left || column >= l.left + panel_columns || line < l.top || line >= l.top + l.rows) {
                    EXPECT_EQ(s.text[std::size_t(line)][std::size_t(column)], ' ') << column << "," << line;
                }
            }

        // Drawn again, only what changed: nothing, one number, one inset, the page.
        std::string again;
        ASSERT_TRUE(drawer.draw(p.picture(), panel, l, insets, size.cell_width, size.cell_height, marks, test_colours(), again));
        EXPECT_EQ(again, "");
        p.write(7, 4, "41", 15);
        p.dot(560, 200, 14);
        std::string changed;
        ASSERT_TRUE(drawer.draw(p.picture(), panel, l, insets, size.cell_width, size.cell_height, marks, test_colours(), changed));
        EXPECT_TRUE(changed.starts_with("\x1b[" + std::to_string(l.top + 5) + ";" + std::to_string(l.left + 9) +
                                        "H\x1b[15m1\x1b[0m\x1b["))
            << changed.substr(0, 40);
        Screen after(size.columns, size.lines);
        ASSERT_TRUE(after.take(changed));
        ASSERT_EQ(after.pictures.size(), 1u);
        EXPECT_EQ(after.pictures[0].slot, int(s.pictures.size()) - 1);
        for (int y = 100; y < 140; ++y)
            for (int x = -140; x < -100; ++x)
                p.dot(x, y, 15);
        std::string page;
        ASSERT_TRUE(drawer.draw(p.picture(), panel, l, insets, size.cell_width, size.cell_height, marks, test_colours(), page));
        Screen page_after(size.columns, size.lines);
        ASSERT_TRUE(page_after.take(page));
        ASSERT_EQ(page_after.pictures.size(), 1u);
        EXPECT_EQ(page_after.pictures[0].slot, 0);
    }
}

// The pointer: a cell of the page is the page's pixel under it, a cell of
// an inset the inset's, a cell of text the middle of the panel's cell.
TEST(TerminalPanelPixels, ThePointersCellIsThePicturesPixelUnderIt)
{
    const Panel p;
    const TextCells panel = p.cells();
    const PixelPanelLayout l = terminal::pixel_panel_layout(200, 60, 6, 13, 60, panel);
    const auto insets = terminal::panel_insets(p.picture(), panel);
    terminal::PixelPanel drawer;
    Marks marks;
    std::string out;
    int x = 0, y = 0;
    EXPECT_FALSE(drawer.pixel_under(10, 20, x, y)) << "nothing drawn yet";
    ASSERT_TRUE(drawer.draw(p.picture(), panel, l, insets, 6, 13, marks, test_colours(), out));
    const struct {
        int column, line;
        bool on;
        int x, y;
    } cells[] = {
        {6, 11, true, 3, 4},            // the page's first cell: its pixel (3, 6.5 of 480)
        {112, 47, true, 639, 345},      // its last (639, 474.5 of 480)
        {113, 17, true, 644, 7},        // the panel's first cell, at its middle
        {192, 41, true, 1276, 343},     // its last
        {174, 17, true, 1132, 6},       // the plan's first cell: its own pixels, finer than a cell
        {5, 11, false, 0, 0},           // left of the page
        {113, 16, false, 0, 0},         // above the panel
        {193, 30, false, 0, 0},         // right of it
        {-1, -1, false, 0, 0},
        {100000, 100000, false, 0, 0},
    };
    for (const auto& c : cells) {
        EXPECT_EQ(drawer.pixel_under(c.column, c.line, x, y), c.on) << c.column << "," << c.line;
        if (c.on) {
            EXPECT_EQ(std::pair(x, y), std::pair(c.x, c.y)) << c.column << "," << c.line;
        }
    }
}

// Made smaller, a picture keeps every line of one pixel, across and down.
TEST(TerminalPanelPixels, AnInsetMadeSmallerKeepsItsThinLines)
{
    for (const bool down : {true, false})
        for (int at = 0; at < (down ? 152 : 112); ++at) {
            std::vector<uint8_t> pixels(152 * 112, 0);
            for (int i = 0; i < (down ? 112 : 152); ++i)
                pixels[down ? std::size_t(i) * 152 + std::size_t(at) : std::size_t(at) * 152 + std::size_t(i)] = 8;
            Image small;
            terminal::scale_keeping_lines({152, 112, pixels.data(), &raster::default_palette, false}, 100, 84, small);
            // Somewhere on the line through the middle that crosses it.
            int lit = 0;
            for (int i = 0; i < (down ? 100 : 84); ++i)
                lit += small.colours[small.pixels[down ? std::size_t(40) * 100 + std::size_t(i)
                                                       : std::size_t(i) * 100 + 50]] == raster::default_palette[8];
            EXPECT_GE(lit, 1) << (down ? "the line down at " : "the line across at ") << at;
        }
}

}  // namespace
