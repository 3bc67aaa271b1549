// No picture at all: for recording and tests. When standard input is a
// terminal, it is the keyboard, read a key at a time without echo, its
// cursor and function keys as the PC's extended keys; Ctrl+Z gives the
// terminal its modes back until `fg`.
#include <poll.h>
#include <unistd.h>

#include <optional>
#include <string>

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
        read_available(0);
        if (reader_.waiting()) {
            // An escape sequence cut short: the rest of it comes at once,
            // or it was the Esc key alone.
            read_available(terminal::KeyReader::escape_delay_ms);
            if (reader_.waiting())
                reader_.finish(keys_typed_);
        }
        for (const keys::Key& k : keys_typed_)
            events.push_back({Event::Kind::key, k});
        keys_typed_.clear();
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

    // Decodes what standard input has, waiting up to `timeout_ms` for the first byte.
    void read_available(int timeout_ms)
    {
        pollfd p{STDIN_FILENO, POLLIN, 0};
        while (::poll(&p, 1, timeout_ms) == 1 && (p.revents & POLLIN)) {
            char bytes[64];
            const ssize_t n = ::read(STDIN_FILENO, bytes, sizeof bytes);
            if (n <= 0)
                return;
            reader_.add(std::string_view(bytes, std::size_t(n)), keys_typed_);
            timeout_ms = 0;
        }
    }

    std::optional<RawMode> keys_;
    terminal::KeyReader reader_;
    std::vector<keys::Key> keys_typed_;
    std::optional<terminal::SuspendHandling> suspend_;
};

}  // namespace

std::unique_ptr<Target> open_headless(const DisplaySettings&, std::string&) { return std::make_unique<Headless>(); }
