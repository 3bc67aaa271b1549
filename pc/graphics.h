// The graphics services of the PC the program was written for: a 640 × 350
// display of sixteen colours with two pages, under their historic names.
#pragma once

#include <cstdint>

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

}  // namespace pc
