#include "pc/monitor.h"

#include <algorithm>

#include "pc/keyboard.h"
#include "pc/video.h"

namespace pc {

Monitor::Monitor(Outputs outputs, timing::TimeSource& time, timing::Clock& clock, timing::Pacer& pacer,
                 Video& video, Keyboard& keyboard)
    : target_(outputs.target),
      sinks_(outputs.sinks),
      print_screen_(outputs.print_screen),
      record_(outputs.record),
      time_(time),
      clock_(clock),
      pacer_(pacer),
      video_(video),
      keyboard_(keyboard)
{
    for (const auto& sink : sinks_) {
        if (sink->wants_calls())
            callers_.push_back(sink.get());
        if (sink->wants_points())
            point_keepers_.push_back(sink.get());
    }
}

bool Monitor::picture_changed() const { return video_.changed(); }

void Monitor::refresh()
{
    clock_.advance();
    pacer_.wait_for(clock_.refresh());
    // The refresh shows the shown page as it stands; a flip asked for in
    // the refresh that ended takes effect now, and is seen from the next.
    if (video_.changed())
        present();
    video_.flip();
    look();
}

void Monitor::present()
{
    shown_ = video_.take_picture();
    target_.present(shown_);
    display_graphics_ = video_.graphics();
    if (!display_graphics_) {
        text_since_ = time_.now();
        cursor_hidden_ = false;
    }
    keep(shown_);
}

void Monitor::keep(const Picture& shown)
{
    for (const auto& sink : sinks_)
        sink->frame(shown, clock_.refresh());
}

void Monitor::show_text_now(bool reaches_terminal)
{
    if (video_.graphics() || !display_graphics_ || !reaches_terminal)
        return;
    shown_ = video_.picture();
    target_.present(shown_);
    display_graphics_ = false;
    text_since_ = time_.now();
    cursor_hidden_ = false;
}

void Monitor::trace(std::string_view name, std::initializer_list<int> args)
{
    for (Sink* s : callers_)
        s->call(name, std::span<const int>(args.begin(), args.size()));
}

void Monitor::trace(std::string_view name, std::string_view text)
{
    for (Sink* s : callers_)
        s->call(name, text);
}

void Monitor::trace_point(const TracedPoint& point)
{
    for (Sink* s : point_keepers_)
        s->point(point);
}

// --- the user -------------------------------------------------------------

void Monitor::look()
{
    if (const int sig = ending())
        throw Exit{128 + sig};
    events_.clear();
    target_.poll(events_);
    for (const Event& e : events_)
        take(e);
    if (paused_)
        stay_paused();
}

void Monitor::take(const Event& e)
{
    switch (e.kind) {
    case Event::Kind::quit:
        throw Exit{0};
    case Event::Kind::key:
        // The key that ends a pause is thrown away.
        if (paused_)
            paused_ = false;
        else
            keyboard_.press(e.key);
        break;
    case Event::Kind::pause:
        paused_ = true;
        break;
    case Event::Kind::print_screen:
        print_screen();
        break;
    case Event::Kind::record:
        record();
        break;
    case Event::Kind::pointer:
    case Event::Kind::wheel:
        if (!paused_)
            keyboard_.point(e, video_.panel_open());
        break;
    case Event::Kind::upright:
        if (video_.upright() != (e.x != 0)) {
            video_.set_upright(e.x != 0);
            if (video_.panel_open())
                keyboard_.turned();
        }
        break;
    }
}

// The machine stands still until a key: the program, the refresh clock and
// the pacing with it, so that neither the run nor its recording sees the pause.
void Monitor::stay_paused()
{
    const timing::Seconds began = time_.now();
    while (paused_) {
        idle(std::chrono::milliseconds(250));
        if (const int sig = ending())
            throw Exit{128 + sig};
        std::vector<Event> events;
        target_.poll(events);
        for (const Event& e : events)
            take(e);
    }
    const timing::Seconds lasted = time_.now() - began;
    paused_for_ += lasted;
    pacer_.shift(lasted);
}

void Monitor::print_screen()
{
    if (print_screen_)
        print_screen_(shown_.pixels ? shown_ : video_.picture());
}

void Monitor::record()
{
    if (record_)
        record_(shown_.pixels ? shown_ : video_.picture(), refresh_now());
}

// The refresh the screen has reached: in a wait for the user, the clock
// stands where the wait began and counts what went by when it ends; the
// same count now.
int64_t Monitor::refresh_now()
{
    if (!waiting_)
        return clock_.refresh();
    return pacer_.waited(wait_began_ + (paused_for_ - wait_paused_before_), clock_.refresh());
}

// Waits up to `most` for the user while the program does nothing. The
// monitor goes on meanwhile: the text screen's cursor blinks.
void Monitor::idle(std::chrono::milliseconds most)
{
    if (display_graphics_ || !shown_.text) {
        target_.wait(most);
        return;
    }
    const double refreshes = (time_.now() - text_since_).count() * timing::refresh_hz;
    const int64_t phase = int64_t(refreshes) / blink_refreshes;
    const bool hidden = phase % 2 == 1;
    if (hidden != cursor_hidden_) {
        cursor_hidden_ = hidden;
        target_.present(hidden ? video_.text_without_cursor() : shown_);
    }
    const double next = double((phase + 1) * blink_refreshes) / timing::refresh_hz;
    const auto to_next = std::chrono::ceil<std::chrono::milliseconds>(
        timing::Seconds(next) - (time_.now() - text_since_));
    target_.wait(std::min(std::max(to_next, std::chrono::milliseconds(1)), most));
}

void Monitor::end_of_input()
{
    refresh();
    const int64_t second = timing::Clock::refreshes(1.0);
    clock_.advance(second);
    pacer_.skip(second);
}

void Monitor::wait_for_user(const std::function<bool()>& done)
{
    const timing::Seconds began = pacer_.now();
    const timing::Seconds paused_before = paused_for_;
    const int64_t from = clock_.refresh();
    waiting_ = true;
    wait_began_ = began;
    wait_paused_before_ = paused_before;
    while (!done()) {
        idle(std::chrono::milliseconds(250));
        look();
    }
    waiting_ = false;
    // The next refresh begins now, and shows what the user did as soon as
    // it is drawn.
    clock_.advance(pacer_.waited(began + (paused_for_ - paused_before), from) - from);
    pacer_.due_now(clock_.refresh() + 1);
}

// --- the end --------------------------------------------------------------

void Monitor::show_last()
{
    if (!video_.changed())
        return;
    clock_.advance();
    present();
}

void Monitor::keep_last()
{
    if (!video_.changed())
        return;
    clock_.advance();
    keep(video_.picture());
}

void Monitor::cut_short(std::string_view why)
{
    keep_last();
    for (const auto& sink : sinks_)
        sink->cut_short(why);
}

std::vector<std::string> Monitor::finish_outputs()
{
    std::vector<std::string> failures;
    for (const auto& sink : sinks_) {
        sink->finish(clock_.refresh());
        if (std::string why = sink->failure(); !why.empty())
            failures.push_back(std::move(why));
    }
    return failures;
}

void Monitor::hold()
{
    const timing::Seconds until = time_.now() + timing::Seconds(hold_time);
    for (;;) {
        if (const int sig = ending())
            throw Exit{128 + sig};
        events_.clear();
        target_.poll(events_);
        for (const Event& e : events_) {
            if (e.kind == Event::Kind::print_screen)
                print_screen();
            else if (e.kind != Event::Kind::pointer || e.buttons != 0)
                return;  // a key, a click, the close button
        }
        const timing::Seconds left = until - time_.now();
        if (left <= timing::Seconds(0))
            return;
        idle(std::min(std::chrono::ceil<std::chrono::milliseconds>(left), std::chrono::milliseconds(250)));
    }
}

}  // namespace pc
