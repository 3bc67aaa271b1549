// No picture at all: for recording and tests. When standard input is a
// terminal, it is the keyboard, read a key at a time without echo.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <optional>

#include "screen/target.h"

namespace {

// The terminal in single-key mode for as long as this lives.
class KeyMode {
public:
    explicit KeyMode(int fd) : fd_(fd)
    {
        tcgetattr(fd_, &saved_);
        termios raw = saved_;
        raw.c_lflag &= ~tcflag_t(ICANON | ECHO);  // Ctrl+C still interrupts
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        tcsetattr(fd_, TCSANOW, &raw);
    }
    ~KeyMode() { tcsetattr(fd_, TCSANOW, &saved_); }
    KeyMode(const KeyMode&) = delete;
    KeyMode& operator=(const KeyMode&) = delete;

private:
    int fd_;
    termios saved_{};
};

class Headless final : public Target {
public:
    Headless()
    {
        if (isatty(STDIN_FILENO))
            keys_.emplace(STDIN_FILENO);
    }

    void present(const Picture&) override {}

    void poll(std::vector<Event>& events) override
    {
        if (!keys_)
            return;
        pollfd p{STDIN_FILENO, POLLIN, 0};
        while (::poll(&p, 1, 0) == 1 && (p.revents & POLLIN)) {
            unsigned char c;
            if (::read(STDIN_FILENO, &c, 1) != 1)
                return;
            // The byte as the key that types it; control characters as such.
            keys::Key k = keys::for_char(c).value_or(keys::Key{c, 0});
            events.push_back({Event::Kind::key, k});
        }
    }

    void wait(std::chrono::milliseconds timeout) override
    {
        pollfd p{STDIN_FILENO, POLLIN, 0};
        ::poll(&p, 1, keys_ ? int(timeout.count()) : 0);
    }

    bool has_keyboard() const override { return keys_.has_value(); }

private:
    std::optional<KeyMode> keys_;
};

}  // namespace

std::unique_ptr<Target> open_headless(std::string&) { return std::make_unique<Headless>(); }
