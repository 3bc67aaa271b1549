#include "pc/machine.h"

#include <cerrno>
#include <cstring>

#include "pc/graphics.h"

namespace pc {

namespace {

std::unique_ptr<Machine> installed;

timing::TimeSource& time_of(const Setup& setup) { return setup.time ? *setup.time : timing::steady_time(); }

}  // namespace

void install(std::unique_ptr<Machine> m)
{
    installed = std::move(m);
    the_machine = installed.get();
}

Machine::Machine(Setup setup)
    : setup_(std::move(setup)),
      pacer_(time_of(setup_), setup_.speed),
      keyboard_(setup_.script ? &*setup_.script : nullptr, setup_.in_redirected),
      monitor_({*setup_.target, setup_.sinks, setup_.print_screen, setup_.record}, time_of(setup_), clock_, pacer_, video_, keyboard_)
{
    points_traced = monitor_.points_traced();
    if (setup_.upright)
        video_.set_upright(true);
    pacer_.start();
}

Machine::~Machine() { points_traced = false; }

bool Machine::open_graphics()
{
    if (!setup_.graphics_unavailable.empty())
        return false;
    video_.open_graphics();
    opened_ = true;
    return true;
}

void Machine::close_graphics()
{
    opened_ = false;
    video_.close_graphics();
    keyboard_.forget_pointer();
}

void Machine::graphics_not_open()
{
    write_out("\nBGI Error: Graphics not initialized (use 'initgraph')\n\n");
    std::fflush(setup_.out);
    // The user is told why, in the display's words; which service noticed
    // first is no concern of theirs.
    const std::string& why = setup_.graphics_unavailable;
    if (setup_.tell)
        setup_.tell(setup_.err, why.empty() ? "graphics are not open" : why);
    throw Exit{255};
}

std::vector<std::string> Machine::finish(bool ended)
{
    if (finished_)
        return {};
    finished_ = true;
    monitor_.show_last();
    std::vector<std::string> failures = finish_outputs();
    // On the PC the farewell stayed on the screen after the program ended; a
    // window closes with the run, so it keeps the farewell up a while. A
    // scripted keyboard has nobody at it. A signal ends the wait, and the
    // run ends as the signal says.
    if (ended && setup_.hold_last_picture && !setup_.script && setup_.target->has_keyboard()) {
        try {
            monitor_.hold();
        } catch (const Exit&) {
        }
    }
    return failures;
}

std::vector<std::string> Machine::cut_short(std::string_view why)
{
    if (finished_)
        return {};
    finished_ = true;
    monitor_.cut_short(why);
    return finish_outputs();
}

std::vector<std::string> Machine::finish_outputs()
{
    std::vector<std::string> failures = monitor_.finish_outputs();
    flush_out();
    std::fflush(setup_.err);
    // A reader that went away ends the run by its signal, which says enough.
    if ((out_errno_ || std::ferror(setup_.out)) && !ending())
        failures.push_back(std::string("cannot write standard output") +
                           (out_errno_ ? std::string(": ") + std::strerror(out_errno_) : ""));
    return failures;
}

void Machine::write_out(std::string_view bytes)
{
    monitor_.show_text_now(setup_.out_is_terminal);
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), setup_.out) != bytes.size() && !out_errno_)
        out_errno_ = errno ? errno : EIO;
}

void Machine::flush_out()
{
    errno = 0;
    if (std::fflush(setup_.out) != 0 && !out_errno_)
        out_errno_ = errno ? errno : EIO;
}

void Machine::clear_terminal()
{
    // The PC cleared its screen whatever became of standard output: with
    // output redirected, the terminal the program runs in is cleared all
    // the same, and nothing reaches the file.
    if (!setup_.screen)
        return;
    monitor_.show_text_now(true);
    if (setup_.clear_screen)
        setup_.clear_screen(setup_.screen);
}

}  // namespace pc
