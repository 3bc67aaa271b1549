// A recording of what the screen showed, as an animated GIF.
#pragma once

#include <memory>
#include <string>

#include "screen/sink.h"

// Null, with the reason in `why`, when the file cannot be created. `speed`
// is the pace of the run (1 the PC's; 0 unpaced, recorded at the PC's pace).
std::unique_ptr<Sink> open_recording(const std::string& path, double speed, std::string& why);
