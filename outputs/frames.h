// Every picture the screen showed, as numbered PNG files in a folder.
#pragma once

#include <memory>
#include <string>

#include "screen/sink.h"

// Null, with the reason in `why`, when the folder cannot be made or written,
// or holds the pictures of an earlier run. Only the folder itself is made.
std::unique_ptr<Sink> open_frames(const std::string& dir, std::string& why);
