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
    m.text.clear();
    m.text_changed();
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
    if (!m.out_redirected()) {
        m.text.write_line(text);
        m.text_changed();
    }
    return '\n';
}

int getch()
{
    Machine& m = machine();
    if (m.tracing())
        m.trace("getch", {});
    m.flush_out();
    return m.read_key();
}

}  // namespace pc
