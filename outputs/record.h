// A recording of what the screen showed, as an animated GIF.
#pragma once

#include <memory>
#include <string>

#include "screen/resample.h"
#include "screen/sink.h"

// Whether a recording can be written to `path`; the reason in `why` when
// not. Creates nothing.
bool can_record_to(const std::string& path, std::string& why);

// Null, with the reason in `why`, when the file cannot be created. The film
// plays `refreshes_per_second` of the run's refreshes each second; at the
// monitor's aspect it is 640 × 480, as the screen showed it.
std::unique_ptr<Sink> open_recording(const std::string& path, double refreshes_per_second, aspect::Aspect aspect,
                                     std::string& why);
