#include "targets/clear_terminal.h"

#ifdef __EMSCRIPTEN__

// A browser's console is no terminal: its lines stay.
void clear_terminal_screen(std::FILE*) {}

#else

#include <curses.h>
#include <term.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string>

namespace {

std::FILE* clear_to = nullptr;
int put_byte(int c) { return std::fputc(c, clear_to); }

bool capable(const char* name)
{
    char* s = tigetstr(const_cast<char*>(name));
    return s != nullptr && s != reinterpret_cast<char*>(-1);
}

// How the terminal is cleared: `scroll` new lines first where it can go home
// and clear what follows, so that what was on the screen moves up into the
// scrollback, else `then` alone, as the terminal's entry clears it.
struct Clearing {
    bool scroll = false;
    std::string then;
};

std::optional<Clearing> clearing(int fd)
{
    // When the terminal display has the terminal open, its entry is this
    // terminal's too (both follow TERM). Setting up a second one would take
    // the place of the display's, modes saved for the end and all.
    if (cur_term == nullptr) {
        int status = 0;
        if (setupterm(nullptr, fd, &status) != OK)
            return std::nullopt;
    }
    if (capable("home") && capable("ed"))
        return Clearing{true, std::string(tigetstr(const_cast<char*>("home"))) + tigetstr(const_cast<char*>("ed"))};
    if (capable("clear"))
        return Clearing{false, tigetstr(const_cast<char*>("clear"))};
    return std::nullopt;
}

// The screen's height now, at most a bound no screen reaches.
long screen_lines(int fd)
{
    winsize ws{};
    if (ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0)
        return std::min(long(ws.ws_row), 1000L);
    return std::clamp(long(tigetnum(const_cast<char*>("lines"))), 1L, 1000L);
}

}  // namespace

void clear_terminal_screen(std::FILE* out)
{
    static const std::optional<Clearing> way = clearing(fileno(out));
    if (!way)
        return;
    std::fflush(out);
    // Nothing the user had on the screen is lost, and the title stays in
    // the scrollback above the farewell.
    if (way->scroll)
        for (long i = screen_lines(fileno(out)); i > 0; --i)
            std::fputc('\n', out);
    clear_to = out;
    tputs(way->then.c_str(), 1, put_byte);
    std::fflush(out);
}

#endif
