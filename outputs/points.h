// The learner's trace: every point the program projects, one line each, with
// the eye and the screen it was projected with whenever they change.
#pragma once

#include <memory>
#include <string>

#include "screen/sink.h"

// Whether the points' trace can be written to `path`; the reason in `why`
// when not. Creates nothing.
bool can_create_point_trace(const std::string& path, std::string& why);

// Null, with the reason in `why`, when the file cannot be created.
std::unique_ptr<Sink> open_point_trace(const std::string& path, std::string& why);
