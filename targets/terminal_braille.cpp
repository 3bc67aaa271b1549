#include "targets/terminal_braille.h"

namespace terminal {

const char* size_notice(const Size& size, bool too_small)
{
    if (size.too_large)
        return "terminal too large";
    return too_small ? "terminal too small" : nullptr;
}

void Braille::draw(Session& session, const Picture& picture)
{
    const Size& size = session.size();
    const Fit f = fit(size.columns, size.lines);
    const char* notice = size_notice(size, f.too_small);
    if (!valid_ || !(f == fit_)) {
        session.clear(notice, false);
        fit_ = f;
        drawn_.clear();
        valid_ = true;
    }
    if (notice == nullptr) {
        dots(picture, f.columns, f.rows, cells_);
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
