// The picture in braille cells (or ASCII), through the screen library: only
// the cells that changed are written.
#pragma once

#include <cstdint>
#include <vector>

#include "screen/picture.h"
#include "targets/terminal.h"
#include "targets/terminal_session.h"

namespace terminal {

// What a terminal of the wrong size shows in place of the picture.
const char* size_notice(const Size& size, bool too_small);

class Braille {
public:
    // Draws `picture` on the session's screen.
    void draw(Session& session, const Picture& picture);
    // The screen is no longer what was drawn (given back, resized): all of it next time.
    void forget() { valid_ = false; }

private:
    Fit fit_{};
    bool valid_ = false;
    std::vector<uint8_t> drawn_, cells_;
};

}  // namespace terminal
