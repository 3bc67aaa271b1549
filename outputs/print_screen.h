// Print Screen: what the screen shows, as the monitor showed it (4:3, 640 ×
// 480, as the pictures of --frames are), as a PNG file in the current folder.
#pragma once

#include <string>

#include "screen/picture.h"

// Saves the picture as vantrel-NNN.png with the next free number, in
// `folder`; the line that tells the user what became of it.
std::string print_screen(const Picture& picture, const std::string& folder = ".");
