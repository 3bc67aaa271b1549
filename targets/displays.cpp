/*
 * Builds one constant table of the displays this build can open, its rows picked by the
 * preprocessor, and hands it out as a read-only span.
 */
#include "targets/displays.h"

#include <array>

// Declared in either build, but only the openers the table names must exist at link time: the
// browser's build names neither window nor terminal.
std::unique_ptr<Target> open_canvas(const DisplaySettings&, std::string& why);
std::unique_ptr<Target> open_window(const DisplaySettings&, std::string& why);
std::unique_ptr<Target> open_terminal(const DisplaySettings&, std::string& why);
std::unique_ptr<Target> open_headless(const DisplaySettings&, std::string& why);

namespace {

constexpr std::array table = {
#ifdef __EMSCRIPTEN__
    // In the browser's build: a web page, or Node.js for tests.
    Display{"canvas", "--canvas", "show the demonstration on the web page's canvas (the default in a browser)",
            open_canvas, true, true, false},
#else
    Display{"window", "--window", "show the demonstration in a window (the default where a display can be reached)",
            open_window, true, true, true},
    Display{"terminal", "--tty",
            "show it in the terminal, in pixels where it draws them, else in braille (the default without a display)",
            open_terminal, true, true, false},
#endif
    Display{"headless", "--headless", "show it nowhere: for recording and tests; runs as fast as it can",
            open_headless, false, false, false},
};

}  // namespace

const std::span<const Display> displays = table;

// Relies on the headless row being last in both builds; a row added after it would be returned
// instead.
const Display& headless_display() { return table.back(); }
