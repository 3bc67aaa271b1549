/*
 * Thin calls into the one installed machine: each except pointer_event is traced first, and each
 * of those can run a refresh or a wait, which may throw Exit.
 */
#include "pc/input.h"

#include "pc/machine.h"

namespace pc {

bool pointer_event(PointerEvent& e)
{
    Event taken;
    if (!machine().keyboard().take_pointer(taken))
        return false;
    e = {taken.kind == Event::Kind::wheel, taken.x, taken.y, taken.buttons, taken.steps};
    return true;
}

bool wait_input()
{
    Machine& m = machine();
    if (m.tracing())
        m.trace("wait_input", {});
    return m.keyboard().wait_input(m.monitor());
}

bool keystroke_waiting()
{
    Machine& m = machine();
    if (m.tracing())
        m.trace("keystroke_waiting", {});
    // More than a look: the test counts a pass, which may press due scripted keys and run a
    // refresh.
    return m.key_test();
}

int read_keystroke()
{
    Machine& m = machine();
    if (m.tracing())
        m.trace("read_keystroke", {});
    return m.keyboard().read_bios(m.monitor());
}

void wait_retrace()
{
    Machine& m = machine();
    if (m.tracing())
        m.trace("wait_retrace", {});
    m.monitor().refresh();
}

}  // namespace pc
