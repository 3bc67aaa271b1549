#include "targets/terminal_session.h"

#include <curses.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

#include "targets/terminal_suspend.h"

#undef lines
#undef columns

namespace terminal {

namespace {

// The screen library keeps sizes in 16 bits; and it holds a window three
// times over, so that its memory grows with the cells: beyond this many,
// more than a 4K screen in xterm's usual smallest font (3,840 × 2,160
// pixels of 6 × 13) has, the window is taken as too large.
constexpr long largest_side = 32767, largest_cells = 110000;

constexpr short picture_pair = 1;

bool capable(const char* name)
{
    char* s = tigetstr(const_cast<char*>(name));
    return s != nullptr && s != reinterpret_cast<char*>(-1);
}

// As endwin() would send them, for a process that ends where it stands:
// attributes off, the keypad's own codes off, the cursor shown, the normal
// screen. (Their padding, which only slow terminals of old need, is left out.)
std::string leaving_bytes()
{
    std::string bytes;
    for (const char* name : {"sgr0", "rmkx", "cnorm", "rmcup"}) {
        if (!capable(name))
            continue;
        const std::string_view s = tigetstr(const_cast<char*>(name));
        for (std::size_t i = 0; i < s.size(); ++i) {
            if (s.substr(i, 2) == "$<" && s.find('>', i) != std::string_view::npos)
                i = s.find('>', i);
            else
                bytes += s[i];
        }
    }
    return bytes;
}

long environment_number(const char* name)
{
    const char* s = std::getenv(name);
    if (s == nullptr)
        return 0;
    long v = 0;
    const auto [end, ec] = std::from_chars(s, s + std::strlen(s), v);
    return ec == std::errc() && *end == '\0' && v > 0 ? v : 0;
}

// The library takes its size from LINES and COLUMNS where they are set,
// before the terminal's own word: so it is told only sizes it can hold.
void tell_library(const Size& size)
{
    setenv("LINES", std::to_string(size.lines).c_str(), 1);
    setenv("COLUMNS", std::to_string(size.columns).c_str(), 1);
}

}  // namespace

struct Session::Screen {
    SCREEN* screen;
    std::FILE* tty;
};

Size checked_size(long columns, long lines)
{
    if (columns <= 0 || lines <= 0)
        return {80, 24, false};
    if (columns > largest_side || lines > largest_side || columns * lines > largest_cells)
        return {int(std::min(columns, 80L)), int(std::min(lines, 24L)), true};
    return {int(columns), int(lines), false};
}

Size measure(int fd, Size fallback)
{
    winsize ws{};
    if (ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0)
        return checked_size(ws.ws_col, ws.ws_row);
    return fallback;
}

bool Session::open(std::FILE* tty, const char* term, std::string& why)
{
    // What the user's LINES and COLUMNS say counts where the terminal says nothing.
    fallback_ = checked_size(environment_number("COLUMNS"), environment_number("LINES"));
    size_ = measure(fileno(tty), fallback_);
    tell_library(size_);
    // An allocation of the library's that fails while it reads the
    // terminal's description ends the process with words of its own: it is
    // started only with room for it, else out of memory is said as for any
    // other allocation.
    // (Volatile: the compiler may not take the two calls away.)
    void* volatile room = std::malloc(std::size_t(2) << 20);
    if (room == nullptr)
        throw std::bad_alloc();
    std::free(room);
    SCREEN* s = nullptr;
    {
        // curses catches Ctrl+C and kill for itself when nobody else
        // does; the run's own handling must stay the only one.
        Handling interrupt(SIGINT), terminate(SIGTERM);
        s = newterm(nullptr, tty, tty);
    }
    if (s == nullptr) {
        int error = 0;
        if (setupterm(term, fileno(tty), &error) == OK) {
            del_curterm(cur_term);
            why = "the screen library cannot take this terminal of " + std::to_string(size_.columns) + "x" +
                  std::to_string(size_.lines) + " cells";
        } else {
            why = std::string("the terminal type \"") + term + "\" is not in the terminfo database; set TERM to one that is";
        }
        return false;
    }
    screen_ = new Screen{s, tty};
    if (!capable("cup")) {
        endwin();
        why = std::string("the terminal \"") + term + "\" cannot move its cursor, so it cannot show pictures";
        return false;
    }
    utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    leaving_ = leaving_bytes();
    cbreak();
    noecho();
    // Ctrl+Z comes to the program as a byte (terminal_suspend.h).
    termios modes{};
    if (tcgetattr(fileno(tty), &modes) == 0) {
        modes.c_cc[VSUSP] = _POSIX_VDISABLE;
        tcsetattr(fileno(tty), TCSADRAIN, &modes);
        def_prog_mode();
    }
    curs_set(0);
    leaveok(stdscr, TRUE);
    attrs_ = A_NORMAL;
    for (unsigned& a : colour_attrs_)
        a = A_NORMAL;
    for (std::string& b : colour_bytes_)
        b = "\x1b[0m";
    if (has_colors()) {
        start_color();
        const bool bright = COLORS >= 16;
        init_pair(picture_pair, short(bright ? 15 : COLOR_WHITE), COLOR_BLACK);
        attrs_ = COLOR_PAIR(picture_pair) | (bright ? A_NORMAL : A_BOLD);
        wbkgdset(stdscr, ' ' | COLOR_PAIR(picture_pair));
        // The PC's colours in the terminal's order (red and blue change
        // places); the bright eight above them, or bold where it has none.
        static constexpr short curses_of[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN, COLOR_CYAN,
                                               COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
        for (int c = 0; c < 16 && COLOR_PAIRS > 16 + 1; ++c) {
            const short fg = short(curses_of[c & 7] + (bright && c >= 8 ? 8 : 0));
            init_pair(short(picture_pair + 1 + c), c == 0 ? short(COLOR_BLACK) : fg, COLOR_BLACK);
            colour_attrs_[c] = unsigned(COLOR_PAIR(picture_pair + 1 + c)) | (!bright && c >= 8 ? A_BOLD : A_NORMAL);
            const int sgr = c == 0 ? 30 : fg < 8 ? 30 + fg : 90 + fg - 8;
            colour_bytes_[c] = std::string("\x1b[0;") + (!bright && c >= 8 ? "1;" : "") + std::to_string(sgr) + ";40m";
        }
    }
    // Until a picture comes, the terminal shows the program's lines.
    endwin();
    return true;
}

Session::~Session()
{
    if (screen_ == nullptr)
        return;
    delscreen(screen_->screen);
    delete screen_;
}

void Session::current() { set_term(screen_->screen); }

void Session::leave()
{
    endwin();
    // The library set the scrolling region to the lines it knew of, fewer
    // than the terminal has: all of them scroll again.
    if (size_.too_large && capable("csr")) {
        std::fputs("\x1b[r", screen_->tty);
        std::fflush(screen_->tty);
    }
}

void Session::shell_modes() { reset_shell_mode(); }

void Session::keep_shell_modes() { def_shell_mode(); }

void Session::program_modes_again()
{
    reset_prog_mode();
    clearok(curscr, TRUE);
}

bool Session::follow_size(int fd)
{
    const Size now = measure(fd, fallback_);
    if (now == size_)
        return false;
    size_ = now;
    tell_library(size_);
    resizeterm(size_.lines, size_.columns);
    return true;
}

std::vector<std::string> notice_lines(std::string_view notice, int columns, int lines)
{
    std::vector<std::string> out;
    if (columns <= 0 || lines <= 0)
        return out;
    const std::size_t width = std::size_t(columns);
    std::size_t at = 0;
    while (out.size() < std::size_t(lines)) {
        while (at < notice.size() && notice[at] == ' ')
            ++at;
        if (at == notice.size())
            break;
        std::string_view rest = notice.substr(at);
        std::size_t take = rest.size();
        if (take > width) {
            // The last space that leaves the line within the width; none: the word is cut.
            const std::size_t space = rest.substr(0, width + 1).rfind(' ');
            take = space == std::string_view::npos || space == 0 ? width : space;
        }
        out.emplace_back(rest.substr(0, take));
        at += take;
    }
    return out;
}

void Session::clear(const char* notice, bool anew)
{
    werase(stdscr);
    if (anew)
        clearok(stdscr, TRUE);
    if (notice == nullptr)
        return;
    const std::vector<std::string> lines = notice_lines(notice, COLS, LINES);
    for (std::size_t i = 0; i < lines.size(); ++i)
        mvwaddnstr(stdscr, int(i), 0, lines[i].c_str(), int(lines[i].size()));
}

void Session::put(int line, int column, unsigned dots)
{
    if (utf8_) {
        const wchar_t ch[2] = {dots ? wchar_t(0x2800 + dots) : L' ', 0};
        cchar_t cc{};
        setcchar(&cc, ch, attrs_ & ~A_COLOR, short(PAIR_NUMBER(attrs_)), nullptr);
        mvwadd_wch(stdscr, line, column, &cc);
    } else {
        // Without wide characters: as many dots, as much ink.
        static constexpr char ramp[] = " .:-=+*#@";
        mvwaddch(stdscr, line, column, chtype(ramp[std::popcount(dots & 0xffu)]) | attrs_);
    }
}

void Session::text(int line, int column, char c, int colour)
{
    const chtype ch = c >= ' ' && c <= '~' ? chtype(static_cast<unsigned char>(c)) : chtype(' ');
    mvwaddch(stdscr, line, column, ch | colour_attrs_[colour & 15]);
}

void Session::update()
{
    wnoutrefresh(stdscr);
    doupdate();
}

}  // namespace terminal
