#include "pc/graphics.h"

#include "pc/raster.h"
#include "pc/machine.h"

namespace pc {

namespace {

// The 640 × 350 mode fills a 4:3 screen, so its pixels are taller than wide
// by 1920:1400; a circle is drawn that much flatter on the page to look round.
int16_t vertical_radius(int16_t r) { return int16_t((int(r) * 35 + 24) / 48); }

// The machine for a graphics operation: traced, and refused unless graphics
// are open. Every operation but initgraph goes through here; it is on the
// path of every pixel, so the trace's arguments are built only when traced.
template <typename... Args>
inline Machine& graphics_call(const char* operation, Args... args)
{
    Machine& m = machine();
    if (m.tracing()) [[unlikely]]
        m.trace(operation, {int(args)...});
    m.require_graphics();
    return m;
}

}  // namespace

void initgraph(int* graphdriver, int* graphmode, const char* /*pathtodriver*/)
{
    Machine& m = machine();
    if (m.tracing())
        m.trace("initgraph", {*graphdriver, *graphmode});
    // Only the one mode the program asks for exists: VGA, 640 × 350, two pages.
    if (*graphdriver != 9 || *graphmode != 1 || !m.open_graphics())
        m.close_graphics();
}

void closegraph()
{
    Machine& m = graphics_call("closegraph");
    m.close_graphics();
}

void setcolor(int color) { graphics_call("setcolor", color).colour = uint8_t(color & 15); }

void setfillstyle(int pattern, int color)
{
    Machine& m = graphics_call("setfillstyle", pattern, color);
    // The empty pattern fills with the background; every other one is drawn solid.
    m.fill_colour = pattern == 0 ? 0 : uint8_t(color & 15);
}

void setactivepage(int page)
{
    Machine& m = graphics_call("setactivepage", page);
    if (page == 0 || page == 1)
        m.active = page;
}

void setvisualpage(int page)
{
    Machine& m = graphics_call("setvisualpage", page);
    if (page == 0 || page == 1)
        m.request_flip(page);
}

void moveto(int16_t x, int16_t y)
{
    Machine& m = graphics_call("moveto", x, y);
    m.cx = x;
    m.cy = y;
}

void lineto(int16_t x, int16_t y)
{
    Machine& m = graphics_call("lineto", x, y);
    raster::line(m.drawing_line(m.cx, m.cy, x, y), m.cx, m.cy, x, y, m.colour);
    m.cx = x;
    m.cy = y;
}

void putpixel(int16_t x, int16_t y, int color)
{
    Machine& m = graphics_call("putpixel", x, y, color);
    raster::plot(m.drawing_pixel(x, y), x, y, uint8_t(color & 15));
}

void circle(int16_t x, int16_t y, int16_t radius)
{
    Machine& m = graphics_call("circle", x, y, radius);
    const int16_t ry = vertical_radius(radius);
    raster::ellipse(m.drawing_rect(x - radius, y - ry, x + radius, y + ry), x, y, radius, ry, m.colour);
}

void bar(int16_t left, int16_t top, int16_t right, int16_t bottom)
{
    Machine& m = graphics_call("bar", left, top, right, bottom);
    raster::fill(m.drawing_fill(left, top, right, bottom, m.fill_colour), left, top, right, bottom, m.fill_colour);
}

}  // namespace pc
