/*
 * Clears a terminal with its own terminfo sequence, doing nothing where none is found.
 */
#include "display/terminal_clear.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

namespace {

std::FILE* clear_to = nullptr;
int put_byte(int c) { return std::fputc(c, clear_to); }

const char* clear_sequence(int fd)
{
    int status = 0;
    // Given a null status pointer, setupterm would end the process on failure.
    if (setupterm(nullptr, fd, &status) != OK)
        return nullptr;
    char* s = tigetstr(const_cast<char*>("clear"));
    return s == nullptr || s == reinterpret_cast<char*>(-1) ? nullptr : s;
}

}  // namespace

void clear_terminal_screen(std::FILE* out)
{
    // Looked up once: later calls reuse the first stream's result, even a null one.
    static const char* const sequence = clear_sequence(fileno(out));
    if (!sequence)
        return;
    std::fflush(out);
    clear_to = out;
    tputs(sequence, 1, put_byte);
    std::fflush(out);
}
