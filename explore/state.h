// What explore mode holds between pictures.
#pragma once

#include <cstdint>

#include "explore/objects.h"

namespace explore {

struct State {
    int object = 0;
    int frame = 0;         // of the scene's eye path: the one last stepped to
    bool on_path = true;   // the eye is that frame's, as the scene set it
    Eye eye{};
    float path_rho = 0;    // rho as the path set it, before the user's steps
    int nearer = 0;        // steps nearer (PgUp, +, the wheel); rho = path_rho / 1.1^nearer
    float start_d = 0;     // the screen distance as opengraph set it
    int wider = 0;         // steps of d ([ ]); d = start_d · 1.25^wider
    bool playing = false;
    int behind_colour = 12;  // 15: behind the eye looks like the rest, as in the show
    int picked = -1;       // a point of the object, or none
    int behind_points = 0; // in the picture as drawn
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

}  // namespace explore
