// The machine behind the services: its video, keyboard, monitor and clock,
// each a part with one job. One machine exists for the run; the services in
// graphics.cpp, console.cpp, panel.cpp and input.cpp are thin calls into its parts.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/clock.h"
#include "pc/keyboard.h"
#include "pc/monitor.h"
#include "pc/video.h"
#include "screen/sink.h"
#include "screen/target.h"

namespace pc {

// What the run is given, fixed before it starts.
struct Setup {
    std::unique_ptr<Target> target;
    std::string graphics_unavailable;  // why graphics cannot open; empty when they can
    std::vector<std::unique_ptr<Sink>> sinks;
    std::optional<std::vector<ScriptedKey>> script;  // the keyboard, when it is a script
    double speed = 0;                 // 0: unpaced
    std::FILE* out = stdout;          // standard output
    std::FILE* err = stderr;
    // A line for the user on `err`, as the process words its messages.
    void (*tell)(std::FILE* err, std::string_view line) = nullptr;
    // Standard input and output as the PC's DOS saw them.
    bool in_redirected = false;
    bool out_redirected = false;
    bool out_is_terminal = false;
    // The terminal that clrscr() clears, and how; null when there is none.
    std::FILE* screen = nullptr;
    void (*clear_screen)(std::FILE* terminal) = nullptr;
    // Print Screen: keeps the picture the screen shows. Unset, the key does nothing.
    std::function<void(const Picture&)> print_screen;
    // The page's Record button: begins a film with the picture the screen
    // shows at that refresh, or ends it. Unset, the button does nothing.
    std::function<void(const Picture&, int64_t)> record;
    // Explore mode's panel below the page, upright (the display may turn it).
    bool upright = false;
    // The display closes with the run: its last picture stays up a while.
    bool hold_last_picture = false;
    // Wall time; null for the system's steady clock.
    timing::TimeSource* time = nullptr;
};

class Machine {
public:
    explicit Machine(Setup setup);
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    Video& video() { return video_; }
    Keyboard& keyboard() { return keyboard_; }
    Monitor& monitor() { return monitor_; }

    // Graphics: ends the run through the failure path unless graphics are open.
    void require_graphics()
    {
        if (!opened_)
            graphics_not_open();
    }
    bool open_graphics();  // false when they cannot open
    void close_graphics();

    // The key test of every pass of the program's loop; the passes pace the refreshes.
    bool key_test()
    {
        keyboard_.pass();
        if (clock_.pass())
            monitor_.refresh();
        return keyboard_.key_waiting();
    }

    bool tracing() const { return monitor_.tracing(); }
    void trace(std::string_view name, std::initializer_list<int> args) { monitor_.trace(name, args); }
    void trace(std::string_view name, std::string_view text) { monitor_.trace(name, text); }

    // Standard output, and the terminal the program runs in.
    bool out_redirected() const { return setup_.out_redirected; }
    void write_out(std::string_view bytes);
    void flush_out();
    void clear_terminal();

    int64_t refresh() const { return clock_.refresh(); }
    // The run is over: the last picture is shown and kept. What could not be
    // kept or written, in words for the user; empty when all was.
    // `ended`: the program came to its end, rather than being stopped; a
    // display that closes with the run then keeps the picture up until the
    // user moves or a few seconds pass (or a signal comes).
    std::vector<std::string> finish(bool ended = false);
    // The run ends where it stands, without its display (which went away):
    // the outputs keep what they have and say they are incomplete.
    std::vector<std::string> cut_short(std::string_view why);

private:
    [[noreturn, gnu::cold]] void graphics_not_open();
    std::vector<std::string> finish_outputs();

    const Setup setup_;
    timing::Clock clock_;
    timing::Pacer pacer_;
    Video video_;
    Keyboard keyboard_;
    Monitor monitor_;
    bool opened_ = false;  // initgraph succeeded and closegraph has not been called
    bool finished_ = false;
    int out_errno_ = 0;  // why standard output could not be written; 0 while it could
};

// The machine of this run; installed by the entry point (and by tests).
inline Machine* the_machine = nullptr;
inline Machine& machine() { return *the_machine; }
void install(std::unique_ptr<Machine> m);

}  // namespace pc
