// The terminal display: the page on the terminal's alternate screen, as real
// pixels where the terminal draws them (sixel, the kitty protocol), else in
// braille characters; through ncursesw on the controlling terminal, so that
// standard output stays the program's own. The text mode is the terminal's
// normal screen, where the program's lines stay in the scrollback.
#include "targets/terminal.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "screen/target.h"
#include "targets/raw_mode.h"
#include "targets/terminal_pixels.h"
#include "targets/terminal_suspend.h"


namespace {

struct CloseFile {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
struct DeleteScreen {
    void operator()(SCREEN* s) const { delscreen(s); }
};
struct DeleteWindow {
    void operator()(WINDOW* w) const { delwin(w); }
};

bool capable(const char* name)
{
    char* s = tigetstr(const_cast<char*>(name));
    return s != nullptr && s != reinterpret_cast<char*>(-1);
}

// The bytes that take the terminal from the picture back to how it was,
// as endwin() would send them, for a process that ends where it stands:
// attributes off, the keypad's own codes off, the cursor shown, the normal
// screen. (Their padding, which only slow terminals of old need, is left out.)
std::string leaving_bytes()
{
    std::string bytes;
    for (const char* name : {"sgr0", "rmkx", "cnorm", "rmcup"}) {
        if (!capable(name))
            continue;
        const std::string_view s = tigetstr(const_cast<char*>(name));
        for (std::size_t i = 0; i < s.size(); ++i) {
            if (s.substr(i, 2) == "$<" && s.find('>', i) != std::string_view::npos)
                i = s.find('>', i);
            else
                bytes += s[i];
        }
    }
    return bytes;
}

constexpr short picture_pair = 1;
constexpr const char* too_small = "terminal too small";

using SteadyClock = std::chrono::steady_clock;

// How long the terminal has to answer the questions at start: a terminal
// answers at once, so this is what one that never does costs.
constexpr auto answer_time = std::chrono::milliseconds(300);
// After each picture the terminal is asked for its status: its answer comes
// once it has read every byte before, and no picture is sent until then.
constexpr const char* status_query = "\x1b[5n";
constexpr const char* status_answer = "\x1b[0n";
constexpr int status_key = KEY_MAX + 1;  // the answer, as curses reports it
// A terminal that keeps no answer this long is taken not to give one.
constexpr auto answer_patience = std::chrono::seconds(1);
// At the end, what is still to be sent goes out if the terminal takes it in this time.
constexpr auto drain_time = std::chrono::seconds(2);

// Asks the terminal what it can do; what it answered, or nothing.
std::string ask(int fd)
{
    std::string question = "\x1b" "7";
    question += terminal::queries();
    // Whatever a terminal that understood none of it showed is cleared.
    question += "\x1b" "8" "\x1b[J";
    if (::write(fd, question.data(), question.size()) != ssize_t(question.size()))
        return {};
    std::string replies;
    const auto until = SteadyClock::now() + answer_time;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - SteadyClock::now()).count();
        pollfd p{fd, POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, int(left)) <= 0) {
            tcflush(fd, TCIFLUSH);  // an answer too late would be taken for keys
            break;
        }
        char buf[512];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0)
            break;
        replies.append(buf, std::size_t(n));
        if (terminal::read_answers(replies).device_attributes)
            break;
    }
    return replies;
}

using terminal::Handling;
using terminal::HoldStop;

class Terminal final : public Target, public terminal::Suspendable {
public:
    // Takes the terminal over; `why` says what failed when it could not.
    Terminal(std::unique_ptr<std::FILE, CloseFile> tty, const char* term, TerminalGraphics asked, std::string& why)
        : tty_(std::move(tty)), fd_(fileno(tty_.get()))
    {
        HoldStop hold;
        {
            // curses catches Ctrl+C and kill for itself when nobody else
            // does; the run's own handling must stay the only one.
            Handling interrupt(SIGINT), terminate(SIGTERM);
            screen_.reset(newterm(nullptr, tty_.get(), tty_.get()));
        }
        if (!screen_) {
            why = std::string("the terminal type \"") + term + "\" is not in the terminfo database; set TERM to one that is";
            return;
        }
        if (!capable("cup")) {
            endwin();
            screen_.reset();
            why = std::string("the terminal \"") + term + "\" cannot move its cursor, so it cannot show pictures";
            return;
        }
        utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
        leaving_ = leaving_bytes();
        cbreak();
        noecho();
        curs_set(0);
        leaveok(stdscr, TRUE);
        set_escdelay(25);  // Esc alone is Esc after this long without the rest of a sequence
        // Keys are read through a pad: reading never refreshes a pad, so a
        // key typed on the title page does not bring the picture back.
        keys_.reset(newpad(1, 1));
        keypad(keys_.get(), TRUE);
        nodelay(keys_.get(), TRUE);
        if (has_colors()) {
            start_color();
            bright_ = COLORS >= 16;
            init_pair(picture_pair, short(bright_ ? 15 : COLOR_WHITE), COLOR_BLACK);
            attrs_ = COLOR_PAIR(picture_pair) | (bright_ ? A_NORMAL : A_BOLD);
            wbkgdset(stdscr, ' ' | COLOR_PAIR(picture_pair));
        }
        // Until a picture comes, the terminal shows the program's lines.
        endwin();
        keys_mode_.emplace(fd_);
        choose(asked);
        suspend_.emplace(*this);
    }

    bool opened() const { return screen_ != nullptr; }

    ~Terminal() override
    {
        if (!screen_)
            return;
        HoldStop hold;
        suspend_.reset();
        keys_mode_.reset();
        set_term(screen_.get());
        give_back();
        if (out_fd_ >= 0)
            ::close(out_fd_);
    }

    void present(const Picture& picture) override
    {
        HoldStop hold;
        set_term(screen_.get());
        if (picture.text) {
            if (graphics_) {
                leave_pixels();
                endwin();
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
            drawn_valid_ = false;
            leave_screen_at_once(fd_, leaving_at_once());
        }
        last_.assign(picture.pixels, picture.pixels + std::size_t(picture.width) * std::size_t(picture.height));
        last_width_ = picture.width;
        last_height_ = picture.height;
        last_palette_ = *picture.palette;
        if (pixels_) {
            waiting_ = true;
            send_pixels();
        } else {
            draw();
        }
    }

    void poll(std::vector<Event>& events) override
    {
        HoldStop hold;
        set_term(screen_.get());
        read_keys();
        send_pixels();
        events.insert(events.end(), queued_.begin(), queued_.end());
        queued_.clear();
    }

    void wait(std::chrono::milliseconds timeout) override
    {
        HoldStop hold;
        set_term(screen_.get());
        read_keys();
        send_pixels();
        if (!queued_.empty())
            return;
        // Keys, the terminal's answer, and room for what is still to be sent.
        pollfd p[2] = {{fd_, POLLIN, 0}, {out_fd_, short(unsent() ? POLLOUT : 0), 0}};
        if (awaiting_answer_) {
            const auto left = answer_patience - (SteadyClock::now() - asked_at_);
            timeout = std::clamp(std::chrono::duration_cast<std::chrono::milliseconds>(left),
                                 std::chrono::milliseconds(0), timeout);
        }
        const timespec t{time_t(timeout.count() / 1000), long(timeout.count() % 1000) * 1000000};
        // Ctrl+Z may come while waiting; any signal ends the wait early, so
        // that the machine sees Ctrl+C at once.
        ::ppoll(p, out_fd_ >= 0 ? 2 : 1, &t, &hold.outside());
    }

    bool has_keyboard() const override { return true; }

private:
    // Ctrl+Z: the terminal as it was, stopped until the shell continues us,
    // then the picture back.
    void leave() override
    {
        set_term(screen_.get());
        give_back();
    }

    void come_back() override
    {
        def_shell_mode();  // what the user set meanwhile is what to go back to
        keys_mode_->resume();
        take_again();
    }

    // What gives the terminal back when nothing can unwind (abort()): a
    // picture's string cut short ended, the picture taken off, the pixel
    // modes put back, then as endwin() leaves it.
    std::string leaving_at_once() const
    {
        std::string out;
        if (pixels_) {
            out += "\x1b\\";
            pixels_->remove(out);
            pixels_->end(out);
            out += "\x1b[H\x1b[2J";
        }
        return out + leaving_;
    }

    // The terminal as it was before: modes, cursor, normal screen.
    void give_back()
    {
        if (graphics_) {
            leave_pixels();
            endwin();
        } else {
            reset_shell_mode();
        }
    }

    void take_again()
    {
        if (graphics_) {
            drawn_valid_ = false;
            if (pixels_) {
                waiting_ = true;
                send_pixels();
            } else {
                draw();  // after endwin this brings back the program's modes too
            }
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
            answers = terminal::read_answers(ask(fd_));
            winsize ws{};
            if (ioctl(fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
                if (answers.cell_width <= 0 && answers.area_width > 0) {
                    answers.cell_width = answers.area_width / ws.ws_col;
                    answers.cell_height = answers.area_height / ws.ws_row;
                }
                if (ws.ws_xpixel > 0 && ws.ws_ypixel > 0) {
                    answers.cell_width = ws.ws_xpixel / ws.ws_col;
                    answers.cell_height = ws.ws_ypixel / ws.ws_row;
                }
            }
        }
        drawing_ = terminal::choose_drawing(asked, answers, utf8_);
        if (drawing_ == terminal::Drawing::ascii)
            utf8_ = false;
        if (drawing_ != terminal::Drawing::sixel && drawing_ != terminal::Drawing::kitty)
            return;
        // Told nothing of its cells, a terminal asked for pixels gets the
        // common 8 × 16.
        cell_width_ = answers.cell_width > 0 ? answers.cell_width : 8;
        cell_height_ = answers.cell_height > 0 ? answers.cell_height : 16;
        // Pictures go out through a descriptor of their own that never
        // blocks: the refresh clock never waits for the terminal.
        out_fd_ = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (out_fd_ < 0) {
            drawing_ = utf8_ ? terminal::Drawing::braille : terminal::Drawing::ascii;
            return;
        }
        pixels_ = drawing_ == terminal::Drawing::sixel ? terminal::sixel_drawing(answers) : terminal::kitty_drawing();
        define_key(status_answer, status_key);
    }

    // --- pixels ---------------------------------------------------------

    bool unsent() const { return sent_up_to_ < outbox_.size(); }

    // Writes what the terminal takes now; false when it went away.
    bool send_some()
    {
        while (unsent()) {
            const ssize_t n = ::write(out_fd_, outbox_.data() + sent_up_to_, outbox_.size() - sent_up_to_);
            if (n > 0) {
                sent_up_to_ += std::size_t(n);
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else if (n < 0 && errno == EAGAIN) {
                return true;
            } else {
                outbox_.clear();  // a terminal gone: nothing more to send it
                sent_up_to_ = 0;
                return false;
            }
        }
        outbox_.clear();
        sent_up_to_ = 0;
        return true;
    }

    // Whether the terminal still works on what it was sent.
    bool busy()
    {
        send_some();
        if (unsent())
            return true;
        if (awaiting_answer_ && SteadyClock::now() - asked_at_ > answer_patience) {
            awaiting_answer_ = false;
            asks_status_ = false;  // it does not answer: the descriptor's room alone says
        }
        return awaiting_answer_;
    }

    // Sends the waiting picture once the terminal has drawn the last one: a
    // picture that comes meanwhile takes the place of the one waiting.
    void send_pixels()
    {
        if (!pixels_)
            return;
        if (busy() || !graphics_ || !waiting_)
            return;
        waiting_ = false;
        std::string out;
        const terminal::PixelFit f =
            terminal::fit_pixels(COLS, LINES, cell_width(), cell_height(), LINES - pixels_->lines_kept_free());
        if (!drawn_valid_ || !(f == pixel_fit_)) {
            // A clean screen: after the text mode curses brings back the
            // alternate screen with it.
            if (drawn_valid_)
                pixels_->remove(out);
            werase(stdscr);
            clearok(stdscr, TRUE);
            if (f.too_small)
                mvwaddnstr(stdscr, 0, 0, too_small, std::max(0, COLS));
            wnoutrefresh(stdscr);
            doupdate();
            if (!begun_)
                pixels_->begin(out);
            begun_ = true;
            pixel_fit_ = f;
            drawn_valid_ = true;
            shown_.width = 0;
        }
        if (!f.too_small) {
            terminal::scale({last_width_, last_height_, last_.data(), &last_palette_, false}, f.base_width,
                            f.base_height, picture_);
            if (picture_ == shown_) {
                queue(out);
                return;
            }
            char at[32];
            std::snprintf(at, sizeof at, "\x1b[%d;%dH", f.line + 1, f.column + 1);
            out += at;
            if (!pixels_->draw(picture_, f.factor, out))
                return;
            std::swap(picture_, shown_);
            if (asks_status_) {
                out += status_query;
                awaiting_answer_ = true;
                asked_at_ = SteadyClock::now();
            }
        }
        queue(out);
    }

    void queue(const std::string& bytes)
    {
        outbox_ += bytes;
        send_some();
    }

    // Sends what is unsent, waiting for the terminal at most `until`.
    void drain(SteadyClock::time_point until)
    {
        while (send_some() && unsent()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - SteadyClock::now());
            pollfd p{out_fd_, POLLOUT, 0};
            if (left.count() <= 0 || ::poll(&p, 1, int(left.count())) <= 0)
                break;
        }
    }

    // The picture off the screen and the terminal's modes as they were, before
    // curses leaves the alternate screen: nothing of ours stays after.
    void leave_pixels()
    {
        if (!pixels_)
            return;
        const auto until = SteadyClock::now() + drain_time;
        drain(until);
        std::string out;
        if (begun_) {
            pixels_->remove(out);
            pixels_->end(out);
            out += "\x1b[H\x1b[2J";
        }
        begun_ = false;
        drawn_valid_ = false;
        awaiting_answer_ = false;
        outbox_ += out;
        drain(until);
        outbox_.clear();
        sent_up_to_ = 0;
    }

    // A cell's size in pixels: as the terminal says it now, else as it said at start.
    int cell_width() const
    {
        winsize ws{};
        if (ioctl(fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_xpixel > 0 && ws.ws_col > 0)
            return ws.ws_xpixel / ws.ws_col;
        return cell_width_;
    }
    int cell_height() const
    {
        winsize ws{};
        if (ioctl(fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_ypixel > 0 && ws.ws_row > 0)
            return ws.ws_ypixel / ws.ws_row;
        return cell_height_;
    }

    void look_at_signals()
    {
        if (terminal::SuspendHandling::continued()) {
            // Stopped by someone else: whatever ran meanwhile may have
            // changed the modes and written over the picture.
            if (graphics_) {
                reset_prog_mode();
                clearok(curscr, TRUE);
            }
            take_again();
        }
    }

    void read_keys()
    {
        look_at_signals();
        wint_t c = 0;
        for (;;) {
            int got = wget_wch(keys_.get(), &c);
            if (got == ERR)
                break;
            if (got == KEY_CODE_YES && c == KEY_RESIZE) {
                // Re-fit at once; the picture is redrawn from its copy.
                if (graphics_ && pixels_) {
                    pixel_fit_ = {};
                    waiting_ = true;
                } else if (graphics_) {
                    drawn_valid_ = false;
                    draw();
                }
                continue;
            }
            if (got == KEY_CODE_YES && c == status_key) {
                awaiting_answer_ = false;  // the terminal has the last picture
                continue;
            }
            if (auto k = terminal::pc_key(int(c), got == KEY_CODE_YES))
                queued_.push_back({Event::Kind::key, *k});
        }
    }

    void draw()
    {
        const terminal::Fit f = terminal::fit(COLS, LINES);
        if (!drawn_valid_ || !(f == fit_)) {
            werase(stdscr);
            fit_ = f;
            drawn_.clear();
            drawn_valid_ = true;
            if (f.too_small)
                mvwaddnstr(stdscr, 0, 0, too_small, std::max(0, COLS));
        }
        if (!f.too_small) {
            terminal::dots({last_width_, last_height_, last_.data(), nullptr, false}, f.columns, f.rows, cells_);
            const bool all = drawn_.size() != cells_.size();
            for (int row = 0; row < f.rows; ++row)
                for (int col = 0; col < f.columns; ++col) {
                    const std::size_t i = std::size_t(row) * std::size_t(f.columns) + std::size_t(col);
                    if (all || cells_[i] != drawn_[i])
                        put(f.top + row, f.left + col, cells_[i]);
                }
            drawn_.swap(cells_);
        }
        wnoutrefresh(stdscr);
        doupdate();
    }

    void put(int y, int x, uint8_t dots)
    {
        if (utf8_) {
            const wchar_t ch[2] = {dots ? wchar_t(0x2800 + dots) : L' ', 0};
            cchar_t cc{};
            setcchar(&cc, ch, attrs_ & ~A_COLOR, short(PAIR_NUMBER(attrs_)), nullptr);
            mvwadd_wch(stdscr, y, x, &cc);
        } else {
            // Without wide characters: as many dots, as much ink.
            static constexpr char ramp[] = " .:-=+*#@";
            mvwaddch(stdscr, y, x, chtype(ramp[std::popcount(dots)]) | attrs_);
        }
    }

    std::unique_ptr<std::FILE, CloseFile> tty_;
    std::unique_ptr<SCREEN, DeleteScreen> screen_;
    std::unique_ptr<WINDOW, DeleteWindow> keys_;
    int fd_;
    bool utf8_ = false;
    std::string leaving_;
    bool bright_ = false;
    attr_t attrs_ = A_NORMAL;
    bool graphics_ = false;  // the alternate screen shows the picture
    std::vector<uint8_t> last_;
    int last_width_ = 0, last_height_ = 0;
    raster::Palette last_palette_ = raster::default_palette;
    // Drawing in pixels: how, where, and what is on its way.
    terminal::Drawing drawing_ = terminal::Drawing::braille;
    std::unique_ptr<terminal::PixelDrawing> pixels_;
    int out_fd_ = -1;
    int cell_width_ = 0, cell_height_ = 0;
    terminal::PixelFit pixel_fit_{};
    Image picture_, shown_;
    bool begun_ = false;    // the terminal is set up for pictures
    bool waiting_ = false;  // a picture waits to be sent
    std::string outbox_;    // bytes not yet taken by the terminal, from sent_up_to_ on
    std::size_t sent_up_to_ = 0;
    bool asks_status_ = true;
    bool awaiting_answer_ = false;
    SteadyClock::time_point asked_at_{};
    terminal::Fit fit_{};
    bool drawn_valid_ = false;
    std::vector<uint8_t> drawn_, cells_;
    std::vector<Event> queued_;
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
    auto t = std::make_unique<Terminal>(std::move(tty), term, settings.terminal_graphics, why);
    if (!t->opened())
        return nullptr;
    return t;
}
