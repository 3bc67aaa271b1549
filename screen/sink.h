// Something that keeps what the screen showed: picture files, a recording,
// the trace of every call of the services.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "screen/picture.h"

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
    // The run ended at refresh `refresh`: write out what is held.
    virtual void finish(int64_t /*refresh*/) {}
    // Called before finish() when the run was cut short by something other
    // than the user (its display went away): what is kept ends here, and
    // failure() is to say so, with `why`.
    virtual void cut_short(std::string_view /*why*/) {}
    // Empty while all is well; else what went wrong, in words for the user.
    virtual std::string failure() const { return {}; }
};
