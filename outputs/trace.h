// A line for every call of the services, for learning the pipeline and for tests.
#pragma once

#include <memory>
#include <string>

#include "screen/sink.h"

// Looked at before any output is made with can_create_file (outputs/place.h).
// Null, with the reason in `why`, when the file cannot be created.
std::unique_ptr<Sink> open_trace(const std::string& path, std::string& why);
