// No picture at all: for recording and tests. When standard input is a
// terminal, it is the keyboard, read a key at a time without echo, its
// cursor and function keys as the PC's extended keys; Ctrl+Z gives the
// terminal its modes back until `fg`.
#include <poll.h>
#include <unistd.h>

#include <optional>

#include "screen/target.h"
#include "targets/escape_keys.h"
#include "targets/raw_mode.h"
#include "targets/terminal_suspend.h"

namespace {

class Headless final : public Target, public terminal::Suspendable {
public:
    Headless()
    {
#ifndef __EMSCRIPTEN__  // the browser's build has no terminal to read keys from (under Node.js, none it can wait on)
        if (isatty(STDIN_FILENO)) {
            keys_.emplace(STDIN_FILENO);
            suspend_.emplace(*this);
        }
#endif
    }

    ~Headless() override { suspend_.reset(); }

    void present(const Picture&) override {}

    void poll(std::vector<Event>& events) override
    {
        if (!keys_)
            return;
        terminal::HoldStop hold;
        // Stopped and continued by someone else (SIGSTOP): the shell may
        // have set its own modes meanwhile.
        if (terminal::SuspendHandling::continued())
            keys_->apply();
        std::vector<keys::Key> typed;
        reader_.read(STDIN_FILENO, typed);
        for (const keys::Key& k : typed)
            events.push_back({Event::Kind::key, k});
    }

    void wait(std::chrono::milliseconds timeout) override
    {
        pollfd p{STDIN_FILENO, POLLIN, 0};
        ::poll(&p, 1, keys_ ? int(timeout.count()) : 0);
    }

    bool has_keyboard() const override { return keys_.has_value(); }

private:
    void leave() override { keys_->restore(); }
    void come_back() override { keys_->resume(); }

    std::optional<RawMode> keys_;
    terminal::KeyReader reader_;
    std::optional<terminal::SuspendHandling> suspend_;
};

}  // namespace

std::unique_ptr<Target> open_headless(const DisplaySettings&, std::string&) { return std::make_unique<Headless>(); }
