#include "targets/clear_terminal.h"

#ifdef __EMSCRIPTEN__

// A browser's console is no terminal: its lines stay.
void clear_terminal_screen(std::FILE*) {}

#else

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <optional>
#include <string>

namespace {

std::FILE* clear_to = nullptr;
int put_byte(int c) { return std::fputc(c, clear_to); }

std::optional<std::string> clear_sequence(int fd)
{
    // When the terminal display has the terminal open, its entry is this
    // terminal's too (both follow TERM). Setting up a second one would take
    // the place of the display's, modes saved for the end and all.
    if (cur_term == nullptr) {
        int status = 0;
        if (setupterm(nullptr, fd, &status) != OK)
            return std::nullopt;
    }
    char* s = tigetstr(const_cast<char*>("clear"));
    if (s == nullptr || s == reinterpret_cast<char*>(-1))
        return std::nullopt;
    return std::string(s);
}

}  // namespace

void clear_terminal_screen(std::FILE* out)
{
    static const std::optional<std::string> sequence = clear_sequence(fileno(out));
    if (!sequence)
        return;
    std::fflush(out);
    clear_to = out;
    tputs(sequence->c_str(), 1, put_byte);
    std::fflush(out);
}

#endif
