// The terminal display: the page on the terminal's alternate screen, as real
// pixels where the terminal draws them (sixel, the kitty protocol), else in
// braille characters; through ncursesw on the controlling terminal, so that
// standard output stays the program's own. The text mode is the terminal's
// normal screen, where the program's lines stay in the scrollback.
//
// This file joins the parts: the screen library's session
// (terminal_session), the questions at start (terminal_probe), the link
// that carries pictures in pixels (terminal_link), the braille drawer
// (terminal_braille), explore mode's panel as text beside pictures
// (terminal_panel), what the terminal sends, keys and answers
// (terminal_input), and Ctrl+Z (terminal_suspend).
#include "targets/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "screen/target.h"
#include "targets/raw_mode.h"
#include "targets/terminal_braille.h"
#include "targets/terminal_input.h"
#include "targets/terminal_link.h"
#include "targets/terminal_panel.h"
#include "targets/terminal_pixels.h"
#include "targets/terminal_probe.h"
#include "targets/terminal_session.h"
#include "targets/terminal_suspend.h"

namespace {

struct CloseFile {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

using Clock = std::chrono::steady_clock;

// At the end, what is still to be sent goes out if the terminal takes it in this time.
constexpr auto drain_time = std::chrono::seconds(2);
// Answers to the questions at start may come this long after, over a slow
// link; until then they are waited for at the end, or the shell would read them.
constexpr auto probe_owed_time = std::chrono::seconds(3);

// A resize only has to end a wait: the size is looked at each time anyway.
// (Handled here, the screen library does not take the signal for its own.)
extern "C" void on_resize(int) {}

using terminal::Handling;
using terminal::HoldStop;

class Terminal final : public Target, public terminal::Suspendable {
public:
    Terminal(std::unique_ptr<std::FILE, CloseFile> tty, TerminalGraphics asked, void (*tell)(std::string_view))
        : tty_(std::move(tty)), fd_(fileno(tty_.get())), asked_(asked), tell_(tell)
    {
    }

    // Takes the terminal over; `why` says what failed when it could not.
    bool open(const char* term, std::string& why)
    {
        HoldStop hold;
        follow_suspend_byte();
        if (!session_.open(tty_.get(), term, why))
            return false;
        opened_ = true;
        keys_mode_.emplace(fd_, true);
        choose(asked_);
        suspend_.emplace(*this);
        return true;
    }

    ~Terminal() override
    {
        if (!opened_)
            return;
        HoldStop hold;
        suspend_.reset();
        session_.current();
        give_back();
        keys_mode_.reset();
        if (tell_)
            tell_(choice_);
    }

    void present(const Picture& picture) override
    {
        HoldStop hold;
        session_.current();
        if (picture.text) {
            if (graphics_) {
                pointer_reports(false);
                leave_pixels();
                session_.leave();
                graphics_ = false;
                leave_screen_at_once(fd_, "");
                keys_mode_->apply();
            }
            return;
        }
        if (!graphics_) {
            // The program's lines first, then the picture over them.
            std::fflush(stdout);
            graphics_ = true;
            session_.follow_size(fd_);
            forget_screen();
            leave_screen_at_once(fd_, leaving_at_once());
        }
        last_.assign(picture.pixels, picture.pixels + std::size_t(picture.width) * std::size_t(picture.height));
        last_width_ = picture.width;
        last_height_ = picture.height;
        last_palette_ = *picture.palette;
        wants_pointer_ = picture.pointer;
        last_aspect_width_ = picture.aspect_width;
        last_aspect_height_ = picture.aspect_height;
        has_panel_text_ = picture.panel_text != nullptr;
        if (has_panel_text_) {
            const TextCells& t = *picture.panel_text;
            const std::size_t n = std::size_t(t.columns) * std::size_t(t.rows);
            panel_chars_.assign(t.chars, t.chars + n);
            panel_colours_.assign(t.colours, t.colours + n);
            panel_text_ = t;
            panel_text_.chars = panel_chars_.data();
            panel_text_.colours = panel_colours_.data();
        }
        draw();
        pointer_reports(wants_pointer_);
    }

    void poll(std::vector<Event>& events) override
    {
        HoldStop hold;
        session_.current();
        read_input();
        send_pixels();
        events.insert(events.end(), queued_.begin(), queued_.end());
        queued_.clear();
    }

    void wait(std::chrono::milliseconds timeout) override
    {
        HoldStop hold;
        session_.current();
        read_input();
        send_pixels();
        if (!queued_.empty())
            return;
        // Keys, the terminal's answers, and room for what is still to be sent.
        pollfd p[2] = {{fd_, POLLIN, 0}, {link_.fd(), short(link_.unsent() ? POLLOUT : 0), 0}};
        const auto now = Clock::now();
        auto until = now + timeout;
        if (const auto by = input_.decide_by())
            until = std::min(until, *by);
        if (pixels_)
            until = std::min(until, link_.look_again_by());
        const auto left = std::clamp(std::chrono::duration_cast<std::chrono::milliseconds>(until - now),
                                     std::chrono::milliseconds(0), timeout);
        const timespec t{time_t(left.count() / 1000), long(left.count() % 1000) * 1000000};
        // Ctrl+Z may come while waiting; any signal ends the wait early, so
        // that the machine sees Ctrl+C at once.
        ::ppoll(p, pixels_ ? 2 : 1, &t, &hold.outside());
    }

    bool has_keyboard() const override { return true; }

private:
    // Ctrl+Z: the terminal as it was, stopped until the shell continues us,
    // then the picture back.
    void leave() override
    {
        session_.current();
        give_back();
    }

    void come_back() override
    {
        follow_suspend_byte();
        session_.keep_shell_modes();  // what the user set meanwhile is what to go back to
        keys_mode_->resume();
        take_again();
    }

    // Ctrl+Z, read as a byte: the terminal given back while the whole job
    // still runs, then the job stopped, and the terminal taken again at `fg`.
    void suspend()
    {
        give_back();
        terminal::stop_job();
        come_back();
        input_.suspend_asked();  // one typed while leaving asked for this same stop
    }

    // The byte that suspends, as the shell's modes (the terminal's now) have it.
    void follow_suspend_byte()
    {
        termios modes{};
        if (tcgetattr(fd_, &modes) == 0)
            input_.suspend_on(terminal::suspend_byte(modes));
    }

    // What gives the terminal back when nothing can unwind (abort()): a
    // picture's string cut short ended, the picture taken off, the pixel
    // modes put back, then as endwin() leaves it.
    std::string leaving_at_once() const
    {
        std::string out;
        if (pixels_) {
            out += "\x1b\\";
            if (synchronized_)
                out += "\x1b[?2026l";
            pixels_->remove(out);
            pixels_->end(out);
            out += "\x1b[H\x1b[2J";
        }
        if (reporting_pointer_)
            out += terminal::pointer_reports_off;
        return out + session_.leaving();
    }

    // The terminal as it was before: modes, cursor, normal screen, and no
    // answer of its own left for the shell to read.
    void give_back()
    {
        if (graphics_) {
            pointer_reports(false);
            leave_pixels();
            read_away_answers();
            session_.leave();
        } else {
            read_away_answers();
            session_.shell_modes();
        }
    }

    void take_again()
    {
        if (graphics_) {
            forget_screen();
            draw();  // after endwin this brings back the program's modes too
            pointer_reports(wants_pointer_);
        } else {
            keys_mode_->apply();
        }
    }

    // The way of drawing: asked of the terminal where that is wanted.
    void choose(TerminalGraphics asked)
    {
        terminal::Answers answers;
        if (asked == TerminalGraphics::automatic || asked == TerminalGraphics::sixel ||
            asked == TerminalGraphics::kitty) {
            std::string came;
            answers = terminal::probe(fd_, came);
            probed_at_ = Clock::now();
            probed_ = true;
            // Keys typed meanwhile are keys still.
            input_.add(came, probed_at_);
        }
        drawing_ = terminal::choose_drawing(asked, answers, session_.utf8());
        if (drawing_ == terminal::Drawing::ascii)
            session_.ascii_only();
        choice_ = terminal::choice_line(asked, drawing_, answers, probed_);
        if (drawing_ != terminal::Drawing::sixel && drawing_ != terminal::Drawing::kitty)
            return;
        // Told nothing of its cells, a terminal asked for pixels gets the
        // common 8 × 16.
        cell_ = answers.cell_width > 0 ? terminal::Cell{answers.cell_width, answers.cell_height} : terminal::Cell{8, 16};
        if (!link_.open()) {
            drawing_ = session_.utf8() ? terminal::Drawing::braille : terminal::Drawing::ascii;
            choice_ = terminal::choice_line(asked, drawing_, answers, probed_) + " (no way to send it pictures)";
            return;
        }
        pixels_ = drawing_ == terminal::Drawing::sixel ? terminal::sixel_drawing(answers) : terminal::kitty_drawing();
        // A terminal that has it shows each picture whole, never half drawn.
        synchronized_ = answers.synchronized_update >= 1 && answers.synchronized_update <= 3;
        if (drawing_ == terminal::Drawing::sixel && answers.sixel_width > 0) {
            largest_width_ = answers.sixel_width;
            largest_height_ = answers.sixel_height;
        }
    }

    void forget_screen()
    {
        braille_.forget();
        pixels_valid_ = false;
    }

    void draw()
    {
        if (pixels_) {
            waiting_ = true;
            send_pixels();
        } else {
            Picture p{last_width_, last_height_, last_.data(), nullptr, false};
            p.aspect_width = last_aspect_width_;
            p.aspect_height = last_aspect_height_;
            braille_.draw(session_, p, has_panel_text_ ? &panel_text_ : nullptr);
        }
    }

    // --- what the terminal sends ------------------------------------------

    void read_input()
    {
        look_at_signals();
        char buf[4096];
        // A terminal that sends without end still leaves room for the refresh.
        for (int reads = 0; reads < 16; ++reads) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN))
                break;
            const ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n <= 0)
                break;
            input_.add({buf, std::size_t(n)}, Clock::now());
        }
        std::vector<keys::Key> keys;
        std::vector<terminal::PointerReport> reports;
        input_.take(Clock::now(), keys, &reports);
        link_.answered(input_.statuses());
        for (const keys::Key& k : keys)
            queued_.push_back({Event::Kind::key, k});
        for (const terminal::PointerReport& r : reports)
            point(r);
        if (graphics_ && session_.follow_size(fd_)) {
            // Re-fit at once; the picture is redrawn from its copy.
            forget_screen();
            draw();
        }
        if (input_.suspend_asked())
            suspend();
    }

    // Asks the terminal for reports of the pointer while the program reads
    // it, and no longer after.
    void pointer_reports(bool on)
    {
        if (on == reporting_pointer_)
            return;
        reporting_pointer_ = on;
        const std::string_view s = on ? terminal::pointer_reports_on : terminal::pointer_reports_off;
        if (pixels_) {
            // Behind what is on its way: within a picture's string an Esc would end it.
            link_.queue(std::string(s));
            return;
        }
        std::fwrite(s.data(), 1, s.size(), tty_.get());
        std::fflush(tty_.get());
    }

    // A report as the picture's pixel under it; off the picture it goes.
    void point(const terminal::PointerReport& r)
    {
        if (!graphics_ || !wants_pointer_)
            return;
        int x = 0, y = 0;
        if (pixels_ && panel_shown_) {
            if (!pixels_valid_ || !pixel_panel_.pixel_under(r.column, r.line, x, y))
                return;
        } else if (pixels_) {
            // The middle of the cell, in the picture as it was fitted.
            const terminal::PixelFit& f = pixel_fit_;
            const int64_t px = (int64_t(r.column) - f.column) * pixel_cell_.width + pixel_cell_.width / 2;
            const int64_t py = (int64_t(r.line) - f.line) * pixel_cell_.height + pixel_cell_.height / 2;
            if (!pixels_valid_ || f.too_small || px < 0 || py < 0 || px >= f.width || py >= f.height)
                return;
            x = int(px * last_width_ / f.width);
            y = int(py * last_height_ / f.height);
        } else if (braille_.layout().used) {
            if (!terminal::pixel_under(braille_.layout(), panel_text_, r.column, r.line, x, y))
                return;
        } else {
            const terminal::Fit& f = braille_.whole();
            if (f.columns <= 0 || f.rows <= 0 || r.column < f.left || r.line < f.top ||
                r.column >= f.left + f.columns || r.line >= f.top + f.rows)
                return;
            x = int((int64_t(r.column - f.left) * 2 + 1) * last_width_ / (2 * int64_t(f.columns)));
            y = int((int64_t(r.line - f.top) * 2 + 1) * last_height_ / (2 * int64_t(f.rows)));
        }
        if (r.wheel != 0)
            queued_.push_back({Event::Kind::wheel, {}, x, y, pointer_buttons_, r.wheel});
        else {
            pointer_buttons_ = r.buttons;
            queued_.push_back({Event::Kind::pointer, {}, x, y, r.buttons});
        }
    }

    // Waits, within a bound, for the answers the terminal still owes, and
    // reads them away.
    void read_away_answers()
    {
        for (;;) {
            link_.answered(input_.statuses());
            const bool probe_owed = probed_ && input_.device_attributes() == 0;
            const bool status_owed = pixels_ && link_.owes_answer();
            if (!probe_owed && !status_owed)
                return;
            auto until = Clock::time_point::min();
            if (probe_owed)
                until = std::max(until, probed_at_ + probe_owed_time);
            if (status_owed)
                until = std::max(until, link_.owed_until());
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
            if (left <= 0)
                return;
            pollfd p{fd_, POLLIN, 0};
            const int ready = ::poll(&p, 1, int(std::min<long long>(left, 100)));
            if (ready < 0 && errno != EINTR)
                return;
            char buf[4096];
            if (ready > 0) {
                const ssize_t n = ::read(fd_, buf, sizeof buf);
                if (n <= 0)
                    return;
                input_.add({buf, std::size_t(n)}, Clock::now());
            }
            // Keys typed meanwhile are kept: after Ctrl+Z and `fg` they are the run's still.
            std::vector<keys::Key> keys;
            input_.take(Clock::now(), keys);
            for (const keys::Key& k : keys)
                queued_.push_back({Event::Kind::key, k});
        }
    }

    void look_at_signals()
    {
        if (terminal::SuspendHandling::continued()) {
            // Stopped by someone else: whatever ran meanwhile may have
            // changed the modes and written over the picture.
            if (graphics_)
                session_.program_modes_again();
            take_again();
        }
    }

    // --- pixels ---------------------------------------------------------

    // Sends the waiting picture once the terminal has drawn the last one: a
    // picture that comes meanwhile takes the place of the one waiting.
    void send_pixels()
    {
        if (!pixels_)
            return;
        // What is still to go goes on, whether or not a picture waits.
        const auto now = Clock::now();
        if (link_.busy(now) || !graphics_ || !waiting_)
            return;
        waiting_ = false;
        std::string out;
        const terminal::Size& size = session_.size();
        terminal::Cell cell = terminal::system_cell(fd_);
        if (cell.width == 0)
            cell = cell_;
        const terminal::PixelFit f = terminal::fit_pixels(size.columns, size.lines, cell.width, cell.height,
                                                          size.lines - pixels_->lines_kept_free(), largest_width_,
                                                          largest_height_, last_aspect_width_, last_aspect_height_);
        if (has_panel_text_ && !size.too_large) {
            const terminal::PixelPanelLayout l =
                terminal::pixel_panel_layout(size.columns, size.lines, cell.width, cell.height,
                                             size.lines - pixels_->lines_kept_free(), panel_text_, largest_width_,
                                             largest_height_);
            if (l.used) {
                send_panel(l, cell, now);
                return;
            }
        }
        const char* notice = terminal::size_notice(size, f.too_small);
        if (!pixels_valid_ || !(f == pixel_fit_) || panel_shown_) {
            // A clean screen: after the text mode curses brings back the
            // alternate screen with it.
            if (pixels_valid_)
                pixels_->remove(out);
            session_.clear(notice, true);
            session_.update();
            if (!begun_)
                pixels_->begin(out);
            begun_ = true;
            pixel_fit_ = f;
            pixel_cell_ = cell;
            pixels_valid_ = true;
            panel_shown_ = false;
            shown_.width = 0;
        }
        if (notice == nullptr) {
            terminal::scale({last_width_, last_height_, last_.data(), &last_palette_, false}, f.base_width,
                            f.base_height, picture_);
            if (picture_ == shown_) {
                link_.queue(out);
                return;
            }
            char at[32];
            std::snprintf(at, sizeof at, "\x1b[%d;%dH", f.line + 1, f.column + 1);
            out += at;
            if (!pixels_->draw(picture_, f.factor, out))
                return;
            if (synchronized_)
                out = "\x1b[?2026h" + out + "\x1b[?2026l";
            std::swap(picture_, shown_);
            link_.queue(out);
            link_.ask_status(now);
            return;
        }
        link_.queue(out);
    }

    // Explore mode's page and the panel's insets as pictures, the panel's
    // text as the terminal's characters: all of it written as one update,
    // on the link after what went before, so that no text falls inside a
    // picture's string.
    void send_panel(const terminal::PixelPanelLayout& l, terminal::Cell cell, Clock::time_point now)
    {
        const Picture picture{last_width_, last_height_,        last_.data(), &last_palette_,
                              false,       last_aspect_width_, last_aspect_height_};
        const std::vector<terminal::CellRect> insets = terminal::panel_insets(picture, panel_text_);
        std::string out;
        if (!pixels_valid_ || !panel_shown_ || pixel_panel_.moved(l, insets, cell.width, cell.height)) {
            if (pixels_valid_)
                pixels_->remove(out);
            session_.clear(nullptr, true);
            session_.update();
            if (!begun_)
                pixels_->begin(out);
            begun_ = true;
            pixel_panel_.forget();
            pixel_cell_ = cell;
            pixels_valid_ = true;
            panel_shown_ = true;
        }
        terminal::PixelPanel::Colours colours;
        for (int c = 0; c < 16; ++c)
            colours[std::size_t(c)] = session_.colour_bytes(c);
        std::string update;
        if (!pixel_panel_.draw(picture, panel_text_, l, insets, cell.width, cell.height, *pixels_, colours, update) ||
            update.empty()) {
            link_.queue(out);
            return;
        }
        if (synchronized_)
            update = "\x1b[?2026h" + update + "\x1b[?2026l";
        link_.queue(out + update);
        link_.ask_status(now);
    }

    // The picture off the screen and the terminal's modes as they were, before
    // curses leaves the alternate screen: nothing of ours stays after.
    void leave_pixels()
    {
        if (!pixels_)
            return;
        const auto until = Clock::now() + drain_time;
        link_.drain(until);
        std::string out;
        if (begun_) {
            pixels_->remove(out);
            pixels_->end(out);
            out += "\x1b[H\x1b[2J";
        }
        begun_ = false;
        pixels_valid_ = false;
        panel_shown_ = false;
        link_.queue(out);
        link_.drain(until);
        link_.drop();
    }

    std::unique_ptr<std::FILE, CloseFile> tty_;
    int fd_;
    TerminalGraphics asked_;
    void (*tell_)(std::string_view);
    std::string choice_;  // how it draws and why, for tell_
    bool opened_ = false;
    // Resizes end waits; set before the screen library starts, which then leaves the signal alone.
    Handling resize_{SIGWINCH, on_resize};
    terminal::Session session_;
    terminal::Input input_;
    std::vector<Event> queued_;
    bool probed_ = false;
    Clock::time_point probed_at_{};
    bool graphics_ = false;  // the alternate screen shows the picture
    std::vector<uint8_t> last_;
    int last_width_ = 0, last_height_ = 0;
    raster::Palette last_palette_ = raster::default_palette;
    int last_aspect_width_ = 4, last_aspect_height_ = 3;
    bool wants_pointer_ = false;      // the program reads the pointer
    bool reporting_pointer_ = false;  // the terminal was asked to report it
    int pointer_buttons_ = 0;
    // Explore mode's panel as text, a copy as the picture's.
    bool has_panel_text_ = false;
    TextCells panel_text_{};
    std::vector<char> panel_chars_;
    std::vector<uint8_t> panel_colours_;
    terminal::Braille braille_;
    // Drawing in pixels: how, where, and what is on its way.
    terminal::Drawing drawing_ = terminal::Drawing::braille;
    std::unique_ptr<terminal::PixelDrawing> pixels_;
    terminal::Link link_;
    terminal::Cell cell_{};
    bool synchronized_ = false;  // each picture inside a synchronized update
    int largest_width_ = 2560, largest_height_ = 1920;  // the largest image the terminal takes
    terminal::PixelFit pixel_fit_{};
    terminal::Cell pixel_cell_{8, 16};  // the cells it was fitted to
    bool pixels_valid_ = false;
    // Explore mode's panel as text beside the pictures, rather than in one.
    bool panel_shown_ = false;
    terminal::PixelPanel pixel_panel_;
    Image picture_, shown_;
    bool begun_ = false;    // the terminal is set up for pictures
    bool waiting_ = false;  // a picture waits to be sent
    // Keys one at a time and unechoed in the text mode, output as the shell
    // has it: the program's lines need their carriage returns.
    std::optional<RawMode> keys_mode_;
    // Ctrl+Z is ours, taken before curses would take it: its own handling
    // brings the picture back on resuming even when the text mode was shown.
    std::optional<terminal::SuspendHandling> suspend_;
};

}  // namespace

std::unique_ptr<Target> open_terminal(const DisplaySettings& settings, std::string& why)
{
    // Wide characters follow the user's locale; numbers and messages stay C.
    std::setlocale(LC_CTYPE, "");
    int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        why = std::string("no terminal to draw in (/dev/tty: ") + std::strerror(errno) +
              "); run it from a terminal, or use --headless";
        return nullptr;
    }
    std::unique_ptr<std::FILE, CloseFile> tty(fdopen(fd, "r+"));
    if (!tty) {
        ::close(fd);
        why = std::string("cannot use the terminal: ") + std::strerror(errno);
        return nullptr;
    }
    const char* term = std::getenv("TERM");
    if (term == nullptr || *term == '\0') {
        why = "TERM is not set, so the terminal's kind is unknown; set it (e.g. TERM=xterm-256color)";
        return nullptr;
    }
    auto t = std::make_unique<Terminal>(std::move(tty), settings.terminal_graphics, settings.tell);
    if (!t->open(term, why))
        return nullptr;
    return t;
}
