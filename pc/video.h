// The machine's video: the two graphics pages, the text screen, explore
// mode's panel, and the one picture the screen shows, made of them when
// something changed.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "pc/draw.h"
#include "pc/textscreen.h"
#include "screen/picture.h"

namespace pc {

class Video {
public:
    // Graphics mode: both pages black, page 0 shown and drawn on, in white.
    void open_graphics();
    // Back to the text screen; the panel closes with the graphics.
    void close_graphics();
    bool graphics() const { return graphics_; }

    void set_colour(int colour) { colour_ = uint8_t(colour & 15); }
    // The empty pattern fills with the background; every other one is drawn solid.
    void set_fill(int pattern, int colour) { fill_colour_ = pattern == 0 ? 0 : uint8_t(colour & 15); }
    void set_active(int page) { active_ = page; }
    // The page to show from the next refresh on.
    void flip_to(int page) { pending_flip_ = page; }
    // At a refresh: the flip asked for takes effect.
    void flip();

    // Drawing on the active page, at the current position and in the
    // current colours; what leaves the page is cut.
    void move_to(int16_t x, int16_t y)
    {
        cx_ = x;
        cy_ = y;
    }
    void line_to(int16_t x, int16_t y)
    {
        draw::line(drawing(), cx_, cy_, x, y, colour_);
        move_to(x, y);
    }
    void put_pixel(int16_t x, int16_t y, int colour) { draw::plot(drawing(), x, y, uint8_t(colour & 15)); }
    void ellipse(int16_t x, int16_t y, int16_t rx, int16_t ry) { draw::ellipse(drawing(), x, y, rx, ry, colour_); }
    void bar(int16_t left, int16_t top, int16_t right, int16_t bottom)
    {
        draw::fill(drawing(), left, top, right, bottom, fill_colour_);
    }

    // The panel, cleared as it opens.
    void open_panel();
    bool panel_open() const { return panel_open_; }
    // The panel's text as written, beside its pixels.
    void write_panel_text(int column, int row, char c, int colour)
    {
        const std::size_t i = std::size_t(row) * std::size_t(panel_text_.columns) + std::size_t(column);
        panel_chars_[i] = c;
        panel_colours_[i] = uint8_t(colour & 15);
    }
    void clear_panel();
    // Upright: the panel below the page, 40 columns of 16 × 14 cells.
    // Whatever was written is to be written again in the new shape.
    bool upright() const { return upright_; }
    void set_upright(bool upright);
    raster::Page& drawing_panel()
    {
        changed_ = true;
        return panel_;
    }

    // The text screen: clrscr() and puts().
    void clear_text();
    void write_line(std::string_view text);

    // What the screen shows, and whether it changed since it was last taken.
    bool changed() const { return changed_; }
    Picture picture();
    Picture take_picture()
    {
        changed_ = false;
        return picture();
    }
    // The text screen with its cursor hidden: the blink's other half.
    Picture text_without_cursor();

    // The pages as drawn, and the state the services set, read back by the
    // tests of the services (the page drawn on is never handed out).
    const raster::Page& page(int i) const { return pages_[std::size_t(i)]; }
    int active() const { return active_; }
    int visual() const { return visual_; }
    uint8_t colour() const { return colour_; }

private:
    raster::Page& drawing()
    {
        if (active_ == visual_)
            changed_ = true;
        return pages_[std::size_t(active_)];
    }

    // The large buffers are left unset: each is filled before it is first
    // shown, and a run that never uses one (explore mode's panel, the
    // blink's second text screen) never touches its memory.
    std::array<raster::Page, 2> pages_;
    raster::Palette palette_ = raster::default_palette;
    bool graphics_ = false;
    int active_ = 0, visual_ = 0;
    int pending_flip_ = -1;
    uint8_t colour_ = 15, fill_colour_ = 15;
    int16_t cx_ = 0, cy_ = 0;

    raster::Page panel_;
    bool panel_open_ = false;
    bool upright_ = false;
    std::array<char, 80 * 25> panel_chars_{};
    std::array<uint8_t, 80 * 25> panel_colours_{};
    TextCells panel_text_{80, 25, panel_chars_.data(), panel_colours_.data(), 8, 14, raster::width};
    std::vector<uint8_t> beside_;  // the page with the panel beside it, or below it

    TextScreen text_;
    TextScreen::Pixels text_pixels_;  // the text screen as the VGA showed it
    bool text_drawn_ = false;
    TextScreen::Pixels blink_pixels_;
    bool changed_ = true;
};

}  // namespace pc
