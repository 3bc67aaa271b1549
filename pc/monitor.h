// The machine's monitor: what happens at a refresh. It presents the picture
// to the display and hands it to the outputs, blinks the text cursor while
// the program waits, holds the run still while Pause is on, keeps the
// screen at Print Screen, and keeps the farewell up a while at the end.
#pragma once

#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pc/clock.h"
#include "screen/sink.h"
#include "screen/target.h"

namespace pc {

class Keyboard;
class Video;

// Ends the run with this status, unwinding everything on the way.
struct Exit {
    int status;
};

class Monitor {
public:
    struct Outputs {
        Target& target;
        const std::vector<std::unique_ptr<Sink>>& sinks;
        // Print Screen: keeps the picture the screen shows. Unset, the key does nothing.
        const std::function<void(const Picture&)>& print_screen;
        // The page's Record button, told the refresh the screen has reached.
        const std::function<void(const Picture&, int64_t)>& record;
    };
    Monitor(Outputs outputs, timing::TimeSource& time, timing::Clock& clock, timing::Pacer& pacer, Video& video,
            Keyboard& keyboard);

    // The refresh that ends now: the picture, if it changed, is shown and
    // kept; a flip asked for takes effect; what the user did is looked at.
    void refresh();
    // What the user did since the last look. Pause and Print Screen were
    // the BIOS's keys: the program never saw them.
    void look();
    bool has_keyboard() const { return target_.has_keyboard(); }
    void describe(std::string_view words) { target_.describe(words); }
    bool picture_changed() const;

    // Nothing will ever be typed: the run goes on at once, and whoever
    // watches a recording of it sees the wait as a second of the picture.
    void end_of_input();
    // Waits, the display's wait and not a spin, until `done`; the refreshes
    // that went by meanwhile, a pause no part of them, are counted.
    void wait_for_user(const std::function<bool()>& done);

    // Lines and clearing reach the terminal at once, pictures only at the
    // next refresh: after closegraph the display leaves the picture before
    // either, or the farewell would land on the picture's screen.
    void show_text_now(bool reaches_terminal);

    // The trace: every call of the services, for the outputs that want them.
    bool tracing() const { return !callers_.empty(); }
    [[gnu::cold]] void trace(std::string_view name, std::initializer_list<int> args);
    [[gnu::cold]] void trace(std::string_view name, std::string_view text);
    bool points_traced() const { return !point_keepers_.empty(); }
    void trace_point(const TracedPoint& point);

    // The end of the run: the last picture is shown (or, cut short, only
    // kept), and the outputs finish. What could not be kept, in words.
    void show_last();
    void keep_last();
    void cut_short(std::string_view why);
    std::vector<std::string> finish_outputs();
    // The picture stays up until the user moves or hold_time passes.
    void hold();

    // How long the last picture stays when nobody moves.
    static constexpr std::chrono::seconds hold_time{3};
    // The VGA blinked the text cursor every 16 refreshes.
    static constexpr int blink_refreshes = 16;

private:
    void present();
    void keep(const Picture& shown);
    void take(const Event& e);
    void stay_paused();
    void print_screen();
    void record();
    int64_t refresh_now();
    void idle(std::chrono::milliseconds most);

    Target& target_;
    const std::vector<std::unique_ptr<Sink>>& sinks_;
    const std::function<void(const Picture&)>& print_screen_;
    const std::function<void(const Picture&, int64_t)>& record_;
    std::vector<Sink*> callers_, point_keepers_;
    timing::TimeSource& time_;
    timing::Clock& clock_;
    timing::Pacer& pacer_;
    Video& video_;
    Keyboard& keyboard_;

    std::vector<Event> events_;
    Picture shown_;  // what the display was last handed (the cursor drawn)
    bool display_graphics_ = false;  // the display last showed a graphics page
    // The cursor's blinking, which only the display sees: pictures and
    // films keep the cursor drawn, the same whenever they were taken.
    timing::Seconds text_since_{0};  // when the display was handed the text screen
    bool cursor_hidden_ = false;
    bool paused_ = false;
    timing::Seconds paused_for_{0};  // all the time spent paused
    // A wait for the user under way: when it began, and the time paused before it.
    bool waiting_ = false;
    timing::Seconds wait_began_{0}, wait_paused_before_{0};
};

}  // namespace pc
