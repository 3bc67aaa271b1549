// The terminal's ways of drawing real pixels (sixel, the kitty graphics
// protocol), and what the terminal says it can do: the parts that need no
// terminal. (No curses header here, as in terminal.h.)
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "screen/image.h"
#include "screen/picture.h"
#include "screen/target.h"

namespace terminal {

// What the terminal answered when asked at start.
struct Answers {
    bool device_attributes = false;  // it answered the last query: every answer it gives is in
    bool sixel = false;              // a 4 among its device attributes
    bool kitty = false;              // the kitty protocol's query came back OK
    int cell_width = 0, cell_height = 0;  // pixels of a character cell, 0 when not said
    int area_width = 0, area_height = 0;  // pixels of the text area, 0 when not said
    // A private mode's state as DECRQM reports it: 0 not known, 1 set,
    // 2 reset, 3 always set, 4 always reset.
    int sixel_display_mode = 0;  // DECSDM, mode 80: set, sixel images do not scroll and sit at the top left
    int sixel_cursor_right = 0;  // mode 8452: after an image the cursor stays on its last line
    int synchronized_update = 0;  // mode 2026: the screen is drawn only once a whole update is in
    // The largest sixel image the terminal takes (XTSMGRAPHICS), 0 when not said.
    int sixel_width = 0, sixel_height = 0;
    // Its name and version as it says them (XTVERSION), made fit to show:
    // at most `longest_name` bytes of it, every byte outside printable ASCII
    // and every backslash written as \xNN; empty when not said.
    std::string name;
};
inline constexpr std::size_t longest_name = 64;


// The questions, in one write; the device attributes come last, so that their
// answer means every other answer has arrived.
std::string_view queries();
// The answers found in `replies`, the bytes the terminal sent back so far.
Answers read_answers(std::string_view replies);

enum class Drawing { braille, ascii, sixel, kitty };
// How to draw: the user's choice, else the best the terminal has.
Drawing choose_drawing(TerminalGraphics asked, const Answers& answers, bool utf8);
// The one line that says how the terminal draws and why: `asked` whether the
// terminal was asked at all.
std::string choice_line(TerminalGraphics chosen_by_user, Drawing drawing, const Answers& answers, bool asked);

// The picture's place in pixels on a terminal of `columns` × `lines` cells of
// `cell_width` × `cell_height` pixels, in the lines from `first_line` on:
// 4:3 (or the picture's `aspect_width` : `aspect_height`: explore mode's 8:3,
// its 640 × 480 as wide again), a whole multiple of 640 × 480 where one fits, else as large as fits;
// centred, its top left corner on a cell's. Four times 640 × 480 at most,
// what a 4K screen (3,840 × 2,160) shows: a larger picture costs more to
// send than it shows; and at most `largest_width` × `largest_height` where
// the terminal takes no larger image.
struct PixelFit {
    int column = 0, line = 0;    // the cell of its top left corner
    int width = 0, height = 0;   // pixels on the screen
    int base_width = 0, base_height = 0;  // the picture before the multiple
    int factor = 1;              // width = factor × base_width
    bool too_small = false;
    bool operator==(const PixelFit&) const = default;
};
PixelFit fit_pixels(int columns, int lines, int cell_width, int cell_height, int usable_lines,
                    int largest_width = 2560, int largest_height = 1920, int aspect_width = 4,
                    int aspect_height = 3);

// `picture` at `width` × `height` with sharp pixels: each pixel of the result
// takes the source pixel under its centre. Its colours are numbered from 0
// in the order they first appear, the fewer, the less to encode; two at
// least (black after the one), as the encoders take them.
void scale(const Picture& picture, int width, int height, Image& out);

// The most pictures of ours a terminal shows at once: explore mode's page
// and the panel's two insets.
inline constexpr int picture_slots = 3;

// A way of drawing pixels: the bytes to send.
class PixelDrawing {
public:
    virtual ~PixelDrawing() = default;
    // Sets the terminal up for pictures (on entering the pictures' screen).
    virtual void begin(std::string& out) = 0;
    // Shows `picture` magnified by `factor` with its top left corner at the
    // cursor, in place of the one shown before in its `slot` (0 …
    // picture_slots - 1); the cursor stays where it is.
    virtual bool draw(const Image& picture, int factor, std::string& out, int slot = 0) = 0;
    // Takes the pictures off the screen (where clearing the screen does not).
    virtual void remove(std::string& /*out*/) {}
    // Puts back what begin() changed.
    virtual void end(std::string& out) = 0;
    // Lines at the bottom that a picture must leave free.
    virtual int lines_kept_free() const { return 0; }
};
std::unique_ptr<PixelDrawing> sixel_drawing(const Answers& answers);
std::unique_ptr<PixelDrawing> kitty_drawing();

// Sixel data (as libsixel writes it) of a picture, turned into that of the
// same picture with each pixel `factor` × `factor` times, appended to `out`:
// the encoding's work is then that of the small picture.
void magnify_sixel(std::string_view sixel, int factor, std::string& out);

// Standard base64, as the kitty protocol carries its data.
void base64(const uint8_t* data, std::size_t size, std::string& out);

}  // namespace terminal
