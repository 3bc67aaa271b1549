// A terminal that hands over keys one at a time, unechoed, for as long as
// this lives; Ctrl+C still interrupts, and output keeps its line endings.
#pragma once

#include <termios.h>

#include <string_view>

class RawMode {
public:
    // With `suspend_byte`, Ctrl+Z is one more byte to read, and stops nothing.
    explicit RawMode(int fd, bool suspend_byte = false);
    ~RawMode();
    RawMode(const RawMode&) = delete;
    RawMode& operator=(const RawMode&) = delete;

    // Puts single-key mode on again (after something else changed the modes).
    void apply() const;
    // The modes as they were before.
    void restore() const;
    // Back from a stop that restore()d them: the modes as they are now are
    // the ones to go back to (the user may have changed them meanwhile),
    // and single-key mode on again.
    void resume();

private:
    int fd_;
    bool suspend_byte_;
    bool saved_ok_ = false;
    termios saved_{};
    int slot_ = -1;  // in the table restore_terminals_at_once() reads
};

// For a signal that ends the process where it stands (abort(), a fault),
// when nothing can unwind: every terminal a RawMode holds gets its modes
// back, after the bytes that leave a display's own screen there. Safe in a
// signal handler.
void restore_terminals_at_once();

// While a display shows a screen of its own on `fd` (which a RawMode
// holds): the bytes that leave it, for restore_terminals_at_once().
// Empty once the display has left it.
void leave_screen_at_once(int fd, std::string_view bytes);
