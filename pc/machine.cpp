#include "pc/machine.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "pc/points.h"
#include "pc/say.h"
#include "pc/signals.h"

namespace {

std::unique_ptr<Machine> installed;

}  // namespace

void install(std::unique_ptr<Machine> m)
{
    installed = std::move(m);
    the_machine = installed.get();
}

Machine::Machine(Setup setup)
    : setup_(std::move(setup)),
      script_size_(setup_.script ? setup_.script->size() : 0),
      pacer_(setup_.time ? *setup_.time : timing::steady_time(), setup_.speed),
      time_(setup_.time ? *setup_.time : timing::steady_time())
{
    for (const auto& sink : setup_.sinks) {
        if (sink->wants_calls())
            callers_.push_back(sink.get());
        if (sink->wants_points())
            point_keepers_.push_back(sink.get());
    }
    pc::points_traced = !point_keepers_.empty();
    tracing_ = !callers_.empty();
    keeps_damage_ = !setup_.sinks.empty();
    pacer_.start();
    press_due_keys();
}

Machine::~Machine() { pc::points_traced = false; }

// --- graphics -------------------------------------------------------------

bool Machine::open_graphics()
{
    if (!setup_.graphics_unavailable.empty())
        return false;
    for (auto& p : pages)
        p.fill(0);
    for (Damage& d : damage_)
        d.cleared();
    graphics = true;
    opened_ = true;
    panel_open = false;
    active = visual = 0;
    colour = 15;
    fill_colour = 15;
    cx = cy = 0;
    pending_flip_ = -1;
    changed_ = true;
    return true;
}

void Machine::close_graphics()
{
    opened_ = false;
    graphics = false;
    panel_open = false;
    pointer_.clear();
    pending_flip_ = -1;
    changed_ = true;
}

void Machine::graphics_not_open()
{
    write_out("\nBGI Error: Graphics not initialized (use 'initgraph')\n\n");
    std::fflush(setup_.out);
    // The user is told why, in the display's words; which service noticed
    // first is no concern of theirs.
    const std::string& why = setup_.graphics_unavailable;
    say(setup_.err, why.empty() ? "graphics are not open" : why);
    throw Exit{255};
}

void Machine::request_flip(int page)
{
    pending_flip_ = page;
    next_refresh();
}

// --- time -----------------------------------------------------------------

// What the screen shows: the shown page, or the text screen, drawn once
// each time it changes.
Picture Machine::picture()
{
    if (graphics && panel_open) {
        constexpr int w = 2 * raster::width;
        beside_.resize(std::size_t(w) * raster::height);
        const uint8_t* page = pages[std::size_t(visual)].data();
        for (std::size_t y = 0; y < std::size_t(raster::height); ++y) {
            std::memcpy(&beside_[y * w], page + y * raster::width, raster::width);
            std::memcpy(&beside_[y * w + raster::width], panel.data() + y * raster::width, raster::width);
        }
        return {w, raster::height, beside_.data(), &palette, false, 8, 3, true};
    }
    if (graphics)
        return {raster::width, raster::height, pages[std::size_t(visual)].data(), &palette, false};
    if (!text_drawn_) {
        text.render(text_page_);
        text_drawn_ = true;
    }
    return {TextScreen::width, TextScreen::height, text_page_.data(), &palette, true};
}

void Machine::present()
{
    changed_ = false;
    shown_ = picture();
    setup_.target->present(shown_);
    target_graphics_ = graphics;
    if (!graphics) {
        text_since_ = time_.now();
        cursor_hidden_ = false;
    }
    keep(shown_);
}

void Machine::keep(const Picture& shown)
{
    if (setup_.sinks.empty())
        return;
    Picture p = shown;
    p.changed = changes_since_kept();
    for (const auto& sink : setup_.sinks)
        sink->frame(p, clock_.refresh());
    if (kept_page_ >= 0)
        damage_[std::size_t(kept_page_)].shown();
}

// Where the shown page may differ from the picture the outputs were handed
// before it, when both are graphics pages: what changed on it since it was
// last handed, or, after the other page, where either may be other than black.
const Span* Machine::changes_since_kept()
{
    const int was = kept_page_;
    kept_page_ = graphics && !panel_open ? visual : -1;
    if (kept_page_ < 0)
        return nullptr;
    const Damage& now = damage_[std::size_t(visual)];
    const Span* changed = nullptr;
    if (was == visual) {
        changed = now.touched().data();
    } else if (was >= 0) {
        for (std::size_t y = 0; y < hint_.size(); ++y) {
            hint_[y] = now.ink()[y];
            hint_[y].add(kept_ink_[y]);
        }
        changed = hint_.data();
    }
    kept_ink_ = now.ink();
    return changed;
}

void Machine::trace(std::string_view name, std::initializer_list<int> args)
{
    for (Sink* s : callers_)
        s->call(name, std::span<const int>(args.begin(), args.size()));
}

void Machine::trace(std::string_view name, std::string_view text)
{
    for (Sink* s : callers_)
        s->call(name, text);
}

void Machine::trace_point(const TracedPoint& point)
{
    for (Sink* s : point_keepers_)
        s->point(point);
}

// Lines and clearing reach the terminal at once, pictures only at the next
// refresh. After closegraph the target leaves the picture before either, or
// the farewell would land on the picture's screen rather than the text's.
void Machine::show_text_now(bool reaches_terminal)
{
    if (graphics || !target_graphics_ || !reaches_terminal)
        return;
    shown_ = picture();
    setup_.target->present(shown_);
    target_graphics_ = false;
    text_since_ = time_.now();
    cursor_hidden_ = false;
}

void Machine::next_refresh()
{
    clock_.advance();
    pacer_.wait_for(clock_.refresh());
    // The refresh shows the shown page as it stands; a flip asked for in
    // the refresh that ended takes effect now, and is seen from the next.
    if (changed_)
        present();
    if (pending_flip_ >= 0) {
        if (pending_flip_ != visual)
            changed_ = true;
        visual = pending_flip_;
        pending_flip_ = -1;
    }
    pump_events();
}

std::vector<std::string> Machine::finish(bool ended)
{
    if (finished_)
        return {};
    finished_ = true;
    if (changed_) {
        clock_.advance();
        present();
    }
    std::vector<std::string> failures = finish_outputs();
    // On the PC the farewell stayed on the screen after the program ended; a
    // window closes with the run, so it keeps the farewell up a while. A
    // scripted keyboard has nobody at it. A signal ends the wait, and the
    // run ends as the signal says.
    if (ended && setup_.hold_last_picture && !setup_.script && setup_.target->has_keyboard()) {
        try {
            hold();
        } catch (const Exit&) {
        }
    }
    return failures;
}

std::vector<std::string> Machine::cut_short(std::string_view why)
{
    if (finished_)
        return {};
    finished_ = true;
    if (changed_) {
        clock_.advance();
        keep(picture());
    }
    for (auto& sink : setup_.sinks)
        sink->cut_short(why);
    return finish_outputs();
}

std::vector<std::string> Machine::finish_outputs()
{
    std::vector<std::string> failures;
    for (auto& sink : setup_.sinks) {
        sink->finish(clock_.refresh());
        if (std::string why = sink->failure(); !why.empty())
            failures.push_back(std::move(why));
    }
    flush_out();
    std::fflush(setup_.err);
    // A reader that went away ends the run by its signal, which says enough.
    if ((out_errno_ || std::ferror(setup_.out)) && !signals::ending())
        failures.push_back(std::string("cannot write standard output") +
                           (out_errno_ ? std::string(": ") + std::strerror(out_errno_) : ""));
    return failures;
}

void Machine::hold()
{
    const timing::Seconds until = time_.now() + timing::Seconds(hold_time);
    for (;;) {
        if (const int sig = signals::ending())
            throw Exit{128 + sig};
        events_.clear();
        setup_.target->poll(events_);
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

// --- events ---------------------------------------------------------------

// What the user did since the last look. Pause and Print Screen were the
// BIOS's keys: the program never saw them.
void Machine::pump_events()
{
    if (const int sig = signals::ending())
        throw Exit{128 + sig};
    events_.clear();
    setup_.target->poll(events_);
    for (const Event& e : events_)
        take(e);
    if (paused_)
        stay_paused();
}

void Machine::take(const Event& e)
{
    switch (e.kind) {
    case Event::Kind::quit:
        throw Exit{0};
    case Event::Kind::key:
        // The key that ends a pause is thrown away.
        if (paused_)
            paused_ = false;
        else
            buffer_.push(e.key);
        break;
    case Event::Kind::pause:
        paused_ = true;
        break;
    case Event::Kind::print_screen:
        print_screen();
        break;
    case Event::Kind::pointer:
    case Event::Kind::wheel:
        if (!paused_)
            keep_pointer(e);
        break;
    }
}

// The machine stands still until a key: the program, the refresh clock and
// the pacing with it, so that neither the run nor its recording sees the pause.
void Machine::stay_paused()
{
    const timing::Seconds began = time_.now();
    while (paused_) {
        idle(std::chrono::milliseconds(250));
        if (const int sig = signals::ending())
            throw Exit{128 + sig};
        std::vector<Event> events;
        setup_.target->poll(events);
        for (const Event& e : events)
            take(e);
    }
    const timing::Seconds lasted = time_.now() - began;
    paused_for_ += lasted;
    pacer_.shift(lasted);
}

void Machine::print_screen()
{
    if (setup_.print_screen)
        setup_.print_screen(shown_.pixels ? shown_ : picture());
}

// Waits up to `most` for the user while the program does nothing. The
// monitor goes on meanwhile: the text screen's cursor blinks.
void Machine::idle(std::chrono::milliseconds most)
{
    if (target_graphics_ || !shown_.text) {
        setup_.target->wait(most);
        return;
    }
    const double refreshes = (time_.now() - text_since_).count() * timing::refresh_hz;
    const int64_t phase = int64_t(refreshes) / blink_refreshes;
    const bool hidden = phase % 2 == 1;
    if (hidden != cursor_hidden_) {
        cursor_hidden_ = hidden;
        if (hidden)
            text.render(blink_page_, false);
        Picture p = shown_;
        p.pixels = hidden ? blink_page_.data() : text_page_.data();
        setup_.target->present(p);
    }
    const double next = double((phase + 1) * blink_refreshes) / timing::refresh_hz;
    const auto to_next = std::chrono::ceil<std::chrono::milliseconds>(
        timing::Seconds(next) - (time_.now() - text_since_));
    setup_.target->wait(std::min(std::max(to_next, std::chrono::milliseconds(1)), most));
}

void Machine::keep_pointer(const Event& e)
{
    // Only explore mode reads the pointer; the show never sees it.
    if (!panel_open)
        return;
    // Moves with the same buttons held are one move to where it went last:
    // whoever reads them redraws once a refresh, not once an event. A press
    // or a release stays an event of its own.
    const bool pressed_or_released = e.kind == Event::Kind::pointer && e.buttons != pointer_buttons_;
    if (e.kind == Event::Kind::pointer)
        pointer_buttons_ = e.buttons;
    if (e.kind == Event::Kind::pointer && !pressed_or_released && !pointer_.empty() &&
        pointer_.back().kind == Event::Kind::pointer && !last_kept_pressed_) {
        pointer_.back() = e;
        return;
    }
    constexpr std::size_t most = 256;
    if (pointer_.size() < most) {
        pointer_.push_back(e);
        last_kept_pressed_ = pressed_or_released;
    }
}

bool Machine::take_pointer(Event& e)
{
    if (pointer_.empty())
        return false;
    e = pointer_.front();
    pointer_.pop_front();
    return true;
}

bool Machine::wait_input()
{
    if (!buffer_.empty() || !pointer_.empty())
        return true;
    if (next_scripted_ < script_size_) {
        buffer_.push((*setup_.script)[next_scripted_++].key);
        return true;
    }
    if (setup_.script || !setup_.target->has_keyboard()) {
        end_of_input();
        return false;
    }
    // The display's wait, not a spin: idle, the run costs next to nothing.
    const timing::Seconds began = pacer_.now();
    const timing::Seconds paused_before = paused_for_;
    const int64_t from = clock_.refresh();
    while (buffer_.empty() && pointer_.empty()) {
        idle(std::chrono::milliseconds(250));
        pump_events();
    }
    // The refreshes that went by meanwhile, a pause no part of them; the
    // next begins now, and shows what the user did as soon as it is drawn.
    clock_.advance(pacer_.waited(began + (paused_for_ - paused_before), from) - from);
    pacer_.due_now(clock_.refresh() + 1);
    return true;
}

// --- keyboard -------------------------------------------------------------

void Machine::press_due_keys()
{
    while (next_scripted_ < script_size_ && (*setup_.script)[next_scripted_].before_test <= tests_)
        buffer_.push((*setup_.script)[next_scripted_++].key);
}

int Machine::read_key()
{
    if (held_scan_ >= 0) {
        int scan = held_scan_;
        held_scan_ = -1;
        return scan;
    }
    if (setup_.in_redirected && !setup_.script)
        return read_stdin();
    if (buffer_.empty()) {
        if (next_scripted_ < script_size_)
            buffer_.push((*setup_.script)[next_scripted_++].key);
        else if (setup_.script || !setup_.target->has_keyboard())
            return end_of_input();
        else
            wait_for_key();
    }
    keys::Key k = *buffer_.pop();
    if (k.ascii == 0) {
        held_scan_ = k.scan;
        return 0;
    }
    return k.ascii;
}

int Machine::read_bios_key()
{
    if (buffer_.empty()) {
        if (next_scripted_ < script_size_)
            buffer_.push((*setup_.script)[next_scripted_++].key);
        else if (setup_.script || !setup_.target->has_keyboard())
            return end_of_input(), 0;
        else
            wait_for_key();
    }
    const keys::Key k = *buffer_.pop();
    return k.scan << 8 | k.ascii;
}

int Machine::end_of_input()
{
    // Nothing will ever be typed: go on at once. Whoever watches a recording
    // of the run sees the wait as a second of the picture.
    next_refresh();
    const int64_t second = timing::Clock::refreshes(1.0);
    clock_.advance(second);
    pacer_.skip(second);
    return -1;
}

void Machine::wait_for_key()
{
    next_refresh();
    const timing::Seconds began = pacer_.now();
    const timing::Seconds paused_before = paused_for_;
    const int64_t from = clock_.refresh();
    while (buffer_.empty()) {
        idle(std::chrono::milliseconds(250));
        pump_events();
    }
    // A pause within the wait is no part of it.
    clock_.advance(pacer_.waited(began + (paused_for_ - paused_before), from) - from);
}

int Machine::read_stdin()
{
    if (in_at_ == in_bytes_.size() && !in_ended_) {
        in_bytes_.resize(4096);
        in_at_ = 0;
        bool shown = false;
        for (;;) {
            // A pipe may stay quiet for long: the screen shows what was
            // drawn, as the PC's did while it waited, and the window must
            // still answer (its close button, its keys into the keyboard buffer).
            pollfd ready{STDIN_FILENO, POLLIN, 0};
            if (::poll(&ready, 1, 20) != 1) {
                if (!shown && changed_)
                    next_refresh();
                shown = true;
                pump_events();
                continue;
            }
            ssize_t n = ::read(STDIN_FILENO, in_bytes_.data(), in_bytes_.size());
            if (n > 0) {
                in_bytes_.resize(std::size_t(n));
                break;
            }
            if (n < 0 && errno == EINTR) {
                pump_events();
                continue;
            }
            in_bytes_.clear();
            in_ended_ = true;
            break;
        }
    }
    if (in_at_ == in_bytes_.size())
        return end_of_input();
    return in_bytes_[in_at_++];
}

// --- output ---------------------------------------------------------------

void Machine::write_out(std::string_view bytes)
{
    show_text_now(setup_.out_is_terminal);
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), setup_.out) != bytes.size() && !out_errno_)
        out_errno_ = errno ? errno : EIO;
}

void Machine::flush_out()
{
    errno = 0;
    if (std::fflush(setup_.out) != 0 && !out_errno_)
        out_errno_ = errno ? errno : EIO;
}

void Machine::clear_terminal()
{
    // The PC cleared its screen whatever became of standard output: with
    // output redirected, the terminal the program runs in is cleared all
    // the same, and nothing reaches the file.
    if (!setup_.screen)
        return;
    show_text_now(true);
    if (setup_.clear_screen)
        setup_.clear_screen(setup_.screen);
}
