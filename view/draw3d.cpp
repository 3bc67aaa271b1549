#include "view/draw3d.h"

#include <cmath>

#include "pc/graphics.h"
#include "view/viewing.h"

int16_t to_pixel(float p)
{
    // The conversion the PC's coprocessor made: truncate to a 64-bit integer,
    // keep the low word. A value it could not convert (NaN, infinity, or
    // beyond the 64-bit range) came out as the "integer indefinite"
    // 0x8000000000000000, whose low word is 0; we give the same.
    // The conversion to an integer truncates toward zero; a value converts
    // when its truncation lies in the 64-bit range.
    constexpr double limit = 9223372036854775808.0;  // 2^63
    const double t = double(p);
    if (!(t >= -limit && t < limit))
        return 0;
    auto wide = static_cast<int64_t>(t);
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(wide) & 0xFFFFu));
}

namespace {

struct Pixel {
    int16_t x, y;
};

// For a learner's trace: the point once more through the pipeline, each
// stage reported as it was stored. Kept out of the way of the drawing, which
// without the trace does what it always did.
[[gnu::cold, gnu::noinline]] void trace(const char* operation, float xw, float yw, float zw)
{
    float xe, ye, ze, XX, YY;
    viewing(xw, yw, zw, &xe, &ye, &ze);
    projection(xe, ye, ze, &XX, &YY);
    pc::trace_point({operation, {v11, v12, v13, v21, v22, v23, v32, v33, v43, d, c1, c2}, {xw, yw, zw},
                     {xe, ye, ze}, {XX, YY}, {to_pixel(XX), to_pixel(YY)}});
}

Pixel project(const char* operation, float xw, float yw, float zw)
{
    if (pc::points_traced) [[unlikely]]  // a trace of every point is kept
        trace(operation, xw, yw, zw);
    float xe, ye, ze, XX, YY;
    viewing(xw, yw, zw, &xe, &ye, &ze);
    projection(xe, ye, ze, &XX, &YY);
    return {to_pixel(XX), to_pixel(YY)};
}

}  // namespace

void moveto_3d(float xw, float yw, float zw)
{
    Pixel p = project("moveto", xw, yw, zw);
    pc::moveto(p.x, p.y);
}

void lineto_3d(float xw, float yw, float zw)
{
    Pixel p = project("lineto", xw, yw, zw);
    pc::lineto(p.x, p.y);
}

void putpixel_3d(float xw, float yw, float zw, int color)
{
    Pixel p = project("putpixel", xw, yw, zw);
    pc::putpixel(p.x, p.y, color);
}

void line_3d(int16_t x1, int16_t y1, int16_t z1, int16_t x2, int16_t y2, int16_t z2)
{
    moveto_3d(x1, y1, z1);
    lineto_3d(x2, y2, z2);
}
