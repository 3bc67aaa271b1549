// A terminal that hands over keys one at a time, unechoed, for as long as
// this lives; Ctrl+C still interrupts, and output keeps its line endings.
#pragma once

#include <termios.h>

class RawMode {
public:
    explicit RawMode(int fd);
    ~RawMode();
    RawMode(const RawMode&) = delete;
    RawMode& operator=(const RawMode&) = delete;

    // Puts single-key mode on again (after something else changed the modes).
    void apply() const;
    // The modes as they were before.
    void restore() const;

private:
    int fd_;
    bool saved_ok_ = false;
    termios saved_{};
};
