/*
 * Each service is traced before it acts, then hands its work to the one shared machine.
 */
#include "pc/console.h"

#include <cstring>
#include <string_view>

#include "pc/machine.h"

namespace pc {

void clrscr()
{
    Machine& m = machine();
    if (m.tracing())
        m.trace("clrscr", {});
    m.video().clear_text();
    m.clear_terminal();
}

int puts(const char* s)
{
    Machine& m = machine();
    std::string_view text(s, std::strlen(s));
    if (m.tracing())
        m.trace("puts", text);
    m.write_out(text);
    m.write_out("\n");
    // Redirected output goes to its file, not to the screen.
    if (!m.out_redirected())
        m.video().write_line(text);
    // The newline's code, 10, not a count of what was written.
    return '\n';
}

int getch()
{
    Machine& m = machine();
    if (m.tracing())
        m.trace("getch", {});
    // Before the key is read, so that no text is held back during the wait.
    m.flush_out();
    return m.keyboard().read_dos(m.monitor());
}

}  // namespace pc
