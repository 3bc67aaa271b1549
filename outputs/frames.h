// Every picture the screen showed, as PNG files in a folder named by the
// refresh each was shown at, and a list of them with how long each stayed.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "screen/resample.h"
#include "screen/sink.h"

// Whether the pictures can be written to `dir`: it is a folder that can be
// written and holds no pictures of an earlier run, or it can be made (only
// its last component is). The reason in `why` when not. Makes nothing.
bool can_write_frames(const std::string& dir, std::string& why);

// Null, with the reason in `why`, when the folder cannot be made or written,
// or holds the pictures of an earlier run. Only the folder itself is made.
// At the monitor's aspect each picture is 640 × 480, as the screen showed it.
// `pace`: refreshes a second, for the times of the list.
std::unique_ptr<Sink> open_frames(const std::string& dir, aspect::Aspect aspect, double pace, std::string& why);

// Whether a file of this name would be one of the pictures or their list.
bool is_frames_name(std::string_view name);
