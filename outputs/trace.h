// A line for every call of the services, for learning the pipeline and for tests.
#pragma once

#include <memory>
#include <string>

#include "screen/sink.h"

// Whether the trace can be written to `path`; the reason in `why` when not.
// Creates nothing.
bool can_create_trace(const std::string& path, std::string& why);

// Null, with the reason in `why`, when the file cannot be created.
std::unique_ptr<Sink> open_trace(const std::string& path, std::string& why);
