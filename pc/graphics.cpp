#include "pc/graphics.h"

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

void closegraph() { graphics_call("closegraph").close_graphics(); }

void setcolor(int color) { graphics_call("setcolor", color).video().set_colour(color); }

void setfillstyle(int pattern, int color) { graphics_call("setfillstyle", pattern, color).video().set_fill(pattern, color); }

void setactivepage(int page)
{
    Machine& m = graphics_call("setactivepage", page);
    if (page == 0 || page == 1)
        m.video().set_active(page);
}

void setvisualpage(int page)
{
    Machine& m = graphics_call("setvisualpage", page);
    if (page != 0 && page != 1)
        return;
    // The flip waits for the next refresh.
    m.video().flip_to(page);
    m.monitor().refresh();
}

void moveto(int16_t x, int16_t y) { graphics_call("moveto", x, y).video().move_to(x, y); }

void lineto(int16_t x, int16_t y) { graphics_call("lineto", x, y).video().line_to(x, y); }

void putpixel(int16_t x, int16_t y, int color) { graphics_call("putpixel", x, y, color).video().put_pixel(x, y, color); }

void circle(int16_t x, int16_t y, int16_t radius)
{
    graphics_call("circle", x, y, radius).video().ellipse(x, y, radius, vertical_radius(radius));
}

void bar(int16_t left, int16_t top, int16_t right, int16_t bottom)
{
    graphics_call("bar", left, top, right, bottom).video().bar(left, top, right, bottom);
}

void trace_point(const TracedPoint& point) { machine().monitor().trace_point(point); }

}  // namespace pc
