// Drawing in world coordinates: each point goes through viewing() and
// projection() and lands on the graphics device as a pixel.
#pragma once

#include <cstdint>

// Screen position to pixel coordinate: truncated toward zero, low 16 bits kept.
int16_t to_pixel(float p);

void moveto_3d(float xw, float yw, float zw);
void lineto_3d(float xw, float yw, float zw);
void putpixel_3d(float xw, float yw, float zw, int color);
void line_3d(int16_t x1, int16_t y1, int16_t z1, int16_t x2, int16_t y2, int16_t z2);
