// The panel beside the picture: every number of the pipeline, the picked
// point's way through it, and a plan of the scene seen from above.
#include <algorithm>
#include <cmath>
#include <string>

#include "decimal/shortest.h"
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
std::string num(int v) { return v < 0 ? std::to_string(v) : " " + std::to_string(v); }

void text(int column, int row, const std::string& t, int colour) { pc::panel_text(column, row, t, colour); }

// "name value" at a column, the name in grey.
void field(int column, int row, const std::string& name, const std::string& v)
{
    text(column, row, name, label);
    text(column + int(name.size()) + 1, row, v, value);
}

// --- the plan --------------------------------------------------------------

// Its box in the panel's pixels: square as seen, pixels being taller than wide.
constexpr int box_left = 490, box_top = 2, box_right = 637, box_bottom = 109;
constexpr double centre_x = (box_left + box_right) / 2.0, centre_y = (box_top + box_bottom) / 2.0;
constexpr double tall = 35.0 / 48.0;  // a pixel's width over its height, as shown

struct Plan {
    double scale;  // box pixels across for one world unit
    double x(double wx) const { return centre_x + wx * scale; }
    double y(double wy) const { return centre_y - wy * scale * tall; }
};

// The part of a line inside the box (Liang and Barsky's clipping).
void plan_line(double x0, double y0, double x1, double y1, int colour)
{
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

void plan_circle(const Plan& plan, double r, int colour)
{
    const auto rx = int16_t(std::lround(r * plan.scale)), ry = int16_t(std::lround(r * plan.scale * tall));
    if (rx <= box_right - box_left)
        pc::panel_ellipse(int16_t(centre_x), int16_t(centre_y), rx, ry, colour);
}

void draw_plan(const State& s)
{
    const Object& o = object(s.object);
    const double rad = std::atan(1.0) / 45;
    const double th = s.eye.theta * rad, ph = s.eye.phi * rad;
    const double ex = s.eye.rho * std::sin(ph) * std::cos(th), ey = s.eye.rho * std::sin(ph) * std::sin(th);
    const double reach = std::max({double(std::fabs(s.eye.rho)), double(o.extent), 1e-6}) * 1.1;
    const Plan plan{(box_right - box_left) / 2.0 / reach};

    pc::panel_line(box_left, box_top, box_right, box_top, dim);
    pc::panel_line(box_right, box_top, box_right, box_bottom, dim);
    pc::panel_line(box_right, box_bottom, box_left, box_bottom, dim);
    pc::panel_line(box_left, box_bottom, box_left, box_top, dim);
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
    // Where it looks: at the origin, and the edges of what the screen's
    // width takes in at the screen distance d.
    const double wide = 320.0 / d;
    const double zx = -std::sin(ph) * std::cos(th), zy = -std::sin(ph) * std::sin(th);  // the line of sight
    const double xx = -std::sin(th), xy = std::cos(th);                                // the eye's x axis
    const double reach_px = reach;
    for (int side : {-1, 1}) {
        const double vx = zx + side * wide * xx, vy = zy + side * wide * xy;
        const double len = std::hypot(vx, vy);
        if (len > 1e-9)
            plan_line(plan.x(ex), plan.y(ey), plan.x(ex + vx / len * reach_px), plan.y(ey + vy / len * reach_px), 3);
    }
    plan_line(plan.x(ex), plan.y(ey), plan.x(0), plan.y(0), 11);
    if (s.picked >= 0) {
        const Point& p = o.points[std::size_t(s.picked)];
        const auto px = int16_t(std::lround(plan.x(p.x))), py = int16_t(std::lround(plan.y(p.y)));
        pc::panel_bar(int16_t(std::max(px - 1, box_left + 1)), int16_t(std::max(py - 1, box_top + 1)),
                      int16_t(std::min(px + 1, box_right - 1)), int16_t(std::min(py + 1, box_bottom - 1)), 13);
    }
    const auto px = int16_t(std::lround(plan.x(ex))), py = int16_t(std::lround(plan.y(ey)));
    pc::panel_bar(int16_t(px - 2), int16_t(py - 2), int16_t(px + 2), int16_t(py + 2), title);
    text(61, 8, "plan: x right, y up", dim);
}

}  // namespace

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

void draw_panel(const State& s)
{
    const Object& o = object(s.object);
    pc::panel_clear();

    text(0, 0, std::to_string(s.object + 1) + " " + std::string(o.name) + " (" + std::string(o.scene) + ")", title);
    const Frame& f = o.frames[std::size_t(s.frame)];
    std::string step = "frame " + std::to_string(s.frame + 1) + " of " + std::to_string(o.frames.size());
    if (o.frames.size() > 1)
        step += ", i = " + num(f.i).substr(f.i < 0 ? 0 : 1);
    text(0, 1, step, s.on_path ? value : dim);
    if (!s.on_path)
        text(int(step.size()) + 1, 1, "(the eye has left it)", dim);
    else if (s.playing)
        text(int(step.size()) + 1, 1, "playing", fine);
    text(0, 2, std::string(o.path), dim);

    field(0, 4, "rho  ", num(s.eye.rho));
    field(20, 4, "theta", num(s.eye.theta));
    field(40, 4, "phi  ", num(s.eye.phi));
    field(0, 5, "d    ", num(d));
    field(20, 5, "c1   ", num(c1));
    field(40, 5, "c2   ", num(c2));

    text(0, 7, "viewing coefficients: (xe ye ze 1) = (xw yw zw 1) V", dim);
    field(0, 8, "v11", num(v11));
    field(20, 8, "v12", num(v12));
    field(40, 8, "v13", num(v13));
    field(0, 9, "v21", num(v21));
    field(20, 9, "v22", num(v22));
    field(40, 9, "v23", num(v23));
    field(20, 10, "v32", num(v32));
    field(40, 10, "v33", num(v33));
    field(40, 11, "v43", num(v43));

    const std::string kind = o.cloud ? "point" : "vertex";
    if (s.picked < 0) {
        text(0, 13, "no " + kind + " picked: click near one, or Tab", dim);
    } else {
        const Point& p = o.points[std::size_t(s.picked)];
        const Stages t = follow(p);
        text(0, 13, kind + " " + std::to_string(s.picked + 1) + " of " + std::to_string(o.points.size()), title);
        text(12, 14, "x", label);
        text(27, 14, "y", label);
        text(42, 14, "z", label);
        auto row = [&](int r, const char* name, std::initializer_list<std::string> vs) {
            text(0, r, name, label);
            int c = 11;
            for (const auto& v : vs) {
                text(c, r, v, value);
                c += 15;
            }
        };
        row(15, "world", {num(p.x), num(p.y), num(p.z)});
        row(16, "eye", {num(t.xe), num(t.ye), num(t.ze)});
        row(17, "screen", {num(t.X), num(t.Y)});
        row(18, "pixel", {num(int(t.x)), num(int(t.y))});
        int r = 19;
        if (t.behind)
            text(0, r++, "behind the eye: ze < 0, projected mirrored through the centre", alarm);
        if (t.wrapped)
            text(0, r++, "beyond 16 bits: the truncated screen position wraps around", alarm);
        if (t.off)
            text(0, r++, "off the screen: the pixel is clipped, nothing is drawn", alarm);
        if (!t.behind && !t.wrapped && !t.off)
            text(0, r++, "in front of the eye and on the screen", fine);
    }

    std::string back = "behind the eye: " + std::to_string(s.behind_points) + " of " +
                       std::to_string(o.points.size()) + (o.cloud ? " points" : " vertices");
    if (s.behind_points > 0)
        back += s.behind_colour != 15 ? ", drawn light red (B)" : ", drawn as the rest (B)";
    text(0, 22, back, s.behind_points > 0 ? alarm : dim);

    text(0, 23, "1-4 object  arrows turn  PgUp PgDn + - nearer/farther  [ ] d  R start", dim);
    text(0, 24, "Space play  < > step  Tab pick  B behind colour  drag turn  wheel nearer  Esc", dim);

    draw_plan(s);
}

}  // namespace explore
