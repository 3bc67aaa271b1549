// Where the picture goes: a window, a terminal, a web page, or nowhere.
//
// A target shows what it is handed and reports what the user did. It knows
// nothing of pages, the keyboard buffer or time: those live above it, once.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "screen/keys.h"
#include "screen/picture.h"

struct Event {
    enum class Kind {
        key,           // a keystroke for the keyboard buffer
        quit,          // the user closed the display
        pause,         // the PC's Pause key: the machine's, never the program's
        print_screen,  // the PC's Print Screen key: likewise
        pointer,       // the pointer at (x, y), picture pixels; `buttons` held
        wheel,         // a wheel step: `steps` > 0 away from the user
        record,        // the page's Record button: a film begins, or ends
        upright,       // the screen turned: taller than wide (x = 1) or not (x = 0)
    };
    Kind kind = Kind::key;
    keys::Key key{};
    int x = 0, y = 0;
    int buttons = 0;  // bit 0: the main button (or a touch)
    int steps = 0;
};

class Target {
public:
    virtual ~Target() = default;
    // Shows the picture; called only when it changed.
    virtual void present(const Picture& picture) = 0;
    // Appends the events that have arrived, without waiting.
    virtual void poll(std::vector<Event>& events) = 0;
    // Blocks until an event may have arrived, or the timeout passes.
    virtual void wait(std::chrono::milliseconds timeout) = 0;
    // Whether the user can type on this target: when not, a wait for a key
    // that the program makes would never end.
    virtual bool has_keyboard() const = 0;
    // What the picture shows, in words, for those who cannot see it, where
    // the program says it; a display that cannot say it lets it go.
    virtual void describe(std::string_view /*words*/) {}
};

// How a terminal draws the picture: asked of the terminal, or chosen.
enum class TerminalGraphics { automatic, sixel, kitty, braille, ascii };

// How the user asked the displays to look; each display takes what applies to it.
struct DisplaySettings {
    TerminalGraphics terminal_graphics = TerminalGraphics::automatic;
    // How a picture is brought to the size of the screen's 4:3 area.
    enum class Scale {
        sharp,    // whole multiples with sharp pixels, then smoothly to the exact size
        nearest,  // straight to the exact size, each pixel the nearest one
        integer,  // whole multiples only, with black bars
    };
    Scale scale = Scale::sharp;
    bool fullscreen = false;
    // Asked while a display is slow to open: whether a signal has come that
    // ends the run, so that the opening gives up at once. Null: never.
    bool (*ending)() = nullptr;
    // Where a display says what it chose for itself (how a terminal draws),
    // once the run has given the screen back; none: it says nothing.
    void (*tell)(std::string_view line) = nullptr;
};

// Opens a display, or says in `why`, in words a user can act on, why it cannot.
using Opener = std::unique_ptr<Target> (*)(const DisplaySettings& settings, std::string& why);
