// The objects of the four scenes, their eye paths, and how each scene draws
// one frame of it, through the program's own 3D drawing functions.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace explore {

// Where the eye is: the arguments of coeff().
struct Eye {
    float rho, theta, phi;
};

// One frame of a scene: the eye it sets, and the scene's frame variable then.
struct Frame {
    Eye eye;
    float i;
};

struct Point {
    float x, y, z;
};

struct Object {
    std::string_view name;   // what it is
    std::string_view scene;  // the scene that shows it
    std::string_view path;   // how that scene moves the eye
    bool cloud;              // points, not lines
    std::vector<Frame> frames;
    // Pyramids: the ends of their lines; clouds: every point, as drawn.
    std::vector<Point> points;
    // Pyramids: the lines, as pairs of indexes into `points`.
    std::vector<std::array<int, 2>> lines;
    float extent;  // the distance from the origin that holds it all
};

// Object n (0 .. 3, the scene show_n's), built the first time it is asked for.
const Object& object(int n);

// Draws object n as its scene draws a frame, with the eye and the screen
// distance as they are set: in colour 15, and where `behind` is not 15, the
// points and the lines with an end behind the eye in that colour. Returns
// how many of its points or line ends lay behind the eye.
int draw(int n, int behind);

}  // namespace explore
