// The console and keyboard services: the text screen, standard output and the
// keyboard, under their historic names.
#pragma once

#include "pc/machine.h"

namespace pc {

void clrscr();
// Unqualified, this name is the C library's: call it as pc::puts.
int puts(const char* s);
int getch();

// The key test of every pass of a scene's loop: here, where the loop can
// have it built in.
inline int bioskey(int cmd)
{
    Machine& m = machine();
    if (m.tracing()) [[unlikely]]
        m.trace("bioskey", {cmd});
    // Only the test for a waiting key is offered; it never takes the key.
    if (cmd != 1)
        return 0;
    return m.key_test() ? 1 : 0;
}

}  // namespace pc
