// No picture at all: for recording and tests. When standard input is a
// terminal, it is the keyboard, read a key at a time without echo.
#include <poll.h>
#include <unistd.h>

#include <optional>

#include "screen/target.h"
#include "targets/raw_mode.h"

namespace {

class Headless final : public Target {
public:
    Headless()
    {
#ifndef __EMSCRIPTEN__  // the browser's build has no terminal to read keys from (under Node.js, none it can wait on)
        if (isatty(STDIN_FILENO))
            keys_.emplace(STDIN_FILENO);
#endif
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
    std::optional<RawMode> keys_;
};

}  // namespace

std::unique_ptr<Target> open_headless(const DisplaySettings&, std::string&) { return std::make_unique<Headless>(); }
