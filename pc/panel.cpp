/*
 * Carries out the panel's calls on the machine's video. Calls that draw are traced first, when an
 * output wants them, then require graphics to be open, and only then touch pixels. Panel drawing
 * goes through drawing_panel(), which also marks the picture as changed, so no call here has to.
 */
#include "pc/panel.h"

#include <string>

#include "pc/font.h"
#include "pc/machine.h"
#include "pc/draw.h"

namespace pc {

namespace {

// Traces before it requires graphics, so the trace is written before that check is reached.
Machine& panel_call(const char* operation, std::initializer_list<int> args)
{
    Machine& m = machine();
    if (m.tracing())
        m.trace(operation, args);
    m.require_graphics();
    return m;
}

}  // namespace

void open_panel()
{
    panel_call("open_panel", {}).video().open_panel();
}

void panel_clear() { panel_call("panel_clear", {}).video().clear_panel(); }

void panel_text(int column, int row, std::string_view text, int color)
{
    Machine& m = machine();
    // The trace holds the panel's text as it was written: a test, or a
    // learner, reads the numbers there.
    if (m.tracing())
        m.trace("panel_text", std::to_string(column) + " " + std::to_string(row) + " " + std::to_string(color) +
                                  " " + std::string(text));
    m.require_graphics();
    // A row outside 0 to 24 draws nothing, though the call is already in the trace.
    if (row < 0 || row >= panel_rows)
        return;
    Video& video = m.video();
    raster::Page& panel = video.drawing_panel();
    const int wide = video.upright() ? 2 : 1;  // the pixels a glyph's pixel takes across
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int col = column + int(i);
        // Cut one character at a time: text starting at column -2 shows from its third character
        // on. The test also keeps write_panel_text() within its row of cells, 40 when upright and
        // 80 otherwise.
        if (col < 0 || col >= panel_columns / wide)
            continue;
        const auto c = static_cast<unsigned char>(text[i]);
        // The font's table starts at the space, so 'A' (65) is entry 33. A space or a code outside
        // the table has no glyph and blanks its cell.
        const font::Glyph* g = c > ' ' && c <= '~' ? &font::ascii[c - ' '] : nullptr;
        video.write_panel_text(col, row, g ? char(c) : ' ', color);
        for (int y = 0; y < font::cell_height; ++y) {
            uint8_t* out = panel.data() + std::size_t(row * font::cell_height + y) * raster::width +
                           std::size_t(col * font::cell_width * wide);
            // With wide at 2, x / wide takes each bit twice: x of 6 and 7 both test 0x10.
            // Background pixels are written too, so new text covers the old.
            for (int x = 0; x < font::cell_width * wide; ++x)
                out[x] = g && ((*g)[std::size_t(y)] & (0x80 >> x / wide)) ? uint8_t(color & 15) : 0;
        }
    }
}

bool panel_upright() { return machine().video().upright(); }

bool panel_turned() { return machine().keyboard().take_turned(); }

void panel_line(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int color)
{
    Machine& m = panel_call("panel_line", {x0, y0, x1, y1, color});
    // Only the low four bits of the colour are drawn: 17 draws as 1, while the trace keeps 17.
    draw::line(m.video().drawing_panel(), x0, y0, x1, y1, uint8_t(color & 15));
}

void panel_ellipse(int16_t x, int16_t y, int16_t rx, int16_t ry, int color)
{
    Machine& m = panel_call("panel_ellipse", {x, y, rx, ry, color});
    draw::ellipse(m.video().drawing_panel(), x, y, rx, ry, uint8_t(color & 15));
}

void panel_bar(int16_t left, int16_t top, int16_t right, int16_t bottom, int color)
{
    Machine& m = panel_call("panel_bar", {left, top, right, bottom, color});
    draw::fill(m.video().drawing_panel(), left, top, right, bottom, uint8_t(color & 15));
}

void mark_pixel(int16_t x, int16_t y, int color)
{
    // Drawn on the active page, not on the panel.
    panel_call("mark_pixel", {x, y, color}).video().put_pixel(x, y, color);
}

void describe(std::string_view words) { machine().monitor().describe(words); }

}  // namespace pc
