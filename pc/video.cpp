/*
 * Keeps the graphics pages, the panel and the text screen, and builds from them the one picture
 * shown. Drawing and writing set changed_ when they touch what is visible; picture() then picks
 * the layout from the graphics, panel and upright flags. Text pixels are made late, only when a
 * picture needs them.
 */
#include "pc/video.h"

#include <cstring>

#include "pc/panel.h"

namespace pc {

void Video::open_graphics()
{
    for (auto& p : pages_)
        p.fill(0);
    graphics_ = true;
    panel_open_ = false;
    active_ = visual_ = 0;
    colour_ = fill_colour_ = 15;
    cx_ = cy_ = 0;
    pending_flip_ = -1;
    changed_ = true;
}

void Video::close_graphics()
{
    // The text screen was left alone while graphics were open, so its lines show again.
    graphics_ = false;
    panel_open_ = false;
    pending_flip_ = -1;
    changed_ = true;
}

void Video::flip()
{
    if (pending_flip_ < 0)
        return;
    // A flip to the page already shown changes nothing. If several were asked for since the last
    // refresh, only the last counts.
    if (pending_flip_ != visual_)
        changed_ = true;
    visual_ = pending_flip_;
    pending_flip_ = -1;
}

void Video::open_panel()
{
    // Clearing also marks the picture as changed, through drawing_panel().
    clear_panel();
    panel_open_ = true;
}

void Video::clear_panel()
{
    drawing_panel().fill(0);
    panel_chars_.fill(' ');
    panel_colours_.fill(0);
}

void Video::set_upright(bool upright)
{
    upright_ = upright;
    // Both shapes share the same character arrays, but a row is 40 cells long in one and 80 in the
    // other, so text written before the turn no longer lies where it is read.
    panel_text_ = upright ? TextCells{upright_columns, 25, panel_chars_.data(), panel_colours_.data(), 16, 14, 0,
                                      raster::height}
                          : TextCells{80, 25, panel_chars_.data(), panel_colours_.data(), 8, 14, raster::width};
    changed_ = true;
}

void Video::clear_text()
{
    text_.clear();
    text_drawn_ = false;
    // Text written under graphics is not visible yet; text_drawn_ alone makes it drawn afresh
    // later.
    if (!graphics_)
        changed_ = true;
}

void Video::write_line(std::string_view text)
{
    text_.write_line(text);
    text_drawn_ = false;
    if (!graphics_)
        changed_ = true;
}

Picture Video::picture()
{
    // The panel's rows follow the page's in memory, so two whole copies are enough.
    if (graphics_ && panel_open_ && upright_) {
        constexpr std::size_t page = std::size_t(raster::width) * raster::height;
        beside_.resize(2 * page);
        std::memcpy(beside_.data(), pages_[std::size_t(visual_)].data(), page);
        std::memcpy(beside_.data() + page, panel_.data(), page);
        return {raster::width, 2 * raster::height, beside_.data(), &palette_, false, 2, 3, true, &panel_text_};
    }
    if (graphics_ && panel_open_) {
        constexpr int w = 2 * raster::width;
        beside_.resize(std::size_t(w) * raster::height);
        const uint8_t* page = pages_[std::size_t(visual_)].data();
        // Side by side, the rows interleave: row 2 of the page goes to offset 2560 and the panel's
        // row 2 to 3200.
        for (std::size_t y = 0; y < std::size_t(raster::height); ++y) {
            std::memcpy(&beside_[y * w], page + y * raster::width, raster::width);
            std::memcpy(&beside_[y * w + raster::width], panel_.data() + y * raster::width, raster::width);
        }
        return {w, raster::height, beside_.data(), &palette_, false, 8, 3, true, &panel_text_};
    }
    if (graphics_)
        return {raster::width, raster::height, pages_[std::size_t(visual_)].data(), &palette_, false};
    // Rendered once, then reused until the text changes.
    if (!text_drawn_) {
        text_.render(text_pixels_);
        text_drawn_ = true;
    }
    return {TextScreen::width, TextScreen::height, text_pixels_.data(), &palette_, true};
}

Picture Video::text_without_cursor()
{
    // Uses its own buffer, so the text screen with the cursor stays valid and needs no new
    // rendering.
    text_.render(blink_pixels_, false);
    return {TextScreen::width, TextScreen::height, blink_pixels_.data(), &palette_, true};
}

}  // namespace pc
