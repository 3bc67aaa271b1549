#include "pc/console.h"

#include <cstring>
#include <string_view>

#include "pc/machine.h"

namespace pc {

void clrscr()
{
    Machine& m = machine();
    if (auto* t = m.trace())
        t->call("clrscr");
    m.text.clear();
    m.text_changed();
    m.clear_terminal();
}

int puts(const char* s)
{
    Machine& m = machine();
    std::string_view text(s, std::strlen(s));
    if (auto* t = m.trace())
        t->call("puts", text);
    m.write_out(text);
    m.write_out("\n");
    // Redirected output goes to its file, not to the screen.
    if (!m.setup().out_redirected) {
        m.text.write_line(text);
        m.text_changed();
    }
    return '\n';
}

int getch()
{
    Machine& m = machine();
    if (auto* t = m.trace())
        t->call("getch");
    std::fflush(m.setup().out);
    return m.read_key();
}

int bioskey(int cmd)
{
    Machine& m = machine();
    if (auto* t = m.trace())
        t->call("bioskey", {cmd});
    // Only the test for a waiting key is offered; it never takes the key.
    if (cmd != 1)
        return 0;
    return m.key_test() ? 1 : 0;
}

}  // namespace pc
