#include "targets/raw_mode.h"

RawMode::RawMode(int fd) : fd_(fd)
{
    saved_ok_ = tcgetattr(fd_, &saved_) == 0;
    apply();
}

RawMode::~RawMode() { restore(); }

void RawMode::apply() const
{
    termios t{};
    if (!saved_ok_ || tcgetattr(fd_, &t) != 0)
        return;
    t.c_lflag &= ~tcflag_t(ICANON | ECHO);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    tcsetattr(fd_, TCSADRAIN, &t);
}

void RawMode::restore() const
{
    if (saved_ok_)
        tcsetattr(fd_, TCSADRAIN, &saved_);
}
