// The learner's trace: every point the program projects, one line each, with
// the eye and the screen it was projected with whenever they change.
#pragma once

#include <memory>
#include <string>

#include "screen/sink.h"

// Looked at before any output is made with can_create_file (outputs/place.h).
// Null, with the reason in `why`, when the file cannot be created.
std::unique_ptr<Sink> open_point_trace(const std::string& path, std::string& why);
