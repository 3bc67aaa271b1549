// The terminal display: the page in braille characters on the terminal's
// alternate screen, through ncursesw on the controlling terminal, so that
// standard output stays the program's own. The text mode is the terminal's
// normal screen, where the program's lines stay in the scrollback.
#include "targets/terminal.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <pthread.h>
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

namespace terminal {

std::optional<keys::Key> pc_key(int code, bool function_key)
{
    using keys::extended;
    namespace scan = keys::scan;
    if (!function_key) {
        switch (code) {
        case '\r':
        case '\n':
            return keys::for_char('\r');
        case 127:  // what most terminals send for Backspace
        case 8:
            return keys::for_char(8);
        case '\t':
        case 27:
            return keys::for_char(uint8_t(code));
        case 0:
            return extended(3);  // Ctrl+2
        case 28:
            return keys::Key{28, 43};  // Ctrl+backslash
        case 29:
            return keys::Key{29, 27};  // Ctrl+]
        case 30:
            return keys::Key{30, 7};  // Ctrl+6
        case 31:
            return keys::Key{31, 12};  // Ctrl+minus
        }
        if (code >= 1 && code <= 26)
            return keys::ctrl_letter(char('a' + code - 1));
        if (code < 0)
            return std::nullopt;
        if (code < 128)
            return keys::for_char(uint8_t(code)).value_or(keys::Key{uint8_t(code), 0});
        // A character no key of the PC's keyboard types: a keystroke still.
        return keys::Key{uint8_t(code < 256 ? code : '?'), 0};
    }
    // F1 .. F10 and F11, F12 alone, with Shift, Ctrl and Alt: curses numbers
    // the shifted ones on from F13, Ctrl from F25, Alt from F49.
    if (code >= KEY_F(1) && code <= KEY_F(60)) {
        const int n = code - KEY_F(0);
        const int group = (n - 1) / 12, f = (n - 1) % 12 + 1;
        static constexpr int first[] = {scan::f1, 84, 94, 94, 104};  // Ctrl+Shift as Ctrl
        static constexpr int eleven[] = {scan::f11, 135, 137, 137, 139};
        return extended(uint8_t(f <= 10 ? first[group] + f - 1 : eleven[group] + f - 11));
    }
    switch (code) {
    case KEY_UP:
    case KEY_SR:
        return extended(scan::up);
    case KEY_DOWN:
    case KEY_SF:
        return extended(scan::down);
    case KEY_LEFT:
    case KEY_SLEFT:
        return extended(scan::left);
    case KEY_RIGHT:
    case KEY_SRIGHT:
        return extended(scan::right);
    case KEY_HOME:
    case KEY_SHOME:
    case KEY_A1:
        return extended(scan::home);
    case KEY_END:
    case KEY_SEND:
    case KEY_C1:
        return extended(scan::end);
    case KEY_PPAGE:
    case KEY_SPREVIOUS:
    case KEY_A3:
        return extended(scan::pgup);
    case KEY_NPAGE:
    case KEY_SNEXT:
    case KEY_C3:
        return extended(scan::pgdn);
    case KEY_B2:
        return extended(76);  // the keypad's 5
    case KEY_IC:
    case KEY_SIC:
        return extended(scan::ins);
    case KEY_DC:
    case KEY_SDC:
        return extended(scan::del);
    case KEY_ENTER:
        return keys::for_char('\r');
    case KEY_BACKSPACE:
        return keys::for_char(8);
    case KEY_BTAB:
        return extended(15);  // Shift+Tab
    }
    return std::nullopt;
}

}  // namespace terminal

namespace {

// A signal's handling, put back as it was when this goes.
class Handling {
public:
    Handling(int sig, void (*handler)(int)) : sig_(sig)
    {
        struct sigaction sa{};
        sa.sa_handler = handler;
        sigemptyset(&sa.sa_mask);
        sigaction(sig_, &sa, &saved_);
    }
    explicit Handling(int sig) : sig_(sig) { sigaction(sig_, nullptr, &saved_); }
    ~Handling() { sigaction(sig_, &saved_, nullptr); }
    Handling(const Handling&) = delete;
    Handling& operator=(const Handling&) = delete;

private:
    int sig_;
    struct sigaction saved_{};
};

// Stops the process as Ctrl+Z does without a handler; returns when continued.
void stop_here()
{
    Handling plain(SIGTSTP, SIG_DFL);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    pthread_sigmask(SIG_UNBLOCK, &stop, nullptr);  // a handler runs with its signal held
    std::raise(SIGTSTP);
}

class Terminal;
// The terminal that Ctrl+Z suspends; set while one is open.
Terminal* suspendable = nullptr;
volatile std::sig_atomic_t continued = 0;
extern "C" void on_stop(int);
extern "C" void on_continue(int) { continued = 1; }

// Ctrl+Z waits while the terminal is being worked on: its handler works on
// it too, so it may only run between the terminal's operations.
class HoldStop {
public:
    HoldStop()
    {
        sigset_t stop;
        sigemptyset(&stop);
        sigaddset(&stop, SIGTSTP);
        pthread_sigmask(SIG_BLOCK, &stop, &saved_);
    }
    ~HoldStop() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
    HoldStop(const HoldStop&) = delete;
    HoldStop& operator=(const HoldStop&) = delete;
    // The signals as they were outside: for waiting with Ctrl+Z open.
    const sigset_t& outside() const { return saved_; }

private:
    sigset_t saved_{};
};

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

constexpr short picture_pair = 1;
constexpr const char* too_small = "terminal too small";

class Terminal final : public Target {
public:
    // Takes the terminal over; `why` says what failed when it could not.
    Terminal(std::unique_ptr<std::FILE, CloseFile> tty, const char* term, std::string& why)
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
        enter_text_mode();
        suspendable = this;
    }

    bool opened() const { return screen_ != nullptr; }

    ~Terminal() override
    {
        if (!screen_)
            return;
        HoldStop hold;
        suspendable = nullptr;
        set_term(screen_.get());
        leave();
    }

    void present(const Picture& picture) override
    {
        HoldStop hold;
        set_term(screen_.get());
        if (picture.text_mode()) {
            if (graphics_) {
                endwin();
                graphics_ = false;
                enter_text_mode();
            }
            return;
        }
        if (!graphics_) {
            // The program's lines first, then the picture over them.
            std::fflush(stdout);
            graphics_ = true;
            drawn_valid_ = false;
        }
        last_ = *picture.page;
        draw();
    }

    void poll(std::vector<Event>& events) override
    {
        HoldStop hold;
        set_term(screen_.get());
        read_keys();
        events.insert(events.end(), queued_.begin(), queued_.end());
        queued_.clear();
    }

    void wait(std::chrono::milliseconds timeout) override
    {
        HoldStop hold;
        set_term(screen_.get());
        read_keys();
        if (!queued_.empty())
            return;
        pollfd p{fd_, POLLIN, 0};
        const timespec t{time_t(timeout.count() / 1000), long(timeout.count() % 1000) * 1000000};
        // Ctrl+Z may come while waiting; any signal ends the wait early, so
        // that the machine sees Ctrl+C at once.
        ::ppoll(&p, 1, &t, &hold.outside());
    }

    // Ctrl+Z: the terminal as it was, stopped until the shell continues us,
    // then the picture back. Runs in the signal's handler, never during one
    // of the terminal's own operations.
    void suspend()
    {
        set_term(screen_.get());
        leave();
        stop_here();
        continued = 0;
        def_shell_mode();  // what the user set meanwhile is what to go back to
        come_back();
    }

    bool has_keyboard() const override { return true; }

private:
    void enter_text_mode()
    {
        // Keys one at a time and unechoed, yet output as the shell has it:
        // the program's lines need their carriage returns.
        termios t{};
        if (tcgetattr(fd_, &t) != 0)
            return;
        t.c_lflag &= ~tcflag_t(ICANON | ECHO);
        t.c_cc[VMIN] = 1;
        t.c_cc[VTIME] = 0;
        tcsetattr(fd_, TCSADRAIN, &t);
    }

    // The terminal as it was before: modes, cursor, normal screen.
    void leave()
    {
        if (graphics_)
            endwin();
        else
            reset_shell_mode();
    }

    void come_back()
    {
        if (graphics_) {
            drawn_valid_ = false;
            draw();  // after endwin this brings back the program's modes too
        } else {
            enter_text_mode();
        }
    }

    void look_at_signals()
    {
        if (continued) {
            // Stopped by someone else: whatever ran meanwhile may have
            // changed the modes and written over the picture.
            continued = 0;
            if (graphics_) {
                reset_prog_mode();
                clearok(curscr, TRUE);
            }
            come_back();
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
                if (graphics_) {
                    drawn_valid_ = false;
                    draw();
                }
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
            terminal::dots(last_, f.columns, f.rows, cells_);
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

    // Ctrl+Z is ours, taken before curses would take it: its own handling
    // brings the picture back on resuming even when the text mode was shown.
    Handling stop_{SIGTSTP, on_stop};
    Handling cont_{SIGCONT, on_continue};
    std::unique_ptr<std::FILE, CloseFile> tty_;
    std::unique_ptr<SCREEN, DeleteScreen> screen_;
    std::unique_ptr<WINDOW, DeleteWindow> keys_;
    int fd_;
    bool utf8_ = false;
    bool bright_ = false;
    attr_t attrs_ = A_NORMAL;
    bool graphics_ = false;  // the alternate screen shows the picture
    raster::Page last_{};
    terminal::Fit fit_{};
    bool drawn_valid_ = false;
    std::vector<uint8_t> drawn_, cells_;
    std::vector<Event> queued_;
};

extern "C" void on_stop(int)
{
    const int saved_errno = errno;
    if (suspendable)
        suspendable->suspend();
    else
        stop_here();
    errno = saved_errno;
}

}  // namespace

std::unique_ptr<Target> open_terminal(std::string& why)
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
    auto t = std::make_unique<Terminal>(std::move(tty), term, why);
    if (!t->opened())
        return nullptr;
    return t;
}
