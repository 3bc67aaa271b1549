#include "targets/raw_mode.h"

#include <unistd.h>

#include <algorithm>
#include <csignal>

namespace {

// What restore_terminals_at_once() puts back. Filled and emptied outside
// signal handlers, each entry's `used` last when filled and first when
// emptied, so that a handler sees either nothing or the whole of it.
struct Held {
    volatile std::sig_atomic_t used = 0;
    int fd = -1;
    termios saved{};
    char leave[256] = {};
    volatile std::sig_atomic_t leave_size = 0;
};
Held held[4];

}  // namespace

RawMode::RawMode(int fd, bool suspend_byte) : fd_(fd), suspend_byte_(suspend_byte)
{
    saved_ok_ = tcgetattr(fd_, &saved_) == 0;
    if (saved_ok_)
        for (int i = 0; i < int(std::size(held)); ++i)
            if (!held[i].used) {
                held[i].fd = fd_;
                held[i].saved = saved_;
                held[i].leave_size = 0;
                held[i].used = 1;
                slot_ = i;
                break;
            }
    apply();
}

RawMode::~RawMode()
{
    if (slot_ >= 0)
        held[slot_].used = 0;
    restore();
}

void RawMode::apply() const
{
    termios t{};
    if (!saved_ok_ || tcgetattr(fd_, &t) != 0)
        return;
    t.c_lflag &= ~tcflag_t(ICANON | ECHO);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    if (suspend_byte_)
        t.c_cc[VSUSP] = _POSIX_VDISABLE;
    tcsetattr(fd_, TCSADRAIN, &t);
}

void RawMode::restore() const
{
    if (saved_ok_)
        tcsetattr(fd_, TCSADRAIN, &saved_);
}

void RawMode::resume()
{
    if (saved_ok_ && tcgetattr(fd_, &saved_) == 0 && slot_ >= 0)
        held[slot_].saved = saved_;  // a handler that comes meanwhile puts back one or the other
    apply();
}

void restore_terminals_at_once()
{
    for (Held& h : held) {
        if (!h.used)
            continue;
        if (const auto n = std::size_t(h.leave_size); n > 0)
            (void)!::write(h.fd, h.leave, n);
        tcsetattr(h.fd, TCSANOW, &h.saved);
    }
}

void leave_screen_at_once(int fd, std::string_view bytes)
{
    for (Held& h : held) {
        if (!h.used || h.fd != fd)
            continue;
        h.leave_size = 0;
        const std::size_t n = std::min(bytes.size(), sizeof h.leave);
        std::copy_n(bytes.data(), n, h.leave);
        h.leave_size = std::sig_atomic_t(n);
    }
}
