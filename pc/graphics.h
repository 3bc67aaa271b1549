// The graphics services of the PC the program was written for: a 640 × 350
// display of sixteen colours with two pages, under their historic names.
#pragma once

#include <cstdint>

#include "screen/sink.h"

namespace pc {

void initgraph(int* graphdriver, int* graphmode, const char* pathtodriver);
void closegraph();

void setcolor(int color);
void setfillstyle(int pattern, int color);
void setactivepage(int page);
void setvisualpage(int page);

void moveto(int16_t x, int16_t y);
void lineto(int16_t x, int16_t y);
void putpixel(int16_t x, int16_t y, int color);
void circle(int16_t x, int16_t y, int16_t radius);
void bar(int16_t left, int16_t top, int16_t right, int16_t bottom);

// The learner's trace: every point the program projects, with each stage of
// its way, for an output that keeps them. On while one does; the drawing
// functions look at it once a point, so that a run without that output
// does no more than before.
inline bool points_traced = false;
void trace_point(const TracedPoint& point);

}  // namespace pc
