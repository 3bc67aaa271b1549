// The terminal display: the page in braille characters on the terminal's
// alternate screen, through ncursesw on the controlling terminal, so that
// standard output stays the program's own. The text mode is the terminal's
// normal screen, where the program's lines stay in the scrollback.
#include "targets/terminal.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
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

using terminal::Handling;
using terminal::HoldStop;

class Terminal final : public Target, public terminal::Suspendable {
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
    }

    void present(const Picture& picture) override
    {
        HoldStop hold;
        set_term(screen_.get());
        if (picture.text) {
            if (graphics_) {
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
            leave_screen_at_once(fd_, leaving_);
        }
        last_.assign(picture.pixels, picture.pixels + std::size_t(picture.width) * std::size_t(picture.height));
        last_width_ = picture.width;
        last_height_ = picture.height;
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

    // The terminal as it was before: modes, cursor, normal screen.
    void give_back()
    {
        if (graphics_)
            endwin();
        else
            reset_shell_mode();
    }

    void take_again()
    {
        if (graphics_) {
            drawn_valid_ = false;
            draw();  // after endwin this brings back the program's modes too
        } else {
            keys_mode_->apply();
        }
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

std::unique_ptr<Target> open_terminal(const DisplaySettings&, std::string& why)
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
