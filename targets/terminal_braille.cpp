/*
 * Turns a picture into terminal cells and sends the session only those that differ from the last
 * drawing. Control enters at draw, which hands over to draw_with_panel when the panel's layout can
 * be used and otherwise shows the whole picture or a notice. Both paths share valid_: while it is
 * false, the next drawing clears the screen and starts its record of shown cells afresh. Each path
 * also resets the other's placement, so a switch between them redraws everything.
 */
#include "targets/terminal_braille.h"

namespace terminal {

// Null means that the picture can be drawn; too large is reported ahead of too small.
const char* size_notice(const Size& size, bool too_small)
{
    if (size.too_large)
        return "terminal too large";
    return too_small ? "terminal too small" : nullptr;
}

namespace {

// This bit lies above any dot pattern (at most 0xff), so text and dots never compare equal. An 'A'
// (0x41) in colour 7 is stored as 0x10741.
constexpr uint32_t character = 0x10000;

// One half of a picture of two side by side, as a picture of its own.
Picture half(const Picture& picture, int left, int width, std::vector<uint8_t>& out)
{
    out.resize(std::size_t(width) * std::size_t(picture.height));
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < width; ++x)
            out[std::size_t(y) * std::size_t(width) + std::size_t(x)] = picture.at(left + x, y);
    // The result points into `out`, so it holds only until that buffer is next filled: use one
    // half up before cutting the other.
    return {width, picture.height, out.data(), picture.palette, false};
}

}  // namespace

void Braille::draw_with_panel(Session& session, const Picture& picture, const TextCells& panel)
{
    const Size& size = session.size();
    const PanelLayout l = panel_layout(size.columns, size.lines, panel);
    // The layout alone can miss a resize: centring rounds down, so 80 and 81 columns may give
    // equal layouts. The cell count is compared too, since shown_ is indexed by the terminal's
    // width.
    if (!valid_ || !(l == layout_) || shown_.size() != std::size_t(size.columns) * std::size_t(size.lines)) {
        session.clear(nullptr, false);
        layout_ = l;
        fit_ = {};
        shown_.assign(std::size_t(size.columns) * std::size_t(size.lines), 0);
        drawn_.clear();
        valid_ = true;
    }
    screen_.assign(shown_.size(), 0);
    auto at = [&](int line, int column) -> uint32_t& {
        return screen_[std::size_t(line) * std::size_t(size.columns) + std::size_t(column)];
    };
    // The panel: its text as characters, and where there is none, its
    // pixels (the insets) in braille, a cell of dots for each of its cells.
    dots(half(picture, panel.left, picture.width - panel.left, half_), panel.columns, panel.rows, panel_cells_);
    for (int r = 0; r < l.rows; ++r)
        for (int c = 0; c < panel.columns; ++c) {
            const std::size_t i = std::size_t(r) * std::size_t(panel.columns) + std::size_t(c);
            const char ch = panel.chars[i];
            at(l.top + r, l.left + c) = ch != ' ' ? character | uint32_t(panel.colours[i]) << 8 | uint8_t(ch)
                                                  : panel_cells_[i];
        }
    // The page may be smaller than the place it takes: 19 × 9 cells hold a page of 19 × 7, and
    // without this the panel would show through in the rows above and below it.
    for (int r = 0; r < std::min(l.covered_rows, l.rows); ++r)
        for (int c = panel.columns - l.covered_columns; c < panel.columns; ++c)
            at(l.top + r, l.left + c) = 0;
    const Fit& p = l.page;
    dots(half(picture, 0, panel.left, half_), p.columns, p.rows, page_cells_);
    for (int r = 0; r < p.rows; ++r)
        for (int c = 0; c < p.columns; ++c)
            at(p.top + r, p.left + c) = page_cells_[std::size_t(r) * std::size_t(p.columns) + std::size_t(c)];
    for (int line = 0; line < size.lines; ++line)
        for (int column = 0; column < size.columns; ++column) {
            const std::size_t i = std::size_t(line) * std::size_t(size.columns) + std::size_t(column);
            if (screen_[i] == shown_[i])
                continue;
            if (screen_[i] & character)
                session.text(line, column, char(screen_[i] & 0xff), int(screen_[i] >> 8 & 15));
            else
                session.put(line, column, screen_[i]);
        }
    // The old buffer becomes scratch space for the next drawing, which refills it from zero.
    shown_.swap(screen_);
    session.update();
}

void Braille::draw(Session& session, const Picture& picture, const TextCells* panel)
{
    const Size& size = session.size();
    if (panel != nullptr && panel_layout(size.columns, size.lines, *panel).used) {
        draw_with_panel(session, picture, *panel);
        return;
    }
    // Coming from the panel, its text must be cleared away, and layout() must no longer report a
    // panel.
    if (layout_.used) {
        layout_ = {};
        valid_ = false;
    }
    const Fit f = fit(size.columns, size.lines, picture.aspect_width, picture.aspect_height);
    const char* notice = size_notice(size, f.too_small);
    if (!valid_ || !(f == fit_)) {
        session.clear(notice, false);
        fit_ = f;
        drawn_.clear();
        valid_ = true;
    }
    if (notice == nullptr) {
        dots(picture, f.columns, f.rows, cells_);
        // After a clear drawn_ is empty, so the sizes differ and each cell is written, blank ones
        // included.
        const bool all = drawn_.size() != cells_.size();
        for (int row = 0; row < f.rows; ++row)
            for (int col = 0; col < f.columns; ++col) {
                const std::size_t i = std::size_t(row) * std::size_t(f.columns) + std::size_t(col);
                if (all || cells_[i] != drawn_[i])
                    session.put(f.top + row, f.left + col, cells_[i]);
            }
        drawn_.swap(cells_);
    }
    session.update();
}

}  // namespace terminal
