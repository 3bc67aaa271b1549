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
    // Draws `picture` on the session's screen; explore mode's panel, where
    // `panel` gives its text, as the terminal's own characters.
    void draw(Session& session, const Picture& picture, const TextCells* panel = nullptr);
    // Where the last picture went, for the pointer.
    const PanelLayout& layout() const { return layout_; }
    const Fit& whole() const { return fit_; }
    // The screen is no longer what was drawn (given back, resized): all of it next time.
    void forget() { valid_ = false; }

private:
    void draw_with_panel(Session& session, const Picture& picture, const TextCells& panel);

    Fit fit_{};
    PanelLayout layout_{};
    bool valid_ = false;
    std::vector<uint8_t> drawn_, cells_;
    // With the panel as text: each cell of the terminal as drawn, a braille
    // cell's dots or, above them, a character and its colour.
    std::vector<uint32_t> shown_, screen_;
    std::vector<uint8_t> half_, page_cells_, panel_cells_;
};

}  // namespace terminal
