// What the window needs to know of an X display that SDL does not say:
// whether a window manager runs there, and how large a frame it puts around
// a window before the window is shown.
#pragma once

#include <SDL.h>

namespace window_x11 {

struct Frame {
    int left = 0, right = 0, top = 0, bottom = 0;
};

// False when the window is on an X display that no window manager runs on;
// true for every other display (Wayland's compositor is its own).
bool managed(SDL_Window* window);

// The frame the window manager will put around `window`, which is not yet
// shown; nothing when it does not say.
bool frame_before_shown(SDL_Window* window, Frame& frame);

}  // namespace window_x11
