// Ctrl+Z for a display that has taken the terminal over: the terminal as it
// was while the process is stopped, the display back when it continues.
#pragma once

#include <signal.h>
#include <termios.h>

namespace terminal {

class Suspendable {
public:
    // Gives the terminal back; the process stops after this returns.
    virtual void leave() = 0;
    // The process was continued: take the terminal again and redraw.
    virtual void come_back() = 0;

protected:
    ~Suspendable() = default;
};

// A signal's handling, put back as it was when this goes.
class Handling {
public:
    Handling(int sig, void (*handler)(int));
    explicit Handling(int sig);  // keeps the handling as it is, to put it back
    ~Handling();
    Handling(const Handling&) = delete;
    Handling& operator=(const Handling&) = delete;

private:
    int sig_;
    struct sigaction saved_{};
};

// Ctrl+Z waits while the terminal is being worked on: its handler works on
// it too, so it may only run between the terminal's operations.
class HoldStop {
public:
    HoldStop();
    ~HoldStop();
    HoldStop(const HoldStop&) = delete;
    HoldStop& operator=(const HoldStop&) = delete;
    // The signals as they were outside: for waiting with Ctrl+Z open.
    const sigset_t& outside() const { return saved_; }

private:
    sigset_t saved_{};
};

// Ctrl+Z as the program itself reads it. Left to the system, Ctrl+Z stops
// every process of the job at once: a script that runs the program stops
// before the program has given the terminal back, and its shell takes the
// terminal while the program still works on it. So the program's own modes
// let the key through as a byte; the program gives the terminal back and
// only then stops the job.

// The byte that suspends in the terminal's modes `modes` (the shell's), or
// -1 where none does.
int suspend_byte(const termios& modes);

// Stops the whole job (the program's process group), as Ctrl+Z does, once
// the terminal is given back; returns when `fg` continues it, or at once
// where nothing could (the system stops no orphaned group).
void stop_job();

// While this lives, Ctrl+Z suspends `display` and `fg` brings it back.
class SuspendHandling {
public:
    explicit SuspendHandling(Suspendable& display);
    ~SuspendHandling();
    SuspendHandling(const SuspendHandling&) = delete;
    SuspendHandling& operator=(const SuspendHandling&) = delete;

    // True once after the process was stopped and continued by someone else
    // (a SIGSTOP, or a Ctrl+Z that came while the terminal was held).
    static bool continued();

private:
    Handling stop_, cont_;
};

}  // namespace terminal
