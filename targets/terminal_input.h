// What the terminal sends the program: the keys typed, and between them the
// terminal's answers to the program's questions, which are never keys
// whenever they arrive (during the probe, long after it, during a scene).
// The keys are decoded by the escape-sequence decoder of escape_keys.h.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "screen/keys.h"
#include "targets/escape_keys.h"

namespace terminal {

// An answer at the start of bytes that begin with Esc: a whole one and its
// length, the start of one still coming (bytes that only an answer begins
// with), or none (a key, or not known until more bytes come).
struct Answer {
    enum Kind { none, whole, partial } kind = none;
    std::size_t length = 0;
    bool status = false;             // the status report, `ESC [ 0 n`
    bool device_attributes = false;  // `ESC [ ? … c`: the last answer of the probe
};
Answer answer_at(std::string_view bytes);

class Input {
public:
    using Clock = std::chrono::steady_clock;

    // The bytes as they arrived.
    void add(std::string_view bytes, Clock::time_point now);
    // The keys whose bytes are all in, appended to `keys`; answers are taken out.
    // Reports of the pointer go to `pointer`, where given.
    void take(Clock::time_point now, std::vector<keys::Key>& keys, std::vector<PointerReport>* pointer = nullptr);
    // When the bytes held back have to be decided, if any are.
    std::optional<Clock::time_point> decide_by() const;

    // The byte that suspends the run (Ctrl+Z as the shell's modes have it;
    // -1: none). It is no key: take() stops there, and the keys after it
    // wait for the next take().
    void suspend_on(int byte) { suspend_byte_ = byte; }
    // True once after take() came to that byte.
    bool suspend_asked()
    {
        const bool asked = suspend_asked_;
        suspend_asked_ = false;
        return asked;
    }

    // Status reports and device attributes seen so far.
    long statuses() const { return statuses_; }
    long device_attributes() const { return device_attributes_; }

private:
    std::string pending_;
    Clock::time_point last_{};
    long statuses_ = 0, device_attributes_ = 0;
    int suspend_byte_ = -1;
    bool suspend_asked_ = false;
};

}  // namespace terminal
