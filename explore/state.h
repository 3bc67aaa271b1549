// What explore mode holds between pictures.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "explore/objects.h"

namespace explore {

// What a learner may set, by keys or typed in. Outside these the numbers stop
// meaning anything: the eye at the origin divides by zero, a screen distance
// below a pixel squeezes the scene into the centre, and one far beyond the
// screen's size puts every point at 16-bit wrap-around (past about 3.4e38,
// a float's end, it is infinite and every point lands at 0, 0).
inline constexpr float least_rho = 0.01f, most_rho = 100000;
inline constexpr float least_d = 1, most_d = 10000;
inline constexpr float opened_d = 50;  // the screen distance as opengraph sets it

struct State {
    int object = 0;
    int frame = 0;         // of the scene's eye path: the one last stepped to
    bool on_path = true;   // the eye is that frame's, as the scene set it
    Eye eye{};
    float path_rho = 0;    // rho as the path (or a typed value) set it, before the user's steps
    int nearer = 0;        // steps nearer (PgUp, +, the wheel); rho = path_rho / 1.1^nearer
    float start_d = opened_d;  // the screen distance as opengraph (or a typed value) set it
    int wider = 0;         // steps of d ([ ]); d = start_d · 1.25^wider
    bool playing = false;
    int behind_colour = 12;  // 15: behind the eye looks like the rest, as in the show
    int picked = -1;       // a point of the object, or none
    int behind_points = 0; // in the picture as drawn
    int stage = 0;         // of the picked point's way (Enter): 0 the whole panel, 1 world to eye, 2 eye to
                           // screen, 3 screen to pixel
    bool help = false;     // the keys over the panel, until the next key
    bool prompting = false;  // a line being typed (=)
    std::string typed;
    std::string said;      // why the last key or typed value changed nothing, until the next key
};

// A point's way through the pipeline, each stage as the program stores it.
struct Stages {
    float xe, ye, ze;
    float X, Y;
    int16_t x, y;
    bool behind;   // ze < 0: drawn mirrored through the centre
    bool wrapped;  // truncated, a coordinate leaves the 16 bits: it wraps around
    bool off;      // the pixel is off the screen: clipped
};
Stages follow(const Point& p);

void draw_panel(const State& s);

// The rays from the eye through the screen's corners (top left, top right,
// bottom right, bottom left), in world directions, for the eye and screen set.
std::array<std::array<double, 3>, 4> corner_rays();

// The eye's own view in the panel: where an eye point (ze along, ye up) is drawn.
struct EyeInset {
    int left, top, right, bottom;  // its box, in the panel's pixels
    double origin_x, origin_y;     // the eye
    double scale;                  // box pixels across for one unit of ze
    double x(double ze) const { return origin_x + ze * scale; }
    double y(double ye) const;
};
EyeInset eye_inset(const State& s, bool upright = false);  // upright: under the numbers

// A number in a message, as a person writes it: whole numbers in full
// (100000, not 1e+05), others as the shortest text that reads back as them.
std::string plain(float v);

// rho and d as the steps from where they were set make them.
float rho_of(float path_rho, int nearer);
float d_of(float start_d, int wider);

// The state as one short text, and back: a message that says why when the
// text will not do, and `s` unchanged.
std::string state_text(const State& s);
std::string read_state(std::string_view text, State& s);

// What a line typed at the prompt asks ("rho 2.5", "point 12"): the message
// when it cannot be taken, and `s` unchanged.
std::string take_typed(std::string_view line, State& s);

// A float as a person types it: digits, a point, an exponent; finite.
bool read_float(std::string_view text, float& v);

}  // namespace explore
