// The terminal display's parts that need no terminal: what it sends (keys
// and answers), the sizes it claims, the picture's place, and the braille dots.
#include <gtest/gtest.h>

#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <functional>

#include "pc/machine.h"
#include "scenes/scenes.h"
#include "targets/escape_keys.h"
#include "targets/terminal.h"
#include "targets/terminal_input.h"
#include "targets/terminal_probe.h"
#include "targets/terminal_session.h"

namespace {

using keys::Key;

// What a terminal sends, in pieces as they arrive, and what comes of it some
// time after the last: keys, with every answer to the program's questions
// dropped (a late answer once ended every scene at once).
TEST(TerminalInput, AnswersAreNeverKeysWheneverTheyArrive)
{
    using ms = std::chrono::milliseconds;
    const Key up{0, 72}, down{0, 80}, esc{27, 1}, f5{0, 63};
    const struct {
        std::vector<std::string_view> pieces;
        ms after;
        std::vector<Key> keys;
        long statuses, attributes;
    } table[] = {
        {{"x\x1b[?62;4;22cy"}, ms(0), {{'x', 45}, {'y', 21}}, 0, 1},  // device attributes
        {{"\x1b[>41;390;0c"}, ms(0), {}, 0, 0},                       // the secondary ones
        {{"\x1b[6;16;8t\x1b[4;480;640t\x1b[8;24;80t"}, ms(0), {}, 0, 0},  // sizes
        {{"\x1b[6;2147483647;99999999999t"}, ms(0), {}, 0, 0},
        {{"\x1b[?80;1$y\x1b[?8452;2$y\x1b[2026;2$y"}, ms(0), {}, 0, 0},  // modes
        {{"\x1b[0n\x1b[3n"}, ms(0), {}, 1, 0},                        // status
        {{"\x1b_Gi=31;OK\x1b\\a"}, ms(0), {{'a', 30}}, 0, 0},          // kitty's, then a key
        {{"\x1b_Gi=31;EINVAL:bad\x1b\\"}, ms(0), {}, 0, 0},
        {{"\x1bP>|xterm(390)\x1b\\", "\x1b]11;rgb:0000/0000/0000\x07"}, ms(0), {}, 0, 0},
        {{"\x1b[?2;0;1000;1000S"}, ms(0), {}, 0, 0},                   // the largest sixel image
        {{"\x1b[A\x1b[0n\x1b[B"}, ms(0), {up, down}, 1, 0},         // among keys
        {{"\x1b[?6", "2;4c", "\x1b_Gi=3", "1;OK\x1b", "\\"}, ms(0), {}, 0, 1},  // cut in pieces
        {{"\x1b_Gi=31;OK"}, ms(200), {}, 0, 0},  // its rest may still come: held
        {{"\x1b_Gi=31;OK"}, ms(1500), {}, 0, 0},  // it never came: the start goes too
        {{"\x1b[?62;4"}, ms(1500), {}, 0, 0},
        {{"\x1b"}, ms(10), {}, 0, 0},             // Esc or a sequence's start: not known yet
        {{"\x1b"}, ms(30), {esc}, 0, 0},
        {{"\x1b[15~\x1b[99~"}, ms(0), {f5}, 0, 0},
        {{"\x1b\x1b[A"}, ms(0), {esc, up}, 0, 0},
    };
    const auto start = terminal::Input::Clock::time_point() + std::chrono::hours(1);
    for (const auto& row : table) {
        terminal::Input input;
        std::vector<Key> got;
        std::string all;
        for (std::string_view piece : row.pieces) {
            input.add(piece, start);
            input.take(start, got);
            all += piece;
        }
        input.take(start + row.after, got);
        EXPECT_EQ(got, row.keys) << all.substr(1);
        EXPECT_EQ(input.statuses(), row.statuses) << all.substr(1);
        EXPECT_EQ(input.device_attributes(), row.attributes) << all.substr(1);
        // Held back: what may still be completed.
        EXPECT_EQ(input.decide_by().has_value(), row.after == ms(200) || row.after == ms(10)) << all.substr(1);
    }
}

// The pointer's reports come out of the same bytes as the keys, in pieces as
// they arrive, never as keys; those of no use to the program, or with
// numbers beyond any terminal, go whole.
TEST(TerminalInput, PointerReportsAreDecodedAndNeverKeys)
{
    using terminal::PointerReport;
    const struct {
        std::string_view bytes;
        std::optional<PointerReport> report;
    } table[] = {
        {"\x1b[<0;10;5M", PointerReport{9, 4, 1, 0}},  // the main button pressed
        {"\x1b[<32;11;5M", PointerReport{10, 4, 1, 0}},  // moved while held: a drag
        {"\x1b[<0;11;5m", PointerReport{10, 4, 0, 0}},   // released
        {"\x1b[<16;2;2M", PointerReport{1, 1, 1, 0}},    // with Ctrl held
        {"\x1b[<35;1;1M", PointerReport{0, 0, 0, 0}},    // moved with none held
        {"\x1b[<64;3;4M", PointerReport{2, 3, 0, 1}},    // the wheel away from the user
        {"\x1b[<65;3;4M", PointerReport{2, 3, 0, -1}},
        {"\x1b[<0;65535;5M", PointerReport{65534, 4, 1, 0}},
        {"\x1b[<66;3;4M", std::nullopt},  // the wheel sideways
        {"\x1b[<2;3;4M", std::nullopt},   // the other buttons
        {"\x1b[<1;3;4M", std::nullopt},
        {"\x1b[<0;0;5M", std::nullopt},   // cells count from 1
        {"\x1b[<0;65536;5M", std::nullopt},
        {"\x1b[<0;99999999999999999999;5M", std::nullopt},
        {"\x1b[<0;10M", std::nullopt},
        {"\x1b[<0;1;2;3M", std::nullopt},
        {"\x1b[<;1;2M", std::nullopt},
        {"\x1b[<0;1;M", std::nullopt},
        {"\x1b[<0;a;2M", std::nullopt},
        {"\x1b[0;1;2M", std::nullopt},
    };
    for (const auto& row : table)
        EXPECT_EQ(terminal::pointer_report(row.bytes), row.report) << row.bytes.substr(1);

    // Among keys and cut in pieces, a report is taken whole when its rest comes.
    const auto now = terminal::Input::Clock::time_point() + std::chrono::hours(1);
    terminal::Input input;
    std::vector<Key> keys;
    std::vector<PointerReport> reports;
    for (std::string_view piece : {"a\x1b[<0;1", "0;5Mb\x1b[<64;", "1;1M\x1b[<0;1;1m", "\x1b[<0;99999;1M"}) {
        input.add(piece, now);
        input.take(now, keys, &reports);
    }
    EXPECT_EQ(keys, (std::vector<Key>{{'a', 30}, {'b', 48}}));
    EXPECT_EQ(reports, (std::vector<PointerReport>{{9, 4, 1, 0}, {0, 0, 0, 1}, {0, 0, 0, 0}}));
}

// Ctrl+Z reaches the program as a byte (the shell's suspend character, or
// none where the shell has it off): it is no key, the keys before it are
// taken, and those after it wait until the run goes on.
TEST(TerminalInput, TheSuspendByteEndsWhatIsTakenAndIsNoKey)
{
    const Key up{0, 72}, esc{27, 1}, ctrl_z{0x1a, 44};
    const struct {
        std::string_view bytes;
        int suspend;
        std::vector<Key> before;
        bool asked;
        std::vector<Key> after;
    } table[] = {
        {"ab\x1a" "cd", 0x1a, {{'a', 30}, {'b', 48}}, true, {{'c', 46}, {'d', 32}}},
        {"ab\x1a" "cd", -1, {{'a', 30}, {'b', 48}, ctrl_z, {'c', 46}, {'d', 32}}, false, {}},
        {"x\x19y\x1a", 0x19, {{'x', 45}}, true, {{'y', 21}, ctrl_z}},  // `stty susp ^Y`
        {"\x1b[A\x1a", 0x1a, {up}, true, {}},
        {"\x1b\x1a", 0x1a, {esc}, true, {}},
        {"\x1b_Gi=31;OK\x1b\\\x1a", 0x1a, {}, true, {}},                 // after an answer
    };
    const auto now = terminal::Input::Clock::time_point() + std::chrono::hours(1);
    for (const auto& row : table) {
        terminal::Input input;
        input.suspend_on(row.suspend);
        input.add(row.bytes, now);
        std::vector<Key> got;
        input.take(now, got);
        EXPECT_EQ(got, row.before) << row.bytes;
        EXPECT_EQ(input.suspend_asked(), row.asked) << row.bytes;
        EXPECT_FALSE(input.suspend_asked()) << "asked once only: " << row.bytes;
        got.clear();
        input.take(now, got);
        input.suspend_asked();
        EXPECT_EQ(got, row.after) << row.bytes;
    }
}

// Sizes a terminal claims are used only where a screen can have them.
TEST(TerminalSizes, ACellIsTakenOnlyWhereAScreenCanHaveIt)
{
    const struct {
        int cell_width, cell_height, area_width, area_height;  // as answered
        int columns, lines, pixel_width, pixel_height;         // as the system says
        int width, height;                                     // the cell taken
    } table[] = {
        {8, 16, 640, 384, 80, 24, 0, 0, 8, 16},
        {8, 16, 0, 0, 80, 24, 800, 480, 10, 20},           // the system's count first
        {0, 0, 640, 384, 80, 24, 0, 0, 8, 16},             // else the text area shared
        {2147483647, 2147483647, 0, 0, 80, 24, 0, 0, 0, 0},  // absurd: not said
        {26843545, 1, 0, 0, 80, 24, 0, 0, 0, 0},
        {0, 0, 2147483647, 2147483647, 80, 24, 0, 0, 0, 0},
        {2147483647, 2147483647, 640, 384, 80, 24, 0, 0, 8, 16},
        {8, 16, 0, 0, 1, 1, 65535, 65535, 8, 16},          // the system's absurd too: the answer
        {0, 0, 0, 0, 1, 1, 65535, 65535, 0, 0},
        {-8, 16, 640, -384, 80, 24, 0, 0, 0, 0},           // negative
        {0, 0, 640, 384, 0, 0, 0, 0, 0, 0},                // no cells to share among
        {256, 512, 0, 0, 10, 4, 0, 0, 256, 512},           // the largest
        {257, 512, 0, 0, 10, 4, 0, 0, 0, 0},
    };
    for (const auto& row : table) {
        terminal::Answers a;
        a.cell_width = row.cell_width;
        a.cell_height = row.cell_height;
        a.area_width = row.area_width;
        a.area_height = row.area_height;
        const auto c = terminal::checked(a, row.columns, row.lines, row.pixel_width, row.pixel_height);
        EXPECT_EQ(c.cell_width, row.width) << row.cell_width << " " << row.area_width << " " << row.pixel_width;
        EXPECT_EQ(c.cell_height, row.height) << row.cell_width << " " << row.area_width << " " << row.pixel_width;
    }
    // An answer's number too long for any size is no size.
    const auto read = terminal::read_answers("\x1b[6;99999999999;8t\x1b[?62;4c");
    EXPECT_TRUE(read.device_attributes);
    EXPECT_EQ(read.cell_width, 0);
}

// A window the screen library cannot hold is one too large: the library
// is given a small one, and the screen says so.
// A notice on a narrow screen is read whole: broken between words, a word
// cut only where it alone is wider than the screen.
TEST(TerminalSizes, ANoticeIsBrokenBetweenItsWords)
{
    const struct {
        int columns, lines;
        std::vector<std::string> lines_shown;
    } table[] = {
        {80, 24, {"terminal too small"}},
        {18, 1, {"terminal too small"}},
        {17, 3, {"terminal too", "small"}},
        {14, 6, {"terminal too", "small"}},
        {12, 4, {"terminal too", "small"}},
        {11, 4, {"terminal", "too small"}},
        {8, 4, {"terminal", "too", "small"}},
        {5, 9, {"termi", "nal", "too", "small"}},
        {14, 1, {"terminal too"}},
        {0, 5, {}},
        {5, 0, {}},
    };
    for (const auto& row : table)
        EXPECT_EQ(terminal::notice_lines("terminal too small", row.columns, row.lines), row.lines_shown)
            << row.columns << " x " << row.lines;
}

TEST(TerminalSizes, AWindowTheLibraryCannotHoldIsTooLarge)
{
    const struct {
        long columns, lines;
        terminal::Size size;
    } table[] = {
        {80, 24, {80, 24, false}},
        {480, 135, {480, 135, false}},      // 3,840 × 2,160 pixels of 8 × 16 cells
        {640, 166, {640, 166, false}},      // of 6 × 13
        {960, 270, {80, 24, true}},         // of 4 × 8: beyond what the library is given
        {32767, 3, {32767, 3, false}},
        {32768, 8, {80, 8, true}},
        {80, 32768, {80, 24, true}},
        {10000, 10000, {80, 24, true}},
        {65535, 65535, {80, 24, true}},
        {0, 0, {80, 24, false}},            // nothing said: the terminal's usual
    };
    for (const auto& row : table)
        EXPECT_EQ(terminal::checked_size(row.columns, row.lines), row.size) << row.columns << "x" << row.lines;
}

// Explore mode's page and panel side by side keep their 8:3, wherever 8:3 fits.
TEST(TerminalFit, EightByThreeWhereItFits)
{
    EXPECT_EQ(terminal::fit(80, 24, 8, 3), (terminal::Fit{0, 4, 80, 15, false}));
    EXPECT_EQ(terminal::fit(200, 60, 8, 3), (terminal::Fit{1, 11, 197, 37, false}));
    EXPECT_EQ(terminal::fit(200, 30, 8, 3), (terminal::Fit{20, 0, 160, 30, false}));
}

// The panel's 80 × 25 cells as text where the terminal has 80 columns, the
// page beside it where it has room, else in the panel's top-right inset;
// and the pointer's cell back to the picture's pixel under it.
TEST(TerminalFit, ThePanelAsTextAndThePageWhereTheyFit)
{
    const TextCells panel{80, 25, nullptr, nullptr, 8, 14, 640};
    const struct {
        int columns, lines;
        terminal::PanelLayout layout;
    } table[] = {
        {200, 60, {true, {0, 7, 120, 45, false}, 120, 17, 25, 0, 0}},
        {96, 30, {true, {0, 12, 16, 6, false}, 16, 2, 25, 0, 0}},  // the smallest page beside it
        {95, 30, {true, {68, 3, 19, 7, false}, 7, 2, 25, 19, 9}},  // too small beside: in the inset
        {80, 24, {true, {61, 1, 19, 7, false}, 0, 0, 24, 19, 9}},  // the panel's last row cut
        {79, 24, {}},                                               // narrower: the picture whole
        {80, 8, {}},
        {0, 0, {}},
    };
    for (const auto& row : table)
        EXPECT_EQ(terminal::panel_layout(row.columns, row.lines, panel), row.layout) << row.columns << "x" << row.lines;

    const terminal::PanelLayout wide = terminal::panel_layout(200, 60, panel);
    const struct {
        int column, line;
        bool on;
        int x, y;
    } cells[] = {
        {0, 7, true, 2, 3},          // the page's first cell
        {119, 51, true, 637, 346},   // its last
        {120, 17, true, 644, 7},     // the panel's first cell, at its middle
        {199, 41, true, 1276, 343},  // its last
        {0, 0, false, 0, 0},         // above the page
        {199, 42, false, 0, 0},      // below the panel
    };
    for (const auto& c : cells) {
        int x = 0, y = 0;
        EXPECT_EQ(terminal::pixel_under(wide, panel, c.column, c.line, x, y), c.on) << c.column << "," << c.line;
        if (c.on) {
            EXPECT_EQ(std::pair(x, y), std::pair(c.x, c.y)) << c.column << "," << c.line;
        }
    }
}

TEST(TerminalFit, FourByThreeCentredOrTooSmall)
{
    const struct {
        int columns, lines;
        terminal::Fit fit;
    } table[] = {
        {80, 24, {8, 0, 64, 24, false}},       // as tall as it goes, bars at the sides
        {100, 30, {10, 0, 80, 30, false}},
        {200, 60, {20, 0, 160, 60, false}},
        {80, 60, {0, 15, 80, 30, false}},      // a narrow terminal: bars above and below
        {15, 6, {1, 0, 13, 5, true}},
        {2000, 1000, {765, 412, 469, 176, false}},  // no larger than twice the page's dots
        {1, 1, {0, 0, 0, 0, true}},            // nothing breaks down to one cell
        {0, 0, {0, 0, 0, 0, true}},
    };
    for (const auto& row : table) {
        EXPECT_EQ(terminal::fit(row.columns, row.lines), row.fit) << row.columns << "x" << row.lines;
    }
}

int lit_dots(const std::vector<uint8_t>& cells)
{
    int n = 0;
    for (uint8_t c : cells)
        n += std::popcount(c);
    return n;
}

TEST(TerminalDots, EveryLitPixelSetsItsDot)
{
    // A single pixel anywhere lights exactly one dot, at every size down
    // to the smallest picture and up past the page's own resolution.
    for (auto [columns, rows] : {std::pair{64, 24}, {160, 60}, {16, 6}, {400, 150}}) {
        for (auto [x, y] : {std::pair{0, 0}, {639, 349}, {320, 175}, {1, 348}, {638, 1}}) {
            raster::Page page{};
            page[std::size_t(y) * raster::width + std::size_t(x)] = 15;
            std::vector<uint8_t> cells;
            terminal::dots(page_picture(page), columns, rows, cells);
            ASSERT_EQ(cells.size(), std::size_t(columns * rows));
            if (columns * 2 <= raster::width && rows * 4 <= raster::height)
                EXPECT_EQ(lit_dots(cells), 1) << columns << "x" << rows << " pixel " << x << "," << y;
            else
                EXPECT_GE(lit_dots(cells), 1) << columns << "x" << rows << " pixel " << x << "," << y;
        }
    }
}

TEST(TerminalDots, CornersAndAThinLineLandWhereTheyBelong)
{
    raster::Page page{};
    page[0] = 15;                                 // top left: dot 1 of the first cell
    page[349 * raster::width + 639] = 15;         // bottom right: dot 8 of the last cell
    for (int x = 0; x < raster::width; ++x)       // a one-pixel line across the middle
        page[175 * raster::width + std::size_t(x)] = 15;
    std::vector<uint8_t> cells;
    terminal::dots(page_picture(page), 64, 24, cells);
    EXPECT_EQ(cells.front(), 0x01);
    EXPECT_EQ(cells.back(), 0x80);
    // Row 175 of 350 is dot row 48 of 96: the top dots of cell row 12, in
    // every cell, however much the page is shrunk.
    for (int c = 0; c < 64; ++c)
        EXPECT_EQ(cells[12 * 64 + std::size_t(c)], 0x09) << c;
    EXPECT_EQ(lit_dots(cells), 2 + 128);
}

// Runs scenes unpaced with nobody at the keyboard, handing each picture
// they show to `seen`.
void watch(std::initializer_list<void (*)()> scenes, std::function<void(const Picture&)> seen)
{
    struct Watcher final : Target {
        std::function<void(const Picture&)> seen;
        void present(const Picture& p) override
        {
            if (!p.text)
                seen(p);
        }
        void poll(std::vector<Event>&) override {}
        void wait(std::chrono::milliseconds) override {}
        bool has_keyboard() const override { return false; }
    };
    auto watcher = std::make_unique<Watcher>();
    watcher->seen = std::move(seen);
    pc::Setup setup;
    setup.target = std::move(watcher);
    std::FILE* out = std::tmpfile();
    setup.out = setup.err = out;
    pc::install(std::make_unique<pc::Machine>(std::move(setup)));
    for (auto scene : scenes)
        scene();
    pc::install(nullptr);
    std::fclose(out);
}

// The dots as the bits of the cells, one byte a dot, `2 columns` × `4 rows`.
std::vector<uint8_t> unpacked(const std::vector<uint8_t>& cells, int columns, int rows)
{
    static constexpr uint8_t bit[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};
    std::vector<uint8_t> lit(std::size_t(8 * columns * rows));
    for (int y = 0; y < 4 * rows; ++y)
        for (int x = 0; x < 2 * columns; ++x)
            lit[std::size_t(y * 2 * columns + x)] = (cells[std::size_t(y / 4 * columns + x / 2)] & bit[y % 4][x % 2]) != 0;
    return lit;
}

// Dots lit wherever any pixel under them is: every line unbroken, if thick.
std::vector<uint8_t> any_lit(const Picture& p, int across, int down)
{
    std::vector<uint8_t> lit(std::size_t(across * down));
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (p.at(x, y))
                for (int dy = y * down / p.height; dy <= std::min(down - 1, ((y + 1) * down - 1) / p.height); ++dy)
                    for (int dx = x * across / p.width; dx <= std::min(across - 1, ((x + 1) * across - 1) / p.width); ++dx)
                        lit[std::size_t(dy * across + dx)] = 1;
    return lit;
}

// Groups of lit dots that touch, corners included.
int pieces(std::vector<uint8_t> lit, int across, int down)
{
    int n = 0;
    std::vector<int> stack;
    for (int start = 0; start < across * down; ++start) {
        if (!lit[std::size_t(start)])
            continue;
        ++n;
        lit[std::size_t(start)] = 0;
        stack.push_back(start);
        while (!stack.empty()) {
            const int at = stack.back();
            stack.pop_back();
            for (int j = -1; j <= 1; ++j)
                for (int i = -1; i <= 1; ++i) {
                    const int x = at % across + i, y = at / across + j;
                    if (x >= 0 && y >= 0 && x < across && y < down && lit[std::size_t(y * across + x)]) {
                        lit[std::size_t(y * across + x)] = 0;
                        stack.push_back(y * across + x);
                    }
                }
        }
    }
    return n;
}

// The picture sizes of terminals from the smallest to a large one.
constexpr std::pair<int, int> cell_sizes[] = {{16, 6}, {53, 20}, {64, 24}, {80, 30}, {160, 60}};

TEST(TerminalDots, ThePyramidsLinesStayUnbrokenAtEverySize)
{
    int frames = 0;
    std::vector<std::string> broken;
    watch({show_0, show_1}, [&](const Picture& p) {
        ++frames;
        for (auto [columns, rows] : cell_sizes) {
            std::vector<uint8_t> cells;
            terminal::dots(p, columns, rows, cells);
            const int across = 2 * columns, down = 4 * rows;
            const int got = pieces(unpacked(cells, columns, rows), across, down);
            const int whole = pieces(any_lit(p, across, down), across, down);
            if (got > whole)
                broken.push_back("frame " + std::to_string(frames) + " at " + std::to_string(columns) + "x" +
                                 std::to_string(rows) + ": " + std::to_string(got) + " pieces, not " +
                                 std::to_string(whole));
        }
    });
    EXPECT_GT(frames, 500);
    EXPECT_TRUE(broken.empty()) << broken.size() << " broken, the first: " << broken.front();
}

TEST(TerminalDots, TheFinishedSphereKeepsItsShareOfLightAndItsBands)
{
    raster::Page sphere{};
    watch({show_2}, [&](const Picture& p) { std::copy_n(p.pixels, sphere.size(), sphere.begin()); });
    const double pixels = double(std::count_if(sphere.begin(), sphere.end(), [](uint8_t c) { return c != 0; })) /
                          double(sphere.size());
    ASSERT_GT(pixels, 0.2);
    struct {
        double cx, cy, rx, ry;
    } disc{};
    {
        int left = raster::width, right = 0, top = raster::height, bottom = 0;
        for (int y = 0; y < raster::height; ++y)
            for (int x = 0; x < raster::width; ++x)
                if (sphere[std::size_t(y) * raster::width + std::size_t(x)]) {
                    left = std::min(left, x);
                    right = std::max(right, x + 1);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y + 1);
                }
        disc = {(left + right) / 2.0, (top + bottom) / 2.0, (right - left) / 2.0, (bottom - top) / 2.0};
    }
    for (auto [columns, rows] : cell_sizes) {
        if (columns < 53)
            continue;  // too few dots for a share to mean much
        std::vector<uint8_t> cells;
        terminal::dots(page_picture(sphere), columns, rows, cells);
        const std::vector<uint8_t> lit = unpacked(cells, columns, rows);
        const double dots = double(std::count(lit.begin(), lit.end(), 1)) / double(lit.size());
        EXPECT_NEAR(dots / pixels, 1.0, 0.25) << columns << "x" << rows << ": " << dots << " of the dots, " << pixels
                                               << " of the pixels";
        // The middle, where the points crowd, is brighter than the rim: the
        // shares of lit dots in rings of the disc the points cover.
        const int across = 2 * columns, down = 4 * rows;
        auto share_within = [&](double from, double to) {
            int in = 0, on = 0;
            for (int y = 0; y < down; ++y)
                for (int x = 0; x < across; ++x) {
                    const double px = (x + 0.5) * raster::width / across, py = (y + 0.5) * raster::height / down;
                    const double r = std::hypot((px - disc.cx) / disc.rx, (py - disc.cy) / disc.ry);
                    if (r >= from && r < to) {
                        ++in;
                        on += lit[std::size_t(y * across + x)];
                    }
                }
            return double(on) / in;
        };
        const double middle = share_within(0, 0.4), rim = share_within(0.6, 0.95);
        EXPECT_GT(middle, 0.9) << columns << "x" << rows;
        EXPECT_LT(rim, middle - 0.3) << columns << "x" << rows;
    }
}

}  // namespace

namespace {

TEST(EscapeKeys, BytesFromATerminalGiveThePcKeystrokes)
{
    const struct {
        std::string_view bytes;
        bool complete;
        std::vector<keys::Key> keys;
        std::size_t used;
    } table[] = {
        {"a\n\x7f\x01", false, {{'a', 30}, {13, 28}, {8, 14}, {1, 30}}, 4},
        {"\x1b[A\x1b[B\x1b[C\x1b[D", false, {{0, 72}, {0, 80}, {0, 77}, {0, 75}}, 12},
        {"\x1bOA\x1bOP\x1b[H\x1b[F", false, {{0, 72}, {0, 59}, {0, 71}, {0, 79}}, 12},
        {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~\x1b[24~", false, {{0, 82}, {0, 83}, {0, 73}, {0, 81}, {0, 134}}, 21},
        {"\x1b[1~\x1b[4~\x1b[7~\x1b[8~", false, {{0, 71}, {0, 79}, {0, 71}, {0, 79}}, 16},  // rxvt's Home, End
        {"\x1b[11~\x1b[15~\x1b[17~\x1b[21~\x1b[23~", false, {{0, 59}, {0, 63}, {0, 64}, {0, 68}, {0, 133}}, 25},
        {"\x1b[[A\x1b[[E", false, {{0, 59}, {0, 63}}, 8},  // the Linux console's F1, F5
        {"\x1b[Z", false, {{0, 15}}, 3},                   // Shift+Tab
        // Modifiers as xterm adds them: 2 Shift, 3 Alt, 5 Ctrl, 9 Meta (which the PC lacked).
        {"\x1b[1;2A\x1b[1;5A\x1b[1;3D\x1b[1;9C", false, {{0, 72}, {0, 141}, {0, 155}, {0, 77}}, 24},
        {"\x1b[1;2P\x1b[15;5~\x1b[24;3~\x1b[3;6~", false, {{0, 84}, {0, 98}, {0, 140}, {0, 147}}, 26},
        {"\x1bO2Q", false, {{0, 85}}, 4},
        // Characters of UTF-8 as one keystroke each: the first 256 as themselves, the others as '?'.
        {"\xc3\xa9\xe2\x98\x83z", false, {{0xe9, 0}, {'?', 0}, {'z', 44}}, 6},
        {"a\xc3", false, {{'a', 30}}, 1},                  // cut short: waits for the rest
        {"\xc3", true, {{0xc3, 0}}, 1},
        {"\xe9z", false, {{0xe9, 0}, {'z', 44}}, 2},       // a byte that begins no character (Latin-1)
        // Sequences of no PC key, answers to the program's questions among them, are dropped whole.
        {"\x1b[200~x", false, {{'x', 45}}, 7},
        {"\x1b[99~\x1b[25~\x1b[1;17A\x1b[1;0A\x1b[2;5A\x1b[1;2;3A\x1b[E", false, {}, 40},
        {"\x1b[?62;22c\x1b[6;16;8t\x1b[?2026;2$y\x1b[0n\x1b[24;80Rq", false, {{'q', 16}}, 42},
        {"\x1b_Gi=31;OK\x1b\\\x1bP>|xterm(390)\x1b\\\x1b]11;rgb:0/0/0\ak", false, {{'k', 37}}, 44},
        {"\x1b_Gi=31;O", false, {}, 0},                      // an answer cut short waits too
        // Parameters too long for any key name none, however they would wrap.
        {"\x1b[4294967311~\x1b[99999999999~\x1b[1;4294967298A", false, {}, 42},
        {"\x1b[100~\x1b[1;99A", false, {}, 13},
        // Cut short: waits for the rest, or takes what came as typed.
        {"x\x1b[", false, {{'x', 45}}, 1},
        {"\x1b", false, {}, 0},
        {"\x1b", true, {{27, 1}}, 1},           // nothing more came: the Esc key
        {"\x1b[", true, {{27, 1}, {'[', 26}}, 2},
        {"\x1bx", false, {{27, 1}, {'x', 45}}, 2},
    };
    for (const auto& row : table) {
        std::vector<keys::Key> got;
        EXPECT_EQ(terminal::decode_keys(row.bytes, row.complete, got), row.used) << row.bytes.substr(1);
        EXPECT_EQ(got, row.keys) << row.bytes.substr(1);
    }
}

TEST(EscapeKeys, ASequenceWithoutEndIsDroppedAsFarAsItGoes)
{
    std::vector<keys::Key> got;
    const std::string endless = "\x1b[" + std::string(10000, '1');
    EXPECT_EQ(terminal::decode_keys(endless, false, got), endless.size());
    EXPECT_TRUE(got.empty());
    const std::string unanswered = "\x1b_G" + std::string(10000, 'A');
    EXPECT_EQ(terminal::decode_keys(unanswered, false, got), unanswered.size());
    EXPECT_TRUE(got.empty());
}

// However fast a terminal sends, a refresh takes in a bounded share of it;
// what is left comes at the next.
TEST(EscapeKeys, TheReaderTakesAFloodInShares)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const std::string flood(20000, 'a');
    ASSERT_EQ(write(fds[1], flood.data(), flood.size()), ssize_t(flood.size()));
    ASSERT_EQ(write(fds[1], "\x1b", 1), 1);  // and an Esc alone at the end
    close(fds[1]);
    terminal::KeyReader reader;
    std::vector<keys::Key> got;
    reader.read(fds[0], got);
    EXPECT_GT(got.size(), 0u);
    EXPECT_LT(got.size(), 5000u);
    for (int refresh = 0; refresh < 10 && got.size() < flood.size() + 1; ++refresh)
        reader.read(fds[0], got);
    close(fds[0]);
    ASSERT_EQ(got.size(), flood.size() + 1);
    EXPECT_EQ(got.front(), (keys::Key{'a', 30}));
    EXPECT_EQ(got.back(), (keys::Key{27, 1}));
    EXPECT_FALSE(reader.waiting());
}

// Keys as reads bring them, a sequence split between two reads.
TEST(EscapeKeys, TheReaderHoldsASequenceCutShortUntilTheRestComes)
{
    terminal::KeyReader reader;
    std::vector<keys::Key> got;
    reader.add("a\x1b[1;", got);
    EXPECT_TRUE(reader.waiting());
    reader.add("5Ab\x1b", got);
    EXPECT_EQ(got, (std::vector<keys::Key>{{'a', 30}, {0, 141}, {'b', 48}}));
    EXPECT_TRUE(reader.waiting());
    reader.finish(got);
    EXPECT_FALSE(reader.waiting());
    EXPECT_EQ(got.back(), (keys::Key{27, 1}));
    std::vector<keys::Key> more;
    reader.add("\x1b_Gi=1;", more);
    reader.add("OK\x1b\\c", more);
    EXPECT_EQ(more, (std::vector<keys::Key>{{'c', 46}}));
    EXPECT_FALSE(reader.waiting());
}

}  // namespace
