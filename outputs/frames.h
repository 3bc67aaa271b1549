// Every picture the screen showed, as numbered PNG files in a folder.
#pragma once

#include <memory>
#include <string>

#include "screen/aspect.h"
#include "screen/sink.h"

// Null, with the reason in `why`, when the folder cannot be made or written,
// or holds the pictures of an earlier run. Only the folder itself is made.
// At the monitor's aspect each picture is 640 × 480, as the screen showed it.
std::unique_ptr<Sink> open_frames(const std::string& dir, aspect::Aspect aspect, std::string& why);
