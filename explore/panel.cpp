// The panel beside the picture: every number of the pipeline, the picked
// point's way through it, and a plan of the scene seen from above.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "decimal/shortest.h"
#include "explore/keys.h"
#include "explore/state.h"
#include "pc/panel.h"
#include "view/draw3d.h"
#include "view/viewing.h"

namespace explore {

namespace {

constexpr int title = 14, label = 7, value = 15, dim = 8, alarm = 12, fine = 10;

// A float as the program stores it: the shortest decimal that reads back as
// it, with room for a sign so that the columns line up.
std::string num(float v)
{
    char s[1 + decimal::most_chars];
    s[0] = ' ';
    char* end = decimal::shortest(s + 1, v);
    return s[1] == '-' ? std::string(s + 1, end) : std::string(s, end);
}

void text(int column, int row, const std::string& t, int colour) { pc::panel_text(column, row, t, colour); }
[[gnu::noinline]] void text(int column, int row, const char* t, int colour) { pc::panel_text(column, row, t, colour); }

// Text from (column, row) on, folded at its spaces into the panel's columns,
// line after line, each after the first from column `indent`; upright down
// to the plan unless `to_the_end`, and what finds no room is left out. The
// row after it.
constexpr int upright_text_rows = 16;
[[gnu::noinline]] int words(int column, int row, std::string_view t, int colour, int indent = 0,
                            bool to_the_end = false)
{
    const bool upright = pc::panel_upright();
    const int columns = upright ? pc::upright_columns : pc::panel_columns;
    while (!t.empty() && row < (upright && !to_the_end ? upright_text_rows : pc::panel_rows)) {
        const std::size_t room = std::size_t(std::max(0, columns - column));
        std::size_t cut = t.size();
        if (cut > room) {
            cut = t.rfind(' ', room);
            if (cut == std::string_view::npos || cut == 0)
                cut = column > indent ? 0 : room;  // on the next line, whole
        }
        if (cut > 0)
            pc::panel_text(column, row, t.substr(0, cut), colour);
        ++row;
        column = indent;
        t = t.substr(std::min(t.size(), cut + (cut < t.size() && t[cut] == ' ')));
    }
    return row;
}

// "what N of M".
std::string count_of(const char* what, std::size_t n, std::size_t of)
{
    std::string t = what;
    t += std::to_string(n);
    t += " of ";
    t += std::to_string(of);
    return t;
}

// "name value" at a column, the name in grey.
void field(int column, int row, const char* name, const std::string& v)
{
    text(column, row, name, label);
    text(column + int(std::strlen(name)) + 1, row, v, value);
}

// --- the plan --------------------------------------------------------------

// Its box in the panel's pixels: square as seen, pixels being taller than
// wide. Beside the numbers; upright, under them, beside the eye's own view.
struct Box {
    int left, top, right, bottom;
};
constexpr Box plan_boxes[2] = {{490, 2, 637, 109}, {86, 226, 233, 333}};
const Box& plan_box() { return plan_boxes[pc::panel_upright()]; }
constexpr double tall = 35.0 / 48.0;  // a pixel's width over its height, as shown

struct Plan {
    double scale;  // box pixels across for one world unit
    double centre_x, centre_y;
    double x(double wx) const { return centre_x + wx * scale; }
    double y(double wy) const { return centre_y - wy * scale * tall; }
};

// The words end left of the insets beside the page, whose boxes begin in
// column 61 (of 8 pixels): a line that ran on would be lost under their lines.
constexpr std::size_t words_width = std::size_t(plan_boxes[0].left / 8);

// The part of a line inside a box (Liang and Barsky's clipping).
void clipped_line(const Box& box, double x0, double y0, double x1, double y1, int colour)
{
    const int box_left = box.left, box_top = box.top, box_right = box.right, box_bottom = box.bottom;
    double t0 = 0, t1 = 1;
    const double dx = x1 - x0, dy = y1 - y0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - box_left, box_right - x0, y0 - box_top, box_bottom - y0};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
    }
    if (t0 > t1 || !std::isfinite(t0) || !std::isfinite(t1))
        return;
    pc::panel_line(int16_t(std::lround(x0 + t0 * dx)), int16_t(std::lround(y0 + t0 * dy)),
                   int16_t(std::lround(x0 + t1 * dx)), int16_t(std::lround(y0 + t1 * dy)), colour);
}

void plan_line(double x0, double y0, double x1, double y1, int colour)
{
    clipped_line(plan_box(), x0, y0, x1, y1, colour);
}

void frame_box(const Box& b)
{
    pc::panel_line(int16_t(b.left), int16_t(b.top), int16_t(b.right), int16_t(b.top), dim);
    pc::panel_line(int16_t(b.right), int16_t(b.top), int16_t(b.right), int16_t(b.bottom), dim);
    pc::panel_line(int16_t(b.right), int16_t(b.bottom), int16_t(b.left), int16_t(b.bottom), dim);
    pc::panel_line(int16_t(b.left), int16_t(b.bottom), int16_t(b.left), int16_t(b.top), dim);
}

// A small square at (x, y), kept inside the box.
void box_mark(const Box& b, double x, double y, int half, int colour)
{
    if (!(x >= b.left && x <= b.right && y >= b.top && y <= b.bottom))
        return;
    const auto px = int(std::lround(x)), py = int(std::lround(y));
    pc::panel_bar(int16_t(std::max(px - half, b.left + 1)), int16_t(std::max(py - half, b.top + 1)),
                  int16_t(std::min(px + half, b.right - 1)), int16_t(std::min(py + half, b.bottom - 1)), colour);
}

void plan_circle(const Plan& plan, double r, int colour)
{
    const auto rx = int16_t(std::lround(r * plan.scale)), ry = int16_t(std::lround(r * plan.scale * tall));
    if (rx <= plan_box().right - plan_box().left)
        pc::panel_ellipse(int16_t(std::lround(plan.centre_x)), int16_t(std::lround(plan.centre_y)), rx, ry, colour);
}

void draw_plan(const State& s)
{
    const Object& o = object(s.object);
    const double rad = std::atan(1.0) / 45;
    const double th = s.eye.theta * rad, ph = s.eye.phi * rad;
    const double ex = s.eye.rho * std::sin(ph) * std::cos(th), ey = s.eye.rho * std::sin(ph) * std::sin(th);
    const double reach = std::max({double(std::fabs(s.eye.rho)), double(o.extent), 1e-6}) * 1.1;
    const Box& box = plan_box();
    const Plan plan{(box.right - box.left) / 2.0 / reach, (box.left + box.right) / 2.0, (box.top + box.bottom) / 2.0};

    frame_box(box);
    // The sphere the eye moves on.
    plan_circle(plan, std::fabs(s.eye.rho), dim);
    // The object from above.
    if (!o.cloud) {
        for (const auto& l : o.lines) {
            const Point &a = o.points[std::size_t(l[0])], &b = o.points[std::size_t(l[1])];
            plan_line(plan.x(a.x), plan.y(a.y), plan.x(b.x), plan.y(b.y), label);
        }
    } else if (s.object == 2) {
        plan_circle(plan, o.extent, label);
    } else {
        float lo = 0, hi = 0;
        for (const Point& p : o.points) {
            lo = std::min({lo, p.x, p.y});
            hi = std::max({hi, p.x, p.y});
        }
        plan_line(plan.x(lo), plan.y(lo), plan.x(hi), plan.y(lo), label);
        plan_line(plan.x(hi), plan.y(lo), plan.x(hi), plan.y(hi), label);
        plan_line(plan.x(hi), plan.y(hi), plan.x(lo), plan.y(hi), label);
        plan_line(plan.x(lo), plan.y(hi), plan.x(lo), plan.y(lo), label);
    }
    // What the screen takes in: the rays from the eye through its four corners.
    for (const auto& w : corner_rays()) {
        const double len = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
        if (len > 1e-9 && std::isfinite(len)) {
            const double far = 4 * reach / len;
            plan_line(plan.x(ex), plan.y(ey), plan.x(ex + w[0] * far), plan.y(ey + w[1] * far), 3);
        }
    }
    plan_line(plan.x(ex), plan.y(ey), plan.x(0), plan.y(0), 11);
    if (s.picked >= 0) {
        const Point& p = o.points[std::size_t(s.picked)];
        // Stepping from the world to the eye: the point as the eye measures it.
        if (s.stage == 1)
            plan_line(plan.x(ex), plan.y(ey), plan.x(p.x), plan.y(p.y), 13);
        box_mark(box, plan.x(p.x), plan.y(p.y), s.stage == 1 ? 2 : 1, 13);
    }
    box_mark(box, plan.x(ex), plan.y(ey), 2, title);
    const bool up = pc::panel_upright();
    text(up ? 1 : 61, up ? 24 : 8, "plan: x right, y up", s.stage == 1 ? title : dim);
}

// --- the eye's own view ----------------------------------------------------

constexpr Box eye_boxes[2] = {{490, 9 * 14 + 4, 637, 20 * 14 - 4}, {322, 226, 637, 333}};

void draw_eye_view(const State& s)
{
    const Object& o = object(s.object);
    const bool upright = pc::panel_upright();
    const EyeInset in = eye_inset(s, upright);
    const Box& b = eye_boxes[upright];
    frame_box(b);
    // The line of sight, and what the screen takes in: the rays through its
    // top and bottom edges (the screen's rows, ye = Y - c2 at ze = d).
    clipped_line(b, in.x(0), in.y(0), in.x(1e6), in.y(0), dim);
    const double far = 1e6;
    for (double row : {0.0, 350.0})
        clipped_line(b, in.x(0), in.y(0), in.x(far), in.y((row - c2) / d * far), 3);
    clipped_line(b, in.x(d), in.y(-c2), in.x(d), in.y(350 - c2), 11);

    // Every point as the program holds it, each pixel of the inset once.
    const int w = b.right - b.left - 1, h = b.bottom - b.top - 1;
    std::vector<uint8_t> lit(std::size_t(w) * std::size_t(h), 0);
    auto plot = [&](double x, double y, int colour) {
        const long px = std::lround(x) - (b.left + 1), py = std::lround(y) - (b.top + 1);
        if (!(x > b.left && x < b.right && y > b.top && y < b.bottom) || px < 0 || py < 0 || px >= w || py >= h)
            return;
        uint8_t& at = lit[std::size_t(py) * std::size_t(w) + std::size_t(px)];
        if (at == colour || (at == 15 && colour != 15))
            return;  // a point in front of the eye wins: it is what the picture shows
        at = uint8_t(colour);
        pc::panel_line(int16_t(px + b.left + 1), int16_t(py + b.top + 1), int16_t(px + b.left + 1),
                       int16_t(py + b.top + 1), colour);
    };
    if (!o.cloud)
        for (const auto& l : o.lines) {
            const Stages a = follow(o.points[std::size_t(l[0])]), c = follow(o.points[std::size_t(l[1])]);
            clipped_line(b, in.x(a.ze), in.y(a.ye), in.x(c.ze), in.y(c.ye), label);
        }
    for (const Point& p : o.points) {
        float xe, ye, ze;
        viewing(p.x, p.y, p.z, &xe, &ye, &ze);
        plot(in.x(ze), in.y(ye), ze < 0 ? s.behind_colour : 15);
    }
    if (s.picked >= 0) {
        const Stages t = follow(o.points[std::size_t(s.picked)]);
        // Its ray from the eye through the screen to the point; from a point
        // behind the eye, on through the eye to where the screen meets it,
        // on the other side: mirrored.
        if (t.ze != 0 && std::isfinite(t.ze)) {
            const double on_screen = double(d) * t.ye / t.ze;
            const double to = t.ze > 0 ? std::max(double(t.ze), double(d)) : double(d);
            const double ye_at = t.ze > 0 ? double(t.ye) / t.ze * to : on_screen;
            if (t.ze < 0)
                clipped_line(b, in.x(t.ze), in.y(t.ye), in.x(0), in.y(0), 13);
            clipped_line(b, in.x(0), in.y(0), in.x(to), in.y(ye_at), 13);
            box_mark(b, in.x(d), in.y(on_screen), s.stage >= 2 ? 2 : 1, s.stage >= 2 ? title : 13);
        }
        box_mark(b, in.x(t.ze), in.y(t.ye), s.stage == 1 ? 2 : 1, 13);
    }
    box_mark(b, in.x(0), in.y(0), 2, title);
    text(upright ? 21 : 61, upright ? 24 : 20, "eye: ze right ye up", s.stage == 1 || s.stage == 2 ? title : dim);
}

}  // namespace

std::array<std::array<double, 3>, 4> corner_rays()
{
    // Each the eye's axes in the world (the columns of the viewing
    // coefficients) weighed by where the corner lies at the screen distance.
    const double axes[3][3] = {{v11, v21, 0}, {v12, v22, v32}, {v13, v23, v33}};
    std::array<std::array<double, 3>, 4> rays{};
    const double corners[4][2] = {{0, 0}, {640, 0}, {640, 350}, {0, 350}};
    for (int c = 0; c < 4; ++c) {
        const double e[3] = {(corners[c][0] - c1) / d, (corners[c][1] - c2) / d, 1};
        for (int k = 0; k < 3; ++k)
            for (int a = 0; a < 3; ++a)
                rays[std::size_t(c)][std::size_t(k)] += e[a] * axes[a][k];
    }
    return rays;
}

double EyeInset::y(double ye) const { return origin_y - ye * scale * tall; }

EyeInset eye_inset(const State& s, bool upright)
{
    const Object& o = object(s.object);
    const Box& b = eye_boxes[upright];
    const double rho = std::fabs(double(s.eye.rho)), extent = std::max(double(o.extent), 1e-3);
    // Along: from the eye, or the nearest point behind it, to the farthest
    // point, and on to the screen unless that would squeeze the object.
    const double lo = std::min(0.0, rho - extent);
    double hi = rho + extent;
    if (double(d) > hi && double(d) <= 3 * hi)
        hi = double(d);
    const double across = (b.right - b.left) * 0.9, up = (b.bottom - b.top) * 0.9;
    const double scale = std::min(across / (hi - lo), up / (2 * extent * tall));
    EyeInset in{b.left, b.top, b.right, b.bottom, 0, (b.top + b.bottom) / 2.0, scale};
    in.origin_x = (b.left + b.right) / 2.0 - (lo + hi) / 2 * scale;
    return in;
}

Stages follow(const Point& p)
{
    Stages s{};
    viewing(p.x, p.y, p.z, &s.xe, &s.ye, &s.ze);
    projection(s.xe, s.ye, s.ze, &s.X, &s.Y);
    s.x = to_pixel(s.X);
    s.y = to_pixel(s.Y);
    auto wraps = [](float v) {
        const double t = std::trunc(double(v));
        return !(t >= -32768 && t <= 32767);
    };
    s.behind = s.ze < 0;
    s.wrapped = wraps(s.X) || wraps(s.Y);
    s.off = s.x < 0 || s.x >= 640 || s.y < 0 || s.y >= 350;
    return s;
}

namespace {

// F1 or ?: the keys over the panel.
void draw_help()
{
    pc::panel_clear();
    text(0, 0, "explore mode's keys (any key goes back)", title);
    // Upright the keys fold into 25 columns, and those that find no room are left out.
    int row = 2;
    for (const auto& k : keys_help) {
        pc::panel_text(0, row, k.keys, value);
        row = words(15, row, k.text, label, 15, true);
    }
}

// The picked point, and the stage of its way that Enter has stepped to.
std::string point_heading(const State& s, const Object& o)
{
    constexpr const char* stage_names[] = {"", ": world -> eye (Enter: on)", ": eye -> screen (Enter: on)",
                                           ": screen -> pixel (Enter: all)"};
    return count_of(o.cloud ? "point " : "vertex ", std::size_t(s.picked + 1), o.points.size()) + stage_names[s.stage];
}

std::string heading(const State& s, const Object& o)
{
    std::string h = std::to_string(s.object + 1);
    for (std::string_view part : {std::string_view(" "), o.name, std::string_view(" ("), o.scene, std::string_view(")")})
        h += part;
    return h;
}

// What is unexpected in a point's way, a line each (or that nothing is),
// from row r on; the row after them.
int say_flags(int r, const Stages& t, const Object& o)
{
    if (t.behind)
        r = words(0, r, "behind the eye (ze < 0): its ray crosses the eye, mirrored", alarm);
    if (t.wrapped)
        r = words(0, r, "beyond 16 bits: the truncated screen position wraps around", alarm);
    if (t.off)
        r = words(0, r, o.cloud ? "off the screen: the point is not drawn" : "off the screen: its lines are drawn to the edge",
                  alarm);
    if (!t.behind && !t.wrapped && !t.off)
        r = words(0, r, "in front of the eye and on the screen", fine);
    return r;
}

// A point's way, a stage a line: the world, the eye, the screen, the pixel
// (a whole number, written as a float writes it).
struct Way {
    static constexpr const char* names[4] = {"world", "eye", "screen", "pixel"};
    float at[4][3];
    Way(const Point& p, const Stages& t)
        : at{{p.x, p.y, p.z}, {t.xe, t.ye, t.ze}, {t.X, t.Y, 0}, {float(t.x), float(t.y), 0}}
    {
    }
    static int count(int stage) { return stage < 2 ? 3 : 2; }
};

// The columns of the stages' tables.
constexpr const char* eye_names[3] = {"xe", "ye", "ze"};
constexpr int col0 = 0, col1 = 15, col3 = 45;  // and between them every 15

// The picked point, one stage of its way a press of Enter (0: all of it).
void draw_point(const State& s, const Object& o)
{
    const Point& p = o.points[std::size_t(s.picked)];
    const Stages t = follow(p);
    const Way w(p, t);
    text(0, 13, point_heading(s, o), title);
    if (s.stage == 1) {
        // Each eye coordinate the sum down its column, as viewing() works it
        // out: in double, rounded to a float once.
        for (int c = 0; c < 3; ++c)
            text(col1 + 1 + 15 * c, 14, eye_names[c], label);
        const std::pair<const char*, float> world[3] = {{"xw", p.x}, {"yw", p.y}, {"zw", p.z}};
        const float coefficient[3][3] = {{v11, v12, v13}, {v21, v22, v23}, {0, v32, v33}};
        for (int r = 0; r < 3; ++r) {
            text(col0, 15 + r, world[r].first, label);
            text(col0 + 2, 15 + r, num(world[r].second), value);
            text(col1 - 2, 15 + r, "*", label);
            for (int c = 0; c < 3; ++c)
                if (r < 2 || c > 0)
                    text(col1 + 15 * c, 15 + r, num(coefficient[r][c]), title);
        }
        text(col0, 18, "+", label);
        text(col3, 18, num(v43), title);
        text(col0, 19, "= eye", label);
        for (int c = 0; c < 3; ++c)
            text(col1 + 15 * c, 19, num(w.at[1][c]), value);
        text(0, 20, "a column: the world point times it, summed in double,", dim);
        text(0, 21, "then stored as a float", dim);
        return;
    }
    if (s.stage == 2) {
        text(0, 14, "in double, to float: X = d*xe/ze + c1, Y = d*ye/ze + c2", dim);
        for (int c = 0; c < 3; ++c)
            field(20 * c, 15, eye_names[c], num(w.at[1][c]));
        auto bare = [](float v) { return num(v).substr(v < 0 ? 0 : 1); };
        const float along[2] = {t.xe, t.ye}, centre[2] = {c1, c2}, to[2] = {t.X, t.Y};
        for (int k = 0; k < 2; ++k) {
            text(0, 16 + 2 * k, std::string(k ? "Y = " : "X = ") + bare(d) + " * " + bare(along[k]) + " / " +
                                    bare(t.ze) + " + " + bare(centre[k]), value);
            text(0, 17 + 2 * k, "  =" + num(to[k]), title);
        }
        if (t.behind) {
            text(0, 20, "ze < 0 turns the signs of xe/ze and ye/ze: the point", alarm);
            text(0, 21, "lands mirrored through the centre (c1, c2)", alarm);
        }
        return;
    }
    if (s.stage == 3) {
        text(0, 14, "pixel = X truncated toward zero, its low 16 bits kept", dim);
        int r = 15;
        for (const auto& [name, v, px] : {std::tuple{"x", t.X, t.x}, std::tuple{"y", t.Y, t.y}}) {
            const double whole = std::trunc(double(v));
            std::string line = std::string(name) + " = trunc(" + num(v).substr(v < 0 ? 0 : 1) + ")";
            if (!(std::fabs(whole) < 9223372036854775808.0)) {
                text(0, r++, line + ": no 64-bit integer, taken as 0", alarm);
                continue;
            }
            const auto w = int64_t(whole);
            line += " = " + std::to_string(w);
            if (w < -32768 || w > 32767) {
                text(0, r++, line, value);
                text(0, r++, "  beyond 16 bits: it wraps around to " + std::to_string(px), alarm);
            } else {
                text(0, r++, line, value);
            }
        }
        if (t.off)
            text(0, r++, o.cloud ? "off the screen: the point is not drawn"
                                 : "off the screen: its lines are drawn to the edge",
                 alarm);
        return;
    }
    for (int c = 0; c < 3; ++c)
        text(12 + 15 * c, 14, std::string(1, char('x' + c)), label);
    for (int i = 0; i < 4; ++i) {
        text(0, 15 + i, Way::names[i], label);
        for (int k = 0; k < w.count(i); ++k)
            text(11 + 15 * k, 15 + i, num(w.at[i][k]), value);
    }
    say_flags(19, t, o);
}

// A number of the eye, the screen or the viewing coefficients, with where it
// stands beside the page.
struct Number {
    const char* name;
    float v;
    int colour;  // what a stage uses is lit
    int column, row;
};

void lit(int column, int row, const Number& n)
{
    text(column, row, n.name, label);
    text(column + int(std::strlen(n.name)) + 1, row, num(n.v), n.colour);
}

// The picked point upright: its way a stage a line, in place of the tables
// of each stage, which need a screen as wide as the page's.
int point_upright(int r, const State& s, const Object& o)
{
    const Point& p = o.points[std::size_t(s.picked)];
    const Stages t = follow(p);
    r = words(0, r, point_heading(s, o), title);
    const Way w(p, t);
    for (int i = 0; i < 4; ++i) {
        std::string line = Way::names[i];
        line.resize(6, ' ');
        for (int k = 0; k < w.count(i); ++k) {
            line += num(w.at[i][k]);
            line += ' ';
        }
        r = words(0, r, line, value);
    }
    return say_flags(r, t, o);
}

}  // namespace

// Beside the page each part has its row; upright (40 columns) the parts
// follow one another down to the plan, the coefficients last, as far as
// there is room.
void draw_panel(const State& s)
{
    if (s.help) {
        draw_help();
        return;
    }
    const Object& o = object(s.object);
    const bool up = pc::panel_upright();
    pc::panel_clear();

    int r = words(0, 0, heading(s, o), title);
    const Frame& f = o.frames[std::size_t(s.frame)];
    std::string step = count_of("frame ", std::size_t(s.frame + 1), o.frames.size());
    if (o.frames.size() > 1)
        step += ", i = " + num(f.i).substr(f.i < 0 ? 0 : 1);
    text(0, r, step, s.on_path ? value : dim);
    if (!s.on_path) {
        const std::string_view left = "(the eye has left it: R goes back)";
        r = words(int(step.size()) + 1, r,
                  up || step.size() + 1 + left.size() <= words_width ? left : "(off the path: R)", dim);
    }
    else if (s.playing)
        r = words(int(step.size()) + 1, r, "playing", fine);
    else
        ++r;
    r = words(0, r, o.path, dim);

    // What a stage uses is lit.
    const int eye_colour = s.stage == 1 ? title : value, screen_colour = s.stage == 2 ? title : value;
    const Number numbers[15] = {
        {"rho  ", s.eye.rho, value, 0, 4},    {"theta", s.eye.theta, value, 20, 4}, {"phi  ", s.eye.phi, value, 40, 4},
        {"d    ", d, screen_colour, 0, 5},    {"c1   ", c1, screen_colour, 20, 5},  {"c2   ", c2, screen_colour, 40, 5},
        {"v11", v11, eye_colour, 0, 8},       {"v12", v12, eye_colour, 20, 8},      {"v13", v13, eye_colour, 40, 8},
        {"v21", v21, eye_colour, 0, 9},       {"v22", v22, eye_colour, 20, 9},      {"v23", v23, eye_colour, 40, 9},
        {"v32", v32, eye_colour, 20, 10},     {"v33", v33, eye_colour, 40, 10},     {"v43", v43, eye_colour, 40, 11},
    };
    // Upright two a line, from row r on.
    auto put = [&](int from, int to) {
        for (int i = from; i < to; ++i)
            if (!up)
                lit(numbers[i].column, numbers[i].row, numbers[i]);
            else if (r + (i - from) / 2 < upright_text_rows)
                lit((i - from) % 2 * 20, r + (i - from) / 2, numbers[i]);
        r += (to - from + 1) / 2;
    };
    put(0, 6);
    auto coefficients = [&] {
        r = words(0, up ? r : 7, "viewing coefficients: (xe ye ze 1) = (xw yw zw 1) V", dim);
        put(6, 15);
    };
    if (!up)
        coefficients();

    // Beside the page a long message is cut at the panel's edge, as ever.
    if (s.prompting) {
        const std::string after = s.said.empty() ? "(Enter takes it, Esc cancels)" : s.said;
        const int colour = s.said.empty() ? dim : alarm;
        if (up) {
            r = words(0, r, "= " + s.typed + "_", title);
            r = words(0, r, after, colour);
        } else {
            // Of what was typed, its end where the line has no room for all of it.
            const std::size_t room = words_width - std::min(words_width - 8, 5 + after.size());
            const std::string typed =
                s.typed.size() <= room ? s.typed : "<" + s.typed.substr(s.typed.size() - (room - 1));
            text(0, 12, "= " + typed + "_", title);
            text(int(typed.size()) + 5, 12, after, colour);
        }
    } else if (up) {
        r = words(0, r, s.said, alarm);
    } else if (!s.said.empty()) {
        text(0, 12, s.said, alarm);
    }

    if (s.picked < 0)
        r = words(0, up ? r : 13,
                  o.cloud ? "no point picked: click near one, or Tab" : "no vertex picked: click near one, or Tab", dim);
    else if (up)
        r = point_upright(r, s, o);
    else
        draw_point(s, o);

    std::string back = count_of("behind the eye: ", std::size_t(s.behind_points), o.points.size());
    back += o.cloud ? " points" : " vertices";
    if (s.behind_points > 0)
        back += s.behind_colour != 15 ? ", drawn light red (B)" : ", drawn as the rest (B)";
    r = words(0, up ? r : 22, back, s.behind_points > 0 ? alarm : dim);

    if (up) {
        if (r + 3 <= upright_text_rows)  // its heading and a line of them
            coefficients();
    } else {
        text(0, 23, "1-4 object  arrows turn  PgUp PgDn + - nearer/farther  [ ] d  R start  Tab pick", dim);
        text(0, 24, "Enter step  = type  Space play  < > frame  B behind  P state  F1 ? keys  Esc", dim);
    }

    draw_plan(s);
    draw_eye_view(s);
}

}  // namespace explore
