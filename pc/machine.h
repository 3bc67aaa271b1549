// The machine behind the services: video memory, keyboard, refresh clock and
// where the pictures go. One of it exists for the run; the services in
// graphics.cpp and console.cpp work on it.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/clock.h"
#include "pc/damage.h"
#include "pc/keyboard.h"
#include "pc/raster.h"
#include "pc/textscreen.h"
#include "screen/sink.h"
#include "screen/target.h"

// Ends the run with this status, unwinding everything on the way.
struct Exit {
    int status;
};

// A key the script presses just before the given key test (0: at start).
struct ScriptedKey {
    int64_t before_test;
    keys::Key key;
};

// What the run is given, fixed before it starts.
struct Setup {
    std::unique_ptr<Target> target;  // null: shown nowhere
    std::string graphics_unavailable;  // why graphics cannot open; empty when they can
    std::vector<std::unique_ptr<Sink>> sinks;
    std::optional<std::vector<ScriptedKey>> script;  // the keyboard, when it is a script
    double speed = 0;                 // 0: unpaced
    std::FILE* out = stdout;          // standard output
    std::FILE* err = stderr;
    // Standard input and output as the PC's DOS saw them.
    bool in_redirected = false;
    bool out_redirected = false;
    bool out_is_terminal = false;
    // The terminal that clrscr() clears, and how; null when there is none.
    std::FILE* screen = nullptr;
    void (*clear_screen)(std::FILE* terminal) = nullptr;
    // Print Screen: keeps the picture the screen shows. Unset, the key does nothing.
    std::function<void(const Picture&)> print_screen;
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

    // Video memory. The pages are drawn on through drawing_*() below, which
    // keep where they changed.
    std::array<raster::Page, 2> pages{};
    raster::Palette palette = raster::default_palette;
    TextScreen text;
    bool graphics = false;  // graphics mode on
    int active = 0, visual = 0;
    uint8_t colour = 15;
    uint8_t fill_colour = 15;
    int16_t cx = 0, cy = 0;

    // Explore mode's panel of numbers, shown beside the graphics page while
    // it is open: the two make one picture.
    raster::Page panel{};
    bool panel_open = false;

    // The active page, to draw a pixel, a line or a filled rectangle on, or
    // anything else (which may change all of it). What may change is kept
    // for the outputs, which then compare only that much of each picture.
    raster::Page& drawing_pixel(int x, int y)
    {
        if (keeps_damage_)
            damage_[std::size_t(active)].pixel(x, y);
        return page_to_draw();
    }
    raster::Page& drawing_line(int x0, int y0, int x1, int y1)
    {
        if (keeps_damage_)
            damage_[std::size_t(active)].line(x0, y0, x1, y1);
        return page_to_draw();
    }
    raster::Page& drawing_rect(int left, int top, int right, int bottom)
    {
        if (keeps_damage_)
            damage_[std::size_t(active)].rect(left, top, right, bottom);
        return page_to_draw();
    }
    raster::Page& drawing_fill(int left, int top, int right, int bottom, uint8_t colour)
    {
        if (keeps_damage_)
            damage_[std::size_t(active)].fill(left, top, right, bottom, colour);
        return page_to_draw();
    }
    raster::Page& drawing_page()
    {
        if (keeps_damage_)
            damage_[std::size_t(active)].anything();
        return page_to_draw();
    }
    raster::Page& drawing_panel()
    {
        changed_ = true;
        return panel;
    }
    void text_changed()
    {
        text_drawn_ = false;
        if (!graphics)
            changed_ = true;
    }

    // Graphics: ends the run through the failure path unless graphics are open.
    void require_graphics()
    {
        if (!opened_)
            graphics_not_open();
    }
    bool open_graphics();  // false when they cannot open
    void close_graphics();
    void request_flip(int page);

    // Keyboard.
    bool key_test()
    {
        ++tests_;
        if (next_scripted_ < script_size_)
            press_due_keys();
        if (clock_.pass())
            next_refresh();
        return !buffer_.empty();
    }
    int read_key();
    // The BIOS's own read of the keyboard buffer, never standard input: the
    // key's scan code in the high byte, its character in the low one. 0
    // when no key will ever come.
    int read_bios_key();

    // The pointer (explore mode): its moves, buttons and wheel steps, in
    // picture pixels, kept while the panel is open. False when none waits.
    bool take_pointer(Event& e);
    // Waits, without spinning, until a key or a pointer event waits. False
    // when none ever will: the keyboard is a script that is used up, or there
    // is nobody to type (the picture then stays a second, as after a wait
    // for a key at the end of input).
    bool wait_input();

    // The trace: every call of the services, for the sinks that want them.
    bool tracing() const { return tracing_; }
    [[gnu::cold]] void trace(std::string_view name, std::initializer_list<int> args);
    [[gnu::cold]] void trace(std::string_view name, std::string_view text);
    // Every point the program projects, for the sinks that want them.
    void trace_point(const TracedPoint& point);

    // Output.
    bool out_redirected() const { return setup_.out_redirected; }
    void write_out(std::string_view bytes);
    void flush_out();
    void clear_terminal();

    // Time: the refresh that ends now, with its picture.
    void next_refresh();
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

    // How long the last picture stays when nobody moves.
    static constexpr std::chrono::seconds hold_time{3};
    // The VGA blinked the text cursor every 16 refreshes.
    static constexpr int blink_refreshes = 16;

private:
    raster::Page& page_to_draw()
    {
        if (active == visual)
            changed_ = true;
        return pages[std::size_t(active)];
    }
    const Span* changes_since_kept();
    [[noreturn, gnu::cold]] void graphics_not_open();
    Picture picture();
    void keep_pointer(const Event& e);
    void present();
    void keep(const Picture& shown);
    std::vector<std::string> finish_outputs();
    void show_text_now(bool reaches_terminal);
    void pump_events();
    void take(const Event& e);
    void stay_paused();
    void print_screen();
    void idle(std::chrono::milliseconds most);
    void hold();
    void press_due_keys();
    int end_of_input();
    int read_stdin();
    void wait_for_key();

    const Setup setup_;
    std::vector<Sink*> callers_;
    std::vector<Sink*> point_keepers_;
    bool tracing_ = false;
    // Where each page may have changed, and the ink of the page the outputs
    // were handed last (-1: they were not handed a page).
    bool keeps_damage_ = false;
    std::array<Damage, 2> damage_;
    int kept_page_ = -1;
    Damage::Rows kept_ink_{}, hint_{};
    std::size_t script_size_ = 0;
    timing::Clock clock_;
    timing::Pacer pacer_;
    bool changed_ = true;
    bool target_graphics_ = false;  // the target last showed a graphics page
    int pending_flip_ = -1;
    bool opened_ = false;  // initgraph succeeded and closegraph has not been called
    TextScreen::Pixels text_page_{};  // the text screen as the VGA showed it
    std::vector<uint8_t> beside_;  // the page with the panel beside it
    bool text_drawn_ = false;
    Picture shown_;  // what the target was last handed (the cursor drawn)
    // The cursor's blinking, which only the target sees: pictures and
    // films keep the cursor drawn, the same whenever they were taken.
    TextScreen::Pixels blink_page_{};
    timing::Seconds text_since_{0};  // when the target was handed the text screen
    bool cursor_hidden_ = false;

    timing::TimeSource& time_;
    bool paused_ = false;
    timing::Seconds paused_for_{0};  // all the time spent paused

    keys::Buffer buffer_;
    int held_scan_ = -1;
    int64_t tests_ = 0;
    std::size_t next_scripted_ = 0;
    std::vector<Event> events_;
    std::deque<Event> pointer_;
    int pointer_buttons_ = 0;
    bool last_kept_pressed_ = false;  // the last of pointer_ is a press or a release
    std::vector<unsigned char> in_bytes_;
    std::size_t in_at_ = 0;
    bool in_ended_ = false;
    bool finished_ = false;
    int out_errno_ = 0;  // why standard output could not be written; 0 while it could
};

// The machine of this run; installed by the entry point (and by tests).
inline Machine* the_machine = nullptr;
inline Machine& machine() { return *the_machine; }
void install(std::unique_ptr<Machine> m);
