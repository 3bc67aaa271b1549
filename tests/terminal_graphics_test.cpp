// The real program in real terminals that draw pixels, on an X server of the
// test's own (Xvfb): Debian's xterm as a VT340 (sixel) and Debian's kitty
// (its graphics protocol). Each is left to choose how to draw; what it shows
// is taken with ImageMagick's import and compared, pixel for pixel, with the
// pictures a headless run wrote, at the same size.
//
// Keys are typed into the terminal's window with xdotool: the scenes move on
// when the test says, and in between each waits with its last picture on the
// screen.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <thread>

#include "images.h"
#include "paths.h"
#include "run.h"
#include "x_server.h"

namespace {

const std::string vantrel = VANTREL_BINARY;

using clock_type = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Pictures of a headless run in the pages' own pixels: show_0's and
// show_1's last, each on the screen while its scene waits for a key, and the
// finished sphere.
constexpr int show_0_last = 181, show_1_last = 542, sphere_last = 963;

std::string shell(const std::string& command)
{
    std::string out;
    if (std::FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        while (std::size_t n = std::fread(buf, 1, sizeof buf, p))
            out.append(buf, n);
        pclose(p);
    }
    return out;
}

const Photo& headless_frame(int n)
{
    static std::string dir;
    static std::map<int, Photo> frames;
    if (dir.empty()) {
        dir = temp_dir();
        EXPECT_EQ(std::system((vantrel + " --headless --aspect square --frames " + dir + " </dev/null >/dev/null").c_str()), 0);
    }
    if (!frames.count(n)) {
        const std::vector<std::string> shown = frames_in(dir);
        frames[n] = n >= 1 && std::size_t(n) <= shown.size() ? read_photo(shown[std::size_t(n) - 1]).value_or(Photo{})
                                                             : Photo{};
    }
    return frames[n];
}

// Where the picture must be on a terminal of this size: 4:3, a whole multiple
// of 640 × 480 where one fits, else as large as fits; centred, its corner on a
// cell's corner.
struct Place {
    int left, top, width, height, factor;
};
// Explore mode's page and panel: 8:3, twice as wide (`times` 2).
Place place(int columns, int lines, int cell_width, int cell_height, int times = 1)
{
    const int area_width = columns * cell_width, area_height = lines * cell_height;
    int factor = std::min(area_width / (640 * times), area_height / 480), width, height;
    if (factor >= 1) {
        width = 640 * times * factor;
        height = 480 * factor;
    } else {
        factor = 1;
        height = std::min(area_height, area_width * 3 / (4 * times)) / 3 * 3;
        width = height / 3 * 4 * times;
    }
    return {(area_width - width) / 2 / cell_width * cell_width, (area_height - height) / 2 / cell_height * cell_height,
            width, height, factor};
}

// Sixel colours are whole per cents: 0xAA arrives as 171, 0x55 as 84.
uint8_t as_sixel(uint8_t v) { return uint8_t(((v * 100 + 127) / 255 * 255 + 50) / 100); }

// Pixels of the screenshot's text area that differ from `frame` at 4:3 in
// `where` (each pixel the frame's pixel under its centre, at the size before
// the whole multiple), black all around; -1 when the frame is blank.
long differing(const Photo& shot, int area_width, int area_height, const Place& where, const Photo& frame, bool sixel)
{
    const int base_width = where.width / where.factor, base_height = where.height / where.factor;
    long lit = 0, bad = 0;
    for (int y = 0; y < std::min(area_height, shot.height); ++y)
        for (int x = 0; x < std::min(area_width, shot.width); ++x) {
            const uint8_t* got = shot.at(x, y);
            const int px = x - where.left, py = y - where.top;
            if (px < 0 || py < 0 || px >= where.width || py >= where.height) {
                bad += got[0] || got[1] || got[2];
                continue;
            }
            const int bx = px / where.factor, by = py / where.factor;
            const int sx = (2 * bx + 1) * frame.width / (2 * base_width), sy = (2 * by + 1) * frame.height / (2 * base_height);
            const uint8_t* want = frame.at(sx, sy);
            lit += want[0] || want[1] || want[2];
            for (int c = 0; c < 3; ++c)
                if (got[c] != (sixel ? as_sixel(want[c]) : want[c])) {
                    ++bad;
                    break;
                }
        }
    return lit == 0 ? -1 : bad;
}

// A terminal on the test's X server, running the program from a script that
// first notes the terminal's size and afterwards the modes it left.
class Terminal {
public:
    Terminal(const std::string& kind, const std::vector<std::string>& command, const std::string& before = "",
             const std::string& options = "--speed max")
        : kind_(kind), dir_(temp_dir())
    {
        std::ofstream script(dir_ + "/run.sh");
        // Ctrl+C ends the program, not the script (the program gets the
        // default handling back, as a trap is not inherited).
        script << "cd " << dir_ << "\ntrap : INT\n"
               << "perl -e 'open(T, \"<\", \"/dev/tty\") or die; my $w = \"\\0\" x 8;"
                  " ioctl(T, 0x5413, $w) or die; print join(\" \", unpack(\"S4\", $w)), \"\\n\"' > size.tmp\n"
               << "mv size.tmp size\n"
               << (before.empty() ? "" : "printf '" + before + "'\n") << vantrel
               << " --tty " << options << " 2> err\n"
               << "echo $? > status\n"
               // The modes as the program left them, asked of the terminal.
               << "perl -e 'open(T, \"+<\", \"/dev/tty\") or die; system(\"stty raw -echo < /dev/tty\");"
                  " syswrite(T, \"\\e[?80\\$p\\e[?8452\\$p\\e[c\"); my ($r, $in) = (\"\", \"\");"
                  " vec($in, fileno(T), 1) = 1;"
                  " while ($r !~ /\\e\\[\\?[\\d;]*c/ && select(my $ready = $in, undef, undef, 5))"
                  " { sysread(T, my $b, 256) or last; $r .= $b }"
                  " system(\"stty sane < /dev/tty\"); print $r' > modes.tmp\n"
               << "mv modes.tmp modes\n"
               << "exec sleep 600\n";
        script.close();
        pid_ = fork();
        if (pid_ == 0) {
            setpgid(0, 0);
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(open((dir_ + "/terminal.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
            dup2(1, 2);
            std::vector<std::string> args = command;
            args.insert(args.end(), {"-e", "sh", dir_ + "/run.sh"});
            std::vector<char*> argv;
            for (auto& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execvp(argv[0], argv.data());
            _exit(127);
        }
    }
    ~Terminal()
    {
        if (pid_ > 0) {
            kill(-pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // Whether the terminal came up and ran the script, within `limit`.
    bool started(milliseconds limit = milliseconds(20000))
    {
        const auto until = clock_type::now() + limit;
        while (clock_type::now() < until) {
            std::ifstream in(dir_ + "/size");
            if (in >> lines_ >> columns_ >> pixel_width_ >> pixel_height_) {
                window_ = shell("xdotool search --onlyvisible --class " + kind_ + " 2>/dev/null | head -1");
                window_ = window_.substr(0, window_.find('\n'));
                return !window_.empty();
            }
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return false;
            }
            std::this_thread::sleep_for(milliseconds(50));
        }
        return false;
    }
    std::string log() const { return read_file(dir_ + "/terminal.log"); }

    void key(char c) { key(std::string(1, c)); }
    // The main button held from one place of the window to another.
    void drag(int x0, int y0, int x1, int y1)
    {
        const auto at = [&](int x, int y) { return " mousemove --window " + window_ + " " + std::to_string(x) + " " + std::to_string(y); };
        shell("xdotool windowfocus --sync " + window_ + at(x0, y0) + " mousedown 1" + at((x0 + x1) / 2, (y0 + y1) / 2) +
              at(x1, y1) + " mouseup 1 2>/dev/null");
    }
    void key(const std::string& name) { shell("xdotool windowfocus --sync " + window_ + " key " + name + " 2>/dev/null"); }

    // Gives the window a new size in pixels: the terminal makes its lines
    // and columns of it.
    void resize(int width, int height)
    {
        shell("xdotool windowsize " + window_ + " " + std::to_string(width) + " " + std::to_string(height));
        const int cell_width = pixel_width_ / columns_, cell_height = pixel_height_ / lines_;
        columns_ = width / cell_width;
        lines_ = height / cell_height;
        pixel_width_ = columns_ * cell_width;
        pixel_height_ = lines_ * cell_height;
    }

    std::optional<Photo> screenshot(const std::string& keep_as = "")
    {
        const std::string path = dir_ + "/shot.png";
        if (std::system(("import -window " + window_ + " png:" + path + " 2>/dev/null").c_str()) != 0)
            return std::nullopt;
        if (const char* shots = std::getenv("VANTREL_SHOTS"); shots && !keep_as.empty())
            std::system(("cp " + path + " " + shots + "/" + kind_ + "-" + keep_as + ".png").c_str());
        return read_photo(path);
    }

    // Waits until the terminal shows `frame` as the program must fit it;
    // the fewest differing pixels seen when it does not within `limit`.
    long shows(const Photo& frame, bool sixel, const std::string& name, milliseconds limit = milliseconds(20000))
    {
        const int times = frame.width > 2 * frame.height * 4 / 3 ? 2 : 1;  // 8:3
        const Place where = place(columns_, lines_, pixel_width_ / columns_, pixel_height_ / lines_, times);
        long fewest = -2;
        const auto until = clock_type::now() + limit;
        while (clock_type::now() < until) {
            if (auto shot = screenshot()) {
                const long d = differing(*shot, pixel_width_, pixel_height_, where, frame, sixel);
                fewest = fewest < 0 ? d : std::min(fewest, d);
                if (d == 0) {
                    screenshot(name);
                    return 0;
                }
            }
            std::this_thread::sleep_for(milliseconds(100));
        }
        screenshot(name + "-failed");
        return fewest;
    }

    // The program's exit status and the modes it left, once it has ended.
    std::optional<std::pair<int, std::string>> ended(milliseconds limit = milliseconds(20000))
    {
        const auto until = clock_type::now() + limit;
        while (clock_type::now() < until) {
            std::ifstream status(dir_ + "/status");
            int s = -1;
            if (status >> s && access((dir_ + "/modes").c_str(), F_OK) == 0)
                return std::pair{s, read_file(dir_ + "/modes")};
            std::this_thread::sleep_for(milliseconds(50));
        }
        return std::nullopt;
    }
    std::string err() const { return read_file(dir_ + "/err"); }
    const std::string& dir() const { return dir_; }
    const std::string& window() const { return window_; }

    int columns_ = 0, lines_ = 0, pixel_width_ = 0, pixel_height_ = 0;

private:
    std::string kind_, dir_;
    pid_t pid_ = -1;
    std::string window_;
};

// No picture left: the text area one colour, the terminal's background,
// below its first two lines (the farewell, and the cursor after it).
// Polled: a terminal under a loaded software renderer may take a while to
// draw its screen again once the image is gone.
bool only_text_left(Terminal& t)
{
    const auto clean = [&t] {
        auto shot = t.screenshot("after");
        if (!shot)
            return false;
        const int from = 2 * t.pixel_height_ / t.lines_;
        const uint8_t* background = shot->at(0, std::min(t.pixel_height_, shot->height) - 1);
        for (int y = from; y < std::min(t.pixel_height_, shot->height); ++y)
            for (int x = 0; x < std::min(t.pixel_width_, shot->width); ++x)
                if (!std::equal(background, background + 3, shot->at(x, y)))
                    return false;
        return true;
    };
    for (int tries = 0; tries < 50; ++tries) {
        if (clean())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

class Terminals : public testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("VANTREL_XVFB"))
            GTEST_SKIP() << "xvfb-run is not installed";
        for (const char* tool : {"xdotool", "import", "perl"})
            if (on_path(tool).empty())
                GTEST_SKIP() << tool << " is not installed";
    }
};

TEST_F(Terminals, XtermAsAVt340ShowsTheScenesInSixelExactlyAndRefitsThemWhenResized)
{
    if (on_path("xterm").empty())
        GTEST_SKIP() << "xterm is not installed";
    // Sixel scrolling off beforehand, as a user may have it: the program
    // must draw all the same, and leave it off.
    Terminal t("XTerm",
               {"xterm", "-ti", "vt340", "-xrm", "XTerm*maxGraphicSize: 2000x2000", "-b", "0", "-fn", "fixed",
                "-geometry", "120x45+0+0"},
               "\\033[?80h");
    if (!t.started())
        GTEST_SKIP() << "xterm did not start: " << t.log();
    ASSERT_EQ(t.columns_, 120);
    t.key('x');  // leaves the title page
    EXPECT_EQ(t.shows(headless_frame(show_0_last), true, "show_0"), 0) << t.err();
    t.key('a');
    EXPECT_EQ(t.shows(headless_frame(show_1_last), true, "show_1"), 0) << t.err();
    // Large enough for twice 640 × 480.
    t.resize(t.pixel_width_ * 220 / 120, t.pixel_height_ * 76 / 45);
    EXPECT_EQ(t.shows(headless_frame(show_1_last), true, "show_1-resized"), 0) << t.err();
    t.key('b');
    EXPECT_EQ(t.shows(headless_frame(sphere_last), true, "sphere"), 0) << t.err();
    t.key('c');
    t.key('d');
    auto end = t.ended();
    ASSERT_TRUE(end) << t.err();
    EXPECT_EQ(end->first, 0) << t.err();
    // Sixel scrolling off as it was; the cursor after images as it was.
    EXPECT_NE(end->second.find("\x1b[?80;1$y"), std::string::npos) << end->second;
    EXPECT_NE(end->second.find("\x1b[?8452;2$y"), std::string::npos) << end->second;
    EXPECT_TRUE(only_text_left(t));
    EXPECT_EQ(t.err(), "");
}

// --- explore mode: the panel as the terminal's own text -----------------

constexpr int panel_columns = 80, panel_rows = 25;

// A screen's text as the terminal holds it, each cell's character and the
// attributes it was written in (the last SGR parameters before it, as
// xterm prints them; empty where none are said).
struct ScreenText {
    std::vector<std::string> chars;
    std::vector<std::vector<std::string>> attrs;
};
ScreenText read_screen_text(const std::string& bytes)
{
    ScreenText t;
    t.chars.emplace_back();
    t.attrs.emplace_back();
    std::string now;
    for (std::size_t i = 0; i < bytes.size();) {
        const char c = bytes[i];
        if (c == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
            std::size_t end = i + 2;
            while (end < bytes.size() && (std::isdigit(static_cast<unsigned char>(bytes[end])) || bytes[end] == ';'))
                ++end;
            if (end < bytes.size() && bytes[end] == 'm')
                now = bytes.substr(i + 2, end - i - 2);
            i = end + 1;
        } else if (c == '\x1b') {
            i += 3;  // a line's width, ESC # 5
        } else if (c == '\n') {
            t.chars.emplace_back();
            t.attrs.emplace_back();
            ++i;
        } else if (c == '\r') {
            ++i;
        } else {
            t.chars.back() += c;
            t.attrs.back().push_back(now);
            ++i;
        }
    }
    return t;
}

// The panel as the trace wrote it last, from its last panel_clear on: 80 ×
// 25 cells, each character and its colour.
struct PanelText {
    std::vector<std::string> chars = std::vector<std::string>(panel_rows, std::string(panel_columns, ' '));
    std::vector<std::vector<int>> colours = std::vector<std::vector<int>>(panel_rows, std::vector<int>(panel_columns, 0));
};
std::optional<PanelText> panel_from_trace(const std::string& path)
{
    std::ifstream in(path);
    std::optional<PanelText> panel;
    for (std::string line; std::getline(in, line);) {
        if (line == "panel_clear") {
            panel = PanelText{};
            continue;
        }
        int column = 0, row = 0, colour = 0, used = 0;
        // The text after one space: its own spaces count.
        if (!panel || std::sscanf(line.c_str(), "panel_text %d %d %d%n", &column, &row, &colour, &used) != 3 ||
            used == 0 || std::size_t(used) >= line.size() || row < 0 || row >= panel_rows)
            continue;
        const std::string text = line.substr(std::size_t(used) + 1);
        for (std::size_t i = 0; i < text.size(); ++i) {
            const int c = column + int(i);
            if (c >= 0 && c < panel_columns) {
                panel->chars[std::size_t(row)][std::size_t(c)] = text[i];
                panel->colours[std::size_t(row)][std::size_t(c)] = colour;
            }
        }
    }
    return panel;
}

// The panel's insets, where no text is looked for: the plan (its top
// right 19 × 8 cells) and the eye's view below its caption (19 × 11).
bool in_inset(int column, int row) { return column >= 61 && (row < 8 || (row >= 9 && row < 20)); }

// How the terminal's text differs from the panel at its place (`left`,
// `top`), and from blank all around outside the page: empty when it does
// not. `colour_attrs` gives the attributes a colour of the panel is
// written in; none: only the characters are compared.
std::string text_differences(const ScreenText& screen, const PanelText& panel, int left, int top, int columns,
                             int lines, const Place& page, int cell_width, int cell_height,
                             std::string (*colour_attrs)(int), bool insets = true)
{
    std::string out;
    auto say = [&](int column, int line, const std::string& what) {
        if (out.size() < 2000)
            out += std::to_string(column) + "," + std::to_string(line) + ": " + what + "\n";
    };
    for (int line = 0; line < lines; ++line) {
        const std::string row = line < int(screen.chars.size()) ? screen.chars[std::size_t(line)] : "";
        for (int column = 0; column < columns; ++column) {
            const char got = column < int(row.size()) ? row[std::size_t(column)] : ' ';
            const int c = column - left, r = line - top;
            if (c >= 0 && c < panel_columns && r >= 0 && r < panel_rows) {
                if (insets && in_inset(c, r))
                    continue;
                const char want = panel.chars[std::size_t(r)][std::size_t(c)];
                if (got != want) {
                    say(column, line, std::string("'") + got + "' for '" + want + "'");
                } else if (colour_attrs && want != ' ') {
                    const std::string attrs = screen.attrs[std::size_t(line)][std::size_t(column)];
                    const std::string wanted = colour_attrs(panel.colours[std::size_t(r)][std::size_t(c)]);
                    if (attrs != wanted)
                        say(column, line, "'" + std::string(1, want) + "' in " + attrs + " for " + wanted);
                }
                continue;
            }
            const bool on_page = column * cell_width >= page.left && column * cell_width < page.left + page.width &&
                                 line * cell_height >= page.top && line * cell_height < page.top + page.height;
            if (!on_page && got != ' ')
                say(column, line, std::string("'") + got + "' outside the panel");
        }
    }
    return out;
}

// The colours of the PC as a terminal of eight shows them (TERM=xterm):
// red and blue change places, the bright eight are bold (xterm says bold
// black is its bright black, dark grey).
std::string eight_colours(int colour)
{
    static constexpr int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    if (colour == 8)
        return "0;1;90;40";
    return std::string("0;") + (colour >= 8 ? "1;" : "") + std::to_string(30 + ansi[colour & 7]) + ";40";
}

// Where the page stands beside the panel: 4:3, a whole multiple of 640 ×
// 480 where one fits in the columns the panel leaves, the two together
// centred; and the panel's first cell.
struct Beside {
    Place page;
    int left, top;
};
Beside beside(int columns, int lines, int cell_width, int cell_height)
{
    Place page = place(columns - panel_columns, lines, cell_width, cell_height);
    const int page_columns = (page.width + cell_width - 1) / cell_width;
    const int first = (columns - page_columns - panel_columns) / 2;
    page.left = first * cell_width;
    return {page, first + page_columns, (lines - std::min(lines, panel_rows)) / 2};
}

// Pixels of the screenshot in `where` that differ from the left half of
// `frame` (explore mode's page, 4:3), each the frame's pixel under its centre.
long page_differing(const Photo& shot, const Place& where, const Photo& frame, bool sixel)
{
    const int half = frame.width / 2;
    long bad = 0;
    for (int y = 0; y < where.height; ++y)
        for (int x = 0; x < where.width; ++x) {
            if (where.left + x >= shot.width || where.top + y >= shot.height)
                return -1;
            const uint8_t* got = shot.at(where.left + x, where.top + y);
            const uint8_t* want = frame.at((2 * x + 1) * half / (2 * where.width), (2 * y + 1) * frame.height / (2 * where.height));
            for (int c = 0; c < 3; ++c)
                if (got[c] != (sixel ? as_sixel(want[c]) : want[c])) {
                    ++bad;
                    break;
                }
        }
    return bad;
}

// Lit pixels of the screenshot in a rectangle of cells.
long lit_in(const Photo& shot, int column, int line, int columns, int lines, int cell_width, int cell_height)
{
    long lit = 0;
    for (int y = line * cell_height; y < std::min(shot.height, (line + lines) * cell_height); ++y)
        for (int x = column * cell_width; x < std::min(shot.width, (column + columns) * cell_width); ++x)
            lit += shot.at(x, y)[0] || shot.at(x, y)[1] || shot.at(x, y)[2];
    return lit;
}

// Polls until `check` says nothing (and returns nothing), or the limit
// passes (and returns what it said last).
std::string until_same(const std::function<std::string()>& check, milliseconds limit = milliseconds(20000))
{
    std::string said = "never looked";
    for (const auto until = clock_type::now() + limit; clock_type::now() < until;) {
        said = check();
        if (said.empty())
            return said;
        std::this_thread::sleep_for(milliseconds(100));
    }
    return said;
}

// xterm's own print of its screen's text, with the colours each cell has,
// to files whose names begin with `prefix`.
std::string xterm_print(Terminal& t, const std::string& prefix)
{
    shell("rm -f " + prefix + "*");
    shell("xdotool windowfocus --sync " + t.window() + " key ctrl+shift+p 2>/dev/null");
    std::string last;
    for (const auto until = clock_type::now() + milliseconds(5000); clock_type::now() < until;) {
        const std::string got = shell("cat " + prefix + "* 2>/dev/null");
        if (!got.empty() && got == last)
            return got;
        last = got;
        std::this_thread::sleep_for(milliseconds(100));
    }
    return last;
}

// Explore mode's first picture, as a headless run makes it: the page and
// the panel beside it, each 4:3.
std::optional<Photo> explore_start()
{
    const std::string dir = temp_dir();
    if (std::system((vantrel + " --headless --explore --aspect square --frames " + dir + " </dev/null >/dev/null")
                        .c_str()) != 0)
        return std::nullopt;
    const std::vector<std::string> frames = frames_in(dir);
    return frames.empty() ? std::nullopt : read_photo(frames.front());
}

// Explore mode in a terminal that draws pixels, run with --trace trace: the
// panel's words and numbers are the terminal's own characters where the
// panel has them (as `screen_text` reads the terminal's text back), in
// their colours (`colour_attrs`, where it reads them); the page beside them
// pixel for pixel and the panel's insets as pictures in their cells. Tab and
// Enter step a vertex, and the numbers follow; the help is all text, the
// insets' pictures gone under it and back after.
class ExplorePanel {
public:
    ExplorePanel(Terminal& t, const Photo& start, std::function<std::string()> screen_text,
                 std::string (*colour_attrs)(int), bool sixel)
        : t_(t), start_(start), screen_text_(std::move(screen_text)), colour_attrs_(colour_attrs), sixel_(sixel),
          cell_width_(t.pixel_width_ / t.columns_), cell_height_(t.pixel_height_ / t.lines_),
          b_(beside(t.columns_, t.lines_, cell_width_, cell_height_))
    {
    }
    const Beside& place() const { return b_; }
    std::optional<PanelText> traced() const { return panel_from_trace(t_.dir() + "/trace"); }

    // Empty once the terminal's text is the panel's as last traced.
    std::string as_traced(const std::string& name, bool insets = true)
    {
        const std::string said = until_same([&] {
            const std::optional<PanelText> panel = traced();
            if (!panel)
                return std::string("no panel in the trace");
            return text_differences(read_screen_text(screen_text_()), *panel, b_.left, b_.top, t_.columns_,
                                    t_.lines_, b_.page, cell_width_, cell_height_, colour_attrs_, insets);
        });
        t_.screenshot(said.empty() ? name : name + "-failed");
        return said;
    }
    long eye_view_lit(const Photo& shot) const
    {
        return lit_in(shot, b_.left + 61, b_.top + 9, 19, 11, cell_width_, cell_height_);
    }

    void check()
    {
        EXPECT_EQ(as_traced("explore"), "") << t_.err();
        // The page at 640 × 480 beside the panel, exactly; the plan and the
        // eye's view in their cells, and nothing left of the page.
        ASSERT_EQ(b_.page.width, 640);
        EXPECT_EQ(until_same([&] {
                      const auto shot = t_.screenshot();
                      if (!shot)
                          return std::string("no screenshot");
                      const long d = page_differing(*shot, b_.page, start_, sixel_);
                      return d == 0 ? std::string() : std::to_string(d) + " pixels of the page differ";
                  }),
                  "");
        const auto shot = t_.screenshot();
        ASSERT_TRUE(shot);
        EXPECT_GT(lit_in(*shot, b_.left + 61, b_.top, 19, 8, cell_width_, cell_height_), 200) << "no plan";
        EXPECT_GT(eye_view_lit(*shot), 200) << "no eye's view";
        EXPECT_EQ(lit_in(*shot, 0, 0, b_.page.left / cell_width_, t_.lines_, cell_width_, cell_height_), 0);

        // Tab picks a vertex, Enter steps it to the eye: new numbers, and
        // the stage's colours.
        t_.key("Tab");
        t_.key("Return");
        EXPECT_EQ(as_traced("explore-step"), "") << t_.err();
        const std::optional<PanelText> stepped = traced();
        ASSERT_TRUE(stepped);
        EXPECT_NE(stepped->chars[13].find("world -> eye"), std::string::npos) << stepped->chars[13];

        // The help is all text, in the insets' cells too: their pictures go
        // (no pixel lit in a cell it leaves blank), and come back after.
        t_.key("F1");
        EXPECT_EQ(as_traced("explore-help", false), "") << t_.err();
        EXPECT_EQ(until_same([&] {
                      const auto help = traced();
                      const auto s = t_.screenshot();
                      if (!help || !s)
                          return std::string("no help");
                      long lit = 0;
                      for (int r = 0; r < panel_rows; ++r)
                          for (int c = 61; c < panel_columns; ++c)
                              if (help->chars[std::size_t(r)][std::size_t(c)] == ' ')
                                  lit += lit_in(*s, b_.left + c, b_.top + r, 1, 1, cell_width_, cell_height_);
                      return lit == 0 ? std::string() : std::to_string(lit) + " pixels of the insets left under the help";
                  }),
                  "");
        t_.key("Escape");
        EXPECT_EQ(as_traced("explore-after-help"), "") << t_.err();
        EXPECT_EQ(until_same([&] {
                      const auto s = t_.screenshot();
                      return s && eye_view_lit(*s) > 200 ? std::string() : std::string("the eye's view did not come back");
                  }),
                  "");
    }

private:
    Terminal& t_;
    const Photo& start_;
    std::function<std::string()> screen_text_;
    std::string (*colour_attrs_)(int);
    bool sixel_;
    int cell_width_, cell_height_;
    Beside b_;
};

// In xterm's sixel, read back with xterm's own print of its screen (the
// colours each cell has with it); a drag with the real pointer turns the
// eye; below 80 columns the picture is drawn whole at 8:3 again.
TEST_F(Terminals, XtermShowsExploreModesPanelAsItsOwnTextBesideThePageInSixel)
{
    if (on_path("xterm").empty())
        GTEST_SKIP() << "xterm is not installed";
    const std::optional<Photo> start = explore_start();
    ASSERT_TRUE(start);
    const std::string prints = temp_dir() + "/print";
    Terminal t("XTerm",
               {"xterm", "-ti", "vt340", "-tn", "xterm", "-xrm", "XTerm*maxGraphicSize: 2000x2000", "-b", "0", "-fn",
                "fixed", "-xrm", "XTerm*printFileImmediate: " + prints, "-xrm", "XTerm*printModeImmediate: 2", "-xrm",
                "XTerm*VT100.translations: #override Ctrl Shift <Key>P: print-immediate()", "-geometry",
                "200x60+0+0"},
               "", "--explore --trace trace");
    if (!t.started())
        GTEST_SKIP() << "xterm did not start: " << t.log();
    // Narrower than the panel: the page and the panel as one picture of
    // 8:3, pixel for pixel; and back, the panel as text.
    const int columns = t.columns_, width = t.pixel_width_;
    t.resize(79 * (width / columns), t.pixel_height_);
    EXPECT_EQ(t.shows(*start, true, "explore-narrow"), 0) << t.err();
    t.resize(width, t.pixel_height_);
    ASSERT_EQ(t.columns_, columns);

    ExplorePanel panel(t, *start, [&] { return xterm_print(t, prints); }, eight_colours, true);
    {
        SCOPED_TRACE("xterm");
        panel.check();
    }

    // A drag on the page with the real pointer turns the eye: theta changes.
    const std::optional<PanelText> before = panel.traced();
    ASSERT_TRUE(before);
    const Place& page = panel.place().page;
    const int x = page.left + page.width / 3, y = page.top + page.height / 2;
    t.drag(x, y, x + 60, y);
    EXPECT_EQ(until_same([&] {
                  const auto now = panel.traced();
                  return now && now->chars[4] != before->chars[4] ? std::string() : std::string("theta did not change");
              }),
              "");
    EXPECT_EQ(panel.as_traced("explore-turned"), "") << t.err();

    t.key('q');
    auto end = t.ended();
    ASSERT_TRUE(end) << t.err();
    EXPECT_EQ(end->first, 0) << t.err();
    EXPECT_TRUE(only_text_left(t));
    EXPECT_EQ(t.err(), "");
}

// In kitty, through its graphics protocol, read back with kitty's own
// account of its screen's text (its remote control).
TEST_F(Terminals, KittyShowsExploreModesPanelAsItsOwnTextBesideThePage)
{
    if (on_path("kitty").empty())
        GTEST_SKIP() << "kitty is not installed";
    const std::optional<Photo> start = explore_start();
    ASSERT_TRUE(start);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    const std::string socket = "unix:" + temp_dir() + "/kitty";
    Terminal t("kitty",
               {"kitty", "--config", "NONE", "-o", "font_size=10", "-o", "window_padding_width=0", "-o",
                "initial_window_width=1340", "-o", "initial_window_height=1000", "-o", "remember_window_size=no", "-o",
                "cursor_blink_interval=0", "-o", "placement_strategy=top-left", "-o", "allow_remote_control=yes",
                "--listen-on", socket},
               "", "--explore --trace trace");
    if (!t.started())
        GTEST_SKIP() << "kitty did not start: " << t.log();
    ExplorePanel panel(t, *start, [&] { return shell("kitty @ --to " + socket + " get-text 2>/dev/null"); }, nullptr,
                       false);
    {
        SCOPED_TRACE("kitty");
        panel.check();
    }
    t.key('q');
    auto end = t.ended();
    ASSERT_TRUE(end) << t.err();
    EXPECT_EQ(end->first, 0) << t.err();
    EXPECT_TRUE(only_text_left(t)) << "an image was left on the screen";
    EXPECT_EQ(t.err(), "");
}

TEST_F(Terminals, KittyShowsTheScenesThroughItsGraphicsProtocolExactly)
{
    if (on_path("kitty").empty())
        GTEST_SKIP() << "kitty is not installed";
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    Terminal t("kitty", {"kitty", "--config", "NONE", "-o", "font_size=10", "-o", "window_padding_width=0", "-o",
                         "initial_window_width=1340", "-o", "initial_window_height=1000", "-o",
                         "remember_window_size=no", "-o", "cursor_blink_interval=0", "-o",
                         "placement_strategy=top-left"});
    if (!t.started())
        GTEST_SKIP() << "kitty did not start: " << t.log();
    t.key('x');
    EXPECT_EQ(t.shows(headless_frame(show_0_last), false, "show_0"), 0) << t.err();
    t.key('a');
    EXPECT_EQ(t.shows(headless_frame(show_1_last), false, "show_1"), 0) << t.err();
    t.key('b');
    EXPECT_EQ(t.shows(headless_frame(sphere_last), false, "sphere"), 0) << t.err();
    t.key('c');
    t.key('d');
    auto end = t.ended();
    ASSERT_TRUE(end) << t.err();
    EXPECT_EQ(end->first, 0) << t.err();
    EXPECT_TRUE(only_text_left(t)) << "the image was left on the screen";
    EXPECT_EQ(t.err(), "");
}

// Ctrl+C during a scene: the terminal as it was, in either way of drawing.
TEST_F(Terminals, CtrlCLeavesEachTerminalAsItWas)
{
    const struct {
        const char* kind;
        std::vector<std::string> command;
        bool sixel;
    } terminals[] = {
        {"XTerm", {"xterm", "-ti", "vt340", "-xrm", "XTerm*maxGraphicSize: 2000x2000", "-b", "0", "-geometry",
                   "100x40+0+0"}, true},
        {"kitty", {"kitty", "--config", "NONE", "-o", "window_padding_width=0", "-o", "placement_strategy=top-left",
                   "-o", "initial_window_width=900", "-o", "initial_window_height=700", "-o", "remember_window_size=no"},
         false},
    };
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    int ran = 0;
    for (const auto& terminal : terminals) {
        if (on_path(terminal.command[0]).empty())
            continue;
        Terminal t(terminal.kind, terminal.command);
        if (!t.started())
            continue;
        ++ran;
        t.key('x');
        EXPECT_EQ(t.shows(headless_frame(show_0_last), terminal.sixel, "before-ctrl-c"), 0) << terminal.kind;
        t.key("ctrl+c");
        auto end = t.ended();
        ASSERT_TRUE(end) << terminal.kind;
        EXPECT_EQ(end->first, 130) << terminal.kind;
        if (terminal.sixel) {
            EXPECT_NE(end->second.find("\x1b[?8452;2$y"), std::string::npos) << end->second;
        }
        // The title lines stay on the normal screen: the picture is gone from
        // below them.
        auto shot = t.screenshot("after-ctrl-c");
        ASSERT_TRUE(shot);
        const int from = 4 * t.pixel_height_ / t.lines_;
        const uint8_t* background = shot->at(0, t.pixel_height_ - 1);
        long left = 0;
        for (int y = from; y < t.pixel_height_; ++y)
            for (int x = 0; x < t.pixel_width_; ++x)
                left += !std::equal(background, background + 3, shot->at(x, y));
        EXPECT_EQ(left, 0) << terminal.kind << ": pixels of the picture left";
    }
    if (ran == 0)
        GTEST_SKIP() << "neither xterm nor kitty started";
}

// A terminal that reads nothing (stalled, or at the far end of a link that
// is) holds up no refresh: pictures are dropped, the run keeps its pace.
TEST(TerminalPace, ATerminalThatReadsNothingHoldsUpNoRefresh)
{
    for (const char* drawing : {"sixel", "kitty"}) {
        const std::string frames = temp_dir() + "/frames";
        winsize ws{24, 80, 640, 384};
        int master = -1;
        const pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            setenv("TERM", "xterm-256color", 1);
            execl(vantrel.c_str(), vantrel.c_str(), "--tty", "--tty-graphics", drawing, "--speed", "2", "--keys",
                  "0:x", "--frames", frames.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // At twice the PC's pace the first scene's 180 frames take 1.3 s and
        // the second's 361 another 2.6: well into the second soon, though
        // the terminal took in nothing. (Held up, the run stops within the
        // first scene, where the terminal's buffer is full.)
        auto pictures = [&] {
            int n = 0;
            if (DIR* d = opendir(frames.c_str())) {
                while (dirent* e = readdir(d))
                    n += e->d_name[0] != '.';
                closedir(d);
            }
            return n;
        };
        const auto until = clock_type::now() + milliseconds(8000);
        while (pictures() < 300 && clock_type::now() < until)
            std::this_thread::sleep_for(milliseconds(50));
        EXPECT_GE(pictures(), 300) << drawing;
        kill(pid, SIGTERM);
        // The terminal reads again: the run ends as one ended by a signal does.
        char buf[65536];
        fcntl(master, F_SETFL, O_NONBLOCK);
        int status = 0;
        const auto end_by = clock_type::now() + milliseconds(10000);
        while (waitpid(pid, &status, WNOHANG) == 0 && clock_type::now() < end_by) {
            while (read(master, buf, sizeof buf) > 0) {
            }
            std::this_thread::sleep_for(milliseconds(10));
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM) << drawing << " " << status;
        close(master);
    }
}

}  // namespace

// Each test on an X server of its own; listing the tests needs none.
int main(int argc, char** argv) { return tests_on_own_x_server(argc, argv, "1600x1200x24"); }
