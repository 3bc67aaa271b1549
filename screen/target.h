// Where the picture goes: a window, a terminal, or nowhere.
//
// A target shows what it is handed and reports what the user did. It knows
// nothing of pages, the keyboard buffer or time: those live above it, once.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "screen/keys.h"
#include "pc/raster.h"
#include "pc/textscreen.h"

// What the screen shows: a graphics page with its palette, or the text screen.
struct Picture {
    const raster::Page* page = nullptr;  // null in text mode
    const raster::Palette* palette = nullptr;
    const TextScreen* text = nullptr;

    bool text_mode() const { return page == nullptr; }
    // The picture as 640 × 350 colour indices: the page itself, or the text
    // screen drawn into `scratch`.
    const raster::Page& pixels(raster::Page& scratch) const;
};

struct Event {
    enum class Kind { key, quit };
    Kind kind = Kind::key;
    keys::Key key{};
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
};

// Each opener returns the target, or null with the reason in `why`, in words
// a user can act on.
std::unique_ptr<Target> open_headless(std::string& why);
std::unique_ptr<Target> open_window(std::string& why);
std::unique_ptr<Target> open_terminal(std::string& why);
