// Something that keeps what the screen showed: picture files, a recording.
#pragma once

#include <cstdint>
#include <string>

#include "screen/target.h"

class Sink {
public:
    virtual ~Sink() = default;
    // The screen shows `picture` from refresh `refresh` on.
    virtual void frame(const Picture& picture, int64_t refresh) = 0;
    // The run ended at refresh `refresh`.
    virtual void finish(int64_t /*refresh*/) {}
    // Empty while all is well; else what went wrong, in words for the user.
    virtual std::string failure() const { return {}; }
};
