// Tests of real windows run on an X server of their own (xvfb-run), never
// on the desktop they were started from.
#pragma once

// Their X servers never reset and never repeat a key. By default a server
// resets when its last client leaves, and a client that is connecting at
// that moment (a test's next xdotool, a window manager starting while the
// test polls for it) is cut off and fails to open the display; and it
// repeats a key held 660 ms, as xdotool's press and release can be apart on
// a loaded machine: one key typed would be two. Both now and then, on two
// loaded cores.
//
// The `main` of such a test program: runs itself again under xvfb-run with
// one screen of `screen` ("1280x1024x24"), then its tests. Listing the tests
// needs no server. Without xvfb-run the tests run as they are, and those
// that need the server skip (VANTREL_XVFB is not set).
int tests_on_own_x_server(int argc, char** argv, const char* screen);
