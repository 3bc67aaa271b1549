// Something that keeps what the screen showed: picture files, a recording,
// the trace of every call of the services.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "screen/picture.h"

// A point on its way through the viewing pipeline, each stage as the program
// stored it, with the eye and the screen it was projected with.
struct TracedPoint {
    std::string_view operation;  // moveto, lineto, putpixel
    // v11 v12 v13 v21 v22 v23 v32 v33 v43, then d c1 c2
    std::array<float, 12> eye;
    std::array<float, 3> world, viewed;  // (xw, yw, zw), (xe, ye, ze)
    std::array<float, 2> screen;         // (X, Y)
    std::array<int16_t, 2> pixel;
};

class Sink {
public:
    virtual ~Sink() = default;
    // The screen shows `picture` from refresh `refresh` on.
    virtual void frame(const Picture& /*picture*/, int64_t /*refresh*/) {}
    // Whether it wants every call of the services (below); the machine asks once.
    virtual bool wants_calls() const { return false; }
    // A call of the services with its integer arguments, or with its text.
    virtual void call(std::string_view /*name*/, std::span<const int> /*args*/) {}
    virtual void call(std::string_view /*name*/, std::string_view /*text*/) {}
    // Whether it wants every point the program projects (below); asked once.
    virtual bool wants_points() const { return false; }
    virtual void point(const TracedPoint& /*point*/) {}
    // The run ended at refresh `refresh`: write out what is held.
    virtual void finish(int64_t /*refresh*/) {}
    // Empty while all is well; else what went wrong, in words for the user.
    virtual std::string failure() const { return {}; }
};
