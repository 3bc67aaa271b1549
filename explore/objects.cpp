// The four scenes' objects, drawn by the same calls their scenes make, and
// their eye paths, worked out by the same expressions and loop rules. Tests
// hold both to the show's own pictures, frame by frame.
#include "explore/objects.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "pc/graphics.h"
#include "pc/panel.h"
#include "view/draw3d.h"
#include "view/viewing.h"

namespace explore {

namespace {

// The pyramids are drawn by code written as their scenes write it. Run once
// with `collecting` on, the same code lists their points and lines instead.
struct Pen {
    bool collecting = false;
    Object* into = nullptr;
    int behind = 15;
    Point at{};
    int at_index = 0;
};
Pen pen;

bool behind_eye(const Point& p)
{
    float xe, ye, ze;
    viewing(p.x, p.y, p.z, &xe, &ye, &ze);
    return ze < 0;
}

int index_of(const Point& p)
{
    auto& points = pen.into->points;
    for (std::size_t i = 0; i < points.size(); ++i)
        if (points[i].x == p.x && points[i].y == p.y && points[i].z == p.z)
            return int(i);
    points.push_back(p);
    return int(points.size() - 1);
}

// The colour of a line from a to b: another one when an end is behind the eye.
void colour_for(const Point& a, const Point& b)
{
    if (pen.behind != 15)
        pc::setcolor(behind_eye(a) || behind_eye(b) ? pen.behind : 15);
}

void move(float x, float y, float z)
{
    pen.at = {x, y, z};
    if (pen.collecting) {
        pen.at_index = index_of(pen.at);
        return;
    }
    moveto_3d(x, y, z);
}

void line_to(float x, float y, float z)
{
    const Point to{x, y, z};
    if (pen.collecting) {
        const int i = index_of(to);
        pen.into->lines.push_back({pen.at_index, i});
        pen.at_index = i;
    } else {
        colour_for(pen.at, to);
        lineto_3d(x, y, z);
    }
    pen.at = to;
}

void line(int16_t x1, int16_t y1, int16_t z1, int16_t x2, int16_t y2, int16_t z2)
{
    const Point from{float(x1), float(y1), float(z1)}, to{float(x2), float(y2), float(z2)};
    if (pen.collecting) {
        const int a = index_of(from);
        pen.at_index = index_of(to);
        pen.into->lines.push_back({a, pen.at_index});
    } else {
        colour_for(from, to);
        line_3d(x1, y1, z1, x2, y2, z2);
    }
    pen.at = to;
}

// show_0's frame.
void spiral_pyramid()
{
    move(20, 0, 25);
    line_to(-20, 0, 25);
    line_to(0, 20, 25);
    line_to(20, 0, 25);
    line(0, 0, 0, -20, 0, 25);
    line(0, 0, 0, 0, 20, 25);
    line(0, 0, 0, 20, 0, 25);
}

// show_1's frame.
void circled_pyramid()
{
    const float h = float(std::sqrt(2.0) * 20);
    const auto h_whole = int16_t(h);  // passed as an integer: 28, short of the corner

    move(10, 0, 25);
    line_to(-10, 0, 25);
    line_to(0, h, 25);
    line_to(10, 0, 25);
    line(9, 9, 0, -10, 0, 25);
    line(9, 9, 0, 0, h_whole, 25);
    line(9, 9, 0, 10, 0, 25);
    line(9, 9, 0, 0, 0, 0);
}

void collect(Object& o, void (*frame)())
{
    pen.collecting = true;
    pen.into = &o;
    frame();
    pen.collecting = false;
    pen.into = nullptr;
}

Object build(int n)
{
    Object o;
    switch (n) {
    case 0:
        o = {"pyramid seen from a widening spiral", "show_0", "coeff(i, 2i, 3i)", false, {}, {}, {}, 0};
        for (float i = 1.0f; i < 19.0f; i = float(double(i) + 0.1))
            o.frames.push_back({{i, float(2.0 * i), float(3.0 * i)}, i});
        collect(o, spiral_pyramid);
        break;
    case 1:
        o = {"pyramid circled by the eye", "show_1", "coeff(40 - i/360*12, i, i/360*20 + 10)", false, {}, {}, {}, 0};
        for (float i = 0; i <= 360; i = float(double(i) + 1))
            o.frames.push_back({{float(40 - (double(i) / 360) * 12), i, float((double(i) / 360) * 20 + 10)}, i});
        collect(o, circled_pyramid);
        break;
    case 2: {
        o = {"sphere of points", "show_2", "coeff(50, 30, 50) before every point", true, {}, {}, {}, 0};
        o.frames.push_back({{50, 30, 50}, 0});
        const double pi = std::numbers::pi;
        const float rho = 48;
        float theta, phi;
        for (phi = 0; phi <= pi; phi = float(double(phi) + 0.01))
            for (theta = 0; theta <= 2 * pi; theta = float(double(theta) + 0.01))
                o.points.push_back({float(double(rho) * std::sin(double(theta)) * std::cos(double(phi))),
                                    float(double(rho) * std::sin(double(theta)) * std::sin(double(phi))),
                                    float(double(rho) * std::cos(double(theta)))});
        break;
    }
    default: {
        o = {"turning lattice of points", "show_3", "coeff(3, i, i)", true, {}, {}, {}, 0};
        for (int16_t i = 0; i <= 89; i++)
            o.frames.push_back({{3, float(i), float(i)}, float(i)});
        float x, y, z;
        for (z = -2; z <= 2.0f; z = float(double(z) + 0.4))
            for (x = -2; x <= 2.0f; x = float(double(x) + 0.4))
                for (y = -2; y <= 2.0f; y = float(double(y) + 0.4))
                    o.points.push_back({x, y, z});
        break;
    }
    }
    for (const Point& p : o.points)
        o.extent = std::max(o.extent, float(std::sqrt(double(p.x) * p.x + double(p.y) * p.y + double(p.z) * p.z)));
    return o;
}

}  // namespace

const Object& object(int n)
{
    // The sphere's 198,135 points are worked out once: they stay where they
    // are whatever the eye does.
    static Object objects[4];
    static bool built[4] = {};
    n = std::clamp(n, 0, 3);
    if (!built[n]) {
        objects[n] = build(n);
        built[n] = true;
    }
    return objects[n];
}

int draw(int n, int behind)
{
    const Object& o = object(n);
    pc::setcolor(15);
    int behind_points = 0;
    if (!o.cloud) {
        pen.behind = behind;
        n == 0 ? spiral_pyramid() : circled_pyramid();
        for (const Point& p : o.points)
            behind_points += behind_eye(p);
        return behind_points;
    }
    // An eye outside the sphere that holds the object, by more than rounding
    // could ever make up (ze is the point's distance along a unit vector,
    // plus rho), has every point in front of it: no need to look at each.
    const bool may_be_behind = !(double(v43) > double(o.extent) * 1.001 + 1e-3);
    for (const Point& p : o.points) {
        putpixel_3d(p.x, p.y, p.z, 15);
        if (may_be_behind && behind_eye(p)) {
            ++behind_points;
            // Where the program just put it, in the other colour.
            if (behind != 15) {
                float xe, ye, ze, X, Y;
                viewing(p.x, p.y, p.z, &xe, &ye, &ze);
                projection(xe, ye, ze, &X, &Y);
                pc::mark_pixel(to_pixel(X), to_pixel(Y), behind);
            }
        }
    }
    return behind_points;
}

}  // namespace explore
