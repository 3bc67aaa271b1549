// The real program in a real window: X servers of its own (Xvfb), with no
// window manager and with one (openbox), keys typed with xdotool, the
// window's pictures taken with ImageMagick's import and compared with the
// pictures a headless run wrote, scaled as the window scales them.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <thread>

#include "pc/font.h"
#include "images.h"
#include "paths.h"
#include "run.h"
#include "x_server.h"

namespace {

const std::string vantrel = VANTREL_BINARY;
const std::string title = "The Vantrel show\ncoded by Velkaris\ne-mail : velkaris@example.org\n";
const std::string failure = "\nBGI Error: Graphics not initialized (use 'initgraph')\n\n";
// Pictures a headless run shows: the title page first; show_0's last picture,
// on screen while it waits for a key, after the circle and its 180 frames,
// one of which looks like the one before it and so is no picture of its own;
// the lattice's last picture, and the farewell.
constexpr int title_frame = 1;
constexpr int show_0_last_frame = 181;
constexpr int show_3_last_frame = 1053;
constexpr int farewell_frame = 1054;

using clock_type = std::chrono::steady_clock;
using std::chrono::milliseconds;

std::string shell(const std::string& command)
{
    std::string out;
    if (std::FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        while (std::size_t n = std::fread(buf, 1, sizeof buf, p))
            out.append(buf, n);
        pclose(p);
    }
    return out;
}

// Polls `condition` until it holds or `limit` passes.
template <typename Condition>
bool eventually(Condition condition, milliseconds limit, milliseconds every = milliseconds(20))
{
    const auto until = clock_type::now() + limit;
    while (!condition()) {
        if (clock_type::now() >= until)
            return false;
        std::this_thread::sleep_for(every);
    }
    return true;
}

// --- what the window should show -----------------------------------------

enum class Scale { sharp, nearest, integer };

struct Area {
    int x, y, w, h;
};

// Where the picture goes in a window: the largest area of its shape
// (4:3, or explore mode's 8:3), centred.
Area four_three(int w, int h, int aspect_width = 4, int aspect_height = 3)
{
    int aw = w, ah = w * aspect_height / aspect_width;
    if (ah > h) {
        ah = h;
        aw = h * aspect_width / aspect_height;
    }
    return {(w - aw) / 2, (h - ah) / 2, aw, ah};
}

// `frame` as a window of `width` × `height` draws it: sharp, a whole
// multiple of every pixel and then a linear scale (sampled at pixel centres)
// to the area; nearest, each pixel the one under its centre; integer, the
// whole multiple alone, between bars.
Photo drawn(const Photo& frame, int width, int height, Scale scale, int aspect_width, int aspect_height)
{
    Photo out{width, height, std::vector<uint8_t>(std::size_t(width) * std::size_t(height) * 3, 0)};
    Area a = four_three(width, height, aspect_width, aspect_height);
    const int kx = std::max(a.w / frame.width, 1), ky = std::max(a.h / frame.height, 1);
    const int mw = kx * frame.width, mh = ky * frame.height;
    if (scale == Scale::integer)
        a = {a.x + (a.w - mw) / 2, a.y + (a.h - mh) / 2, mw, mh};
    const bool smooth = scale == Scale::sharp && (mw != a.w || mh != a.h);
    auto multiple = [&](int x, int y, int c) {
        return double(frame.at(std::clamp(x, 0, mw - 1) / kx, std::clamp(y, 0, mh - 1) / ky)[c]);
    };
    for (int y = 0; y < a.h; ++y)
        for (int x = 0; x < a.w; ++x) {
            uint8_t* px = &out.rgb[(std::size_t(a.y + y) * std::size_t(width) + std::size_t(a.x + x)) * 3];
            for (int c = 0; c < 3; ++c) {
                if (!smooth) {
                    px[c] = frame.at((2 * x + 1) * frame.width / (2 * a.w), (2 * y + 1) * frame.height / (2 * a.h))[c];
                    continue;
                }
                const double u = (x + 0.5) * mw / a.w - 0.5, v = (y + 0.5) * mh / a.h - 0.5;
                const int x0 = int(std::floor(u)), y0 = int(std::floor(v));
                const double tx = u - x0, ty = v - y0;
                const double top = multiple(x0, y0, c) * (1 - tx) + multiple(x0 + 1, y0, c) * tx;
                const double bottom = multiple(x0, y0 + 1, c) * (1 - tx) + multiple(x0 + 1, y0 + 1, c) * tx;
                px[c] = uint8_t(std::lround(top * (1 - ty) + bottom * ty));
            }
        }
    return out;
}

// How many pixels of a picture of the window are not what the scaling draws
// of `frame`. Renderers round a little, and where a sharp picture's pixel
// border falls just between two window pixels, either neighbour may be
// drawn. -1 when the frame is blank, which would prove nothing.
long misplaced(const Photo& window, const Photo& frame, Scale scale = Scale::sharp, int aspect_width = 4,
               int aspect_height = 3)
{
    if (std::none_of(frame.rgb.begin(), frame.rgb.end(), [](uint8_t c) { return c != 0; }))
        return -1;
    auto near = [](const uint8_t* g, const uint8_t* w) {
        for (int c = 0; c < 3; ++c)
            if (std::abs(int(g[c]) - int(w[c])) > 24)
                return false;
        return true;
    };
    const Photo want = drawn(frame, window.width, window.height, scale, aspect_width, aspect_height);
    Area a = four_three(window.width, window.height, aspect_width, aspect_height);
    if (scale == Scale::integer) {
        const int mw = std::max(a.w / frame.width, 1) * frame.width, mh = std::max(a.h / frame.height, 1) * frame.height;
        a = {a.x + (a.w - mw) / 2, a.y + (a.h - mh) / 2, mw, mh};
    }
    // The source pixels a sharp window pixel may show: the one under its
    // centre, and the next when the centre is close to the border.
    auto candidates = [](double f, int size) {
        const int i = int(f);
        std::vector<int> c{i};
        if (f - i < 0.15 && i > 0)
            c.push_back(i - 1);
        if (f - i > 0.85 && i + 1 < size)
            c.push_back(i + 1);
        return c;
    };
    long bad = 0;
    for (int y = 0; y < window.height; ++y)
        for (int x = 0; x < window.width; ++x) {
            const uint8_t* got = window.at(x, y);
            if (near(got, want.at(x, y)))
                continue;
            bool fits = false;
            if (scale != Scale::sharp && x >= a.x && y >= a.y && x < a.x + a.w && y < a.y + a.h)
                for (int sy : candidates((y - a.y + 0.5) * frame.height / a.h, frame.height))
                    for (int sx : candidates((x - a.x + 0.5) * frame.width / a.w, frame.width))
                        fits = fits || near(got, frame.at(sx, sy));
            bad += !fits;
        }
    return bad;
}

// A picture of the text screen with its cursor hidden, as the window shows
// it half the time: the cursor is the cell with nothing but its underline
// (scan lines 13 and 14, eight dots wide).
Photo without_cursor(const Photo& frame)
{
    Photo out = frame;
    if (frame.width != 720 || frame.height != 400)
        return out;
    auto lit = [&](int x, int y) { return frame.at(x, y)[1] != 0; };
    for (int row = 0; row < 25; ++row)
        for (int col = 0; col < 80; ++col) {
            bool cursor = true;
            for (int y = 0; y < 16 && cursor; ++y)
                for (int x = 0; x < 9 && cursor; ++x)
                    cursor = lit(col * 9 + x, row * 16 + y) == ((y == 13 || y == 14) && x < 8);
            if (!cursor)
                continue;
            for (int y = 13; y <= 14; ++y)
                for (int x = 0; x < 8; ++x)
                    std::fill_n(&out.rgb[((std::size_t(row * 16 + y) * 720) + std::size_t(col * 9 + x)) * 3], 3, 0);
        }
    return out;
}

// The pictures of a headless run: in the page's own pixels, which the window
// must show as they are, or at 4:3, as they are kept.
const Photo& headless_frame(int n, const std::string& aspect = "square")
{
    static std::map<std::string, std::string> dirs;
    static std::map<std::pair<std::string, int>, Photo> frames;
    std::string& dir = dirs[aspect];
    if (dir.empty()) {
        // Standard output on the screen, as in the window runs, so that the
        // text screen holds the title.
        dir = temp_dir();
        EXPECT_EQ(std::system((vantrel + " --headless --aspect " + aspect + " --frames " + dir + " </dev/null >/dev/null").c_str()), 0);
    }
    const auto key = std::make_pair(aspect, n);
    if (!frames.count(key)) {
        const std::vector<std::string> shown = frames_in(dir);
        frames[key] = n >= 1 && std::size_t(n) <= shown.size()
                          ? read_photo(shown[std::size_t(n) - 1]).value_or(Photo{})
                          : Photo{};
    }
    return frames[key];
}

// --- X servers, window managers, windows -----------------------------------

// The ordinary geometry of a window: where it is on the screen, its size,
// and the frame a window manager put around it.
struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
    int left = 0, right = 0, top = 0, bottom = 0;
};

std::optional<Geometry> geometry_of(const std::string& display, const std::string& window)
{
    Display* d = XOpenDisplay(display.empty() ? nullptr : display.c_str());
    if (!d || window.empty())
        return std::nullopt;
    const ::Window w = ::Window(std::stoul(window));
    XWindowAttributes a{};
    std::optional<Geometry> g;
    ::Window child = 0;
    if (XGetWindowAttributes(d, w, &a) &&
        XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &a.x, &a.y, &child)) {
        g = Geometry{a.x, a.y, a.width, a.height};
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_FRAME_EXTENTS", False), 0, 4, False, XA_CARDINAL, &type,
                               &format, &items, &after, &data) == Success &&
            items == 4) {
            const long* e = reinterpret_cast<long*>(data);
            g->left = int(e[0]);
            g->right = int(e[1]);
            g->top = int(e[2]);
            g->bottom = int(e[3]);
        }
        if (data)
            XFree(data);
    }
    XCloseDisplay(d);
    return g;
}

// Whether a window manager has taken charge of the display.
bool managed(const std::string& display)
{
    Display* d = XOpenDisplay(display.c_str());
    if (!d)
        return false;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const bool found = XGetWindowProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False),
                                          0, 1, False, XA_WINDOW, &type, &format, &items, &after, &data) == Success &&
                       items == 1;
    if (data)
        XFree(data);
    XCloseDisplay(d);
    return found;
}

// An X server of the test's own, of the given size, and on request a window
// manager on it.
class Server {
public:
    explicit Server(const std::string& size = "1280x1024", bool window_manager = false)
    {
        int fds[2];
        if (pipe(fds) != 0)
            std::abort();
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            const std::string fd = std::to_string(fds[1]);
            const std::string screen = size + "x24";
            // Never reset, never repeating a key (see x_server.h): the wait
            // for the window manager below is a client that comes and goes
            // while openbox connects.
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                   "-noreset", "-r", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        // Written once it accepts clients, a line, in as many writes as it
        // likes (the number and the newline are two): read to its end, or
        // the server's second write finds the pipe closed and it ends.
        std::string number;
        char c = 0;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (c == '\n' && !number.empty())
            display_ = ":" + number;
        if (window_manager && !display_.empty()) {
            wm_log_ = temp_dir() + "/openbox.log";
            wm_ = fork();
            if (wm_ == 0) {
                const int out = open(wm_log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                dup2(out, 1);
                dup2(out, 2);
                setenv("DISPLAY", display_.c_str(), 1);
                execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
                _exit(127);
            }
            // Until it has taken charge, or has ended and said why.
            bool ended = false;
            int status = 0;
            auto in_charge = [&] {
                ended = waitpid(wm_, &status, WNOHANG) == wm_;
                return ended || managed(display_);
            };
            if (!eventually(in_charge, milliseconds(30000)) || ended) {
                ADD_FAILURE() << "openbox on " << display_ << " never took charge ("
                              << (ended ? "it ended, status " + std::to_string(status) : std::string("still running"))
                              << "); it wrote:\n"
                              << read_file(wm_log_);
                if (ended)
                    wm_ = -1;
                display_.clear();
            }
        }
    }
    ~Server() { end(); }
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;
    const std::string& display() const { return display_; }
    void end()
    {
        for (pid_t* p : {&wm_, &pid_})
            if (*p > 0) {
                kill(*p, SIGTERM);
                waitpid(*p, nullptr, 0);
                *p = -1;
            }
    }

private:
    pid_t pid_ = -1;
    pid_t wm_ = -1;
    std::string wm_log_;
    std::string display_;
};

// How the program is started.
struct Start {
    std::vector<std::string> args{};
    std::string display{};  // another X display than the test's own
    std::string folder{};   // its current folder; empty: the test's
    bool quiet_input = false;  // standard input a pipe that stays open and says nothing
};

// The program, started from a terminal of its own: its waits for a key watch
// the window, and the text screen holds what it writes.
class Live {
public:
    explicit Live(const Start& start = {}) : dir_(temp_dir()), display_(start.display)
    {
        int quiet[2] = {-1, -1};
        if (start.quiet_input && pipe(quiet) != 0)
            std::abort();
        quiet_ = quiet[1];
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        grantpt(master_);
        unlockpt(master_);
        const std::string slave = ptsname(master_);
        fcntl(master_, F_SETFL, O_NONBLOCK);
        const std::string err = dir_ + "/err";
        pid_ = fork();
        if (pid_ == 0) {
            setsid();
            int tty = open(slave.c_str(), O_RDWR);  // becomes the controlling terminal
            dup2(start.quiet_input ? quiet[0] : tty, 0);
            dup2(tty, 1);
            dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
            if (!start.display.empty()) {
                setenv("DISPLAY", start.display.c_str(), 1);
                unsetenv("WAYLAND_DISPLAY");
            }
            if (!start.folder.empty() && chdir(start.folder.c_str()) != 0)
                _exit(127);
            std::vector<char*> argv{const_cast<char*>(vantrel.c_str())};
            for (const auto& a : start.args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(vantrel.c_str(), argv.data());
            _exit(127);
        }
        if (start.quiet_input)
            close(quiet[0]);
    }
    ~Live()
    {
        if (pid_ > 0 && !status_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(master_);
        if (quiet_ >= 0)
            close(quiet_);
    }
    Live(const Live&) = delete;
    Live& operator=(const Live&) = delete;

    // The exit status, once it has ended within `limit`.
    std::optional<int> ended(milliseconds limit = milliseconds(0))
    {
        eventually(
            [&] {
                int s = 0;
                if (!status_ && waitpid(pid_, &s, WNOHANG) == pid_)
                    status_ = WIFEXITED(s) ? WEXITSTATUS(s) : 128 + WTERMSIG(s);
                return status_.has_value();
            },
            limit, milliseconds(10));
        return status_;
    }

    // The window, once it is on screen; "" when none came up.
    std::string window()
    {
        if (window_.empty()) {
            std::string id =
                shell(on() + "timeout 10 xdotool search --sync --onlyvisible --name '^Vantrel$' 2>/dev/null");
            window_ = id.substr(0, id.find('\n'));
            if (!window_.empty())
                shell(on() + "xdotool windowfocus --sync " + window_ + " 2>/dev/null");
        }
        return window_;
    }

    std::optional<Geometry> geometry() { return geometry_of(display_, window()); }

    std::optional<Photo> picture()
    {
        const std::string path = dir_ + "/window.png";
        if (std::system((on() + "import -window " + window() + " png:" + path + " 2>/dev/null").c_str()) != 0)
            return std::nullopt;
        return read_photo(path);
    }

    // Waits until the window shows `frame` (at 4:3, or the shape given); how long that took.
    std::optional<milliseconds> shows(const Photo& frame, milliseconds limit, Scale scale = Scale::sharp,
                                      int aspect_width = 4, int aspect_height = 3)
    {
        const auto from = clock_type::now();
        // The text screen's cursor blinks in the window: either way will do.
        const Photo hidden = without_cursor(frame);
        if (eventually(
                [&] {
                    auto p = picture();
                    return p && (misplaced(*p, frame, scale, aspect_width, aspect_height) == 0 ||
                                 (hidden != frame && misplaced(*p, hidden, scale, aspect_width, aspect_height) == 0));
                },
                limit, milliseconds(50)))
            return std::chrono::duration_cast<milliseconds>(clock_type::now() - from);
        return std::nullopt;
    }

    // Waits until the window shows something other than `frame` (whichever
    // way its cursor blinks).
    bool leaves(const Photo& frame, milliseconds limit)
    {
        const Photo hidden = without_cursor(frame);
        return eventually(
            [&] {
                auto p = picture();
                return p && misplaced(*p, frame) != 0 && misplaced(*p, hidden) != 0;
            },
            limit, milliseconds(50));
    }

    // Waits until the window has the size and place of `want`.
    bool placed(const Geometry& want, milliseconds limit = milliseconds(5000))
    {
        return eventually(
            [&] {
                auto g = geometry();
                return g && g->x == want.x && g->y == want.y && g->width == want.width && g->height == want.height;
            },
            limit);
    }

    void type(const std::string& keys) { shell(on() + "xdotool key --delay 30 " + keys); }
    void click() { shell(on() + "xdotool mousemove --window " + window() + " 100 100 click 1"); }
    void resize(const std::string& size) { shell(on() + "xdotool windowsize --sync " + window() + " " + size); }
    void in_terminal(const std::string& bytes) { (void)!write(master_, bytes.data(), bytes.size()); }

    // What the window manager sends when the close button is clicked.
    void close_window()
    {
        Display* d = XOpenDisplay(display_.empty() ? nullptr : display_.c_str());
        ASSERT_NE(d, nullptr);
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = ::Window(std::stoul(window()));
        e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(d, e.xclient.window, False, NoEventMask, &e);
        XCloseDisplay(d);
    }

    // What it wrote to the terminal so far.
    const std::string& out()
    {
        char buf[4096];
        ssize_t n;
        while ((n = read(master_, buf, sizeof buf)) > 0)
            out_.append(buf, std::size_t(n));
        return out_;
    }
    bool wrote(const std::string& lines)
    {
        std::string crlf;
        for (char c : lines)
            crlf += c == '\n' ? "\r\n" : std::string(1, c);
        return out().find(crlf) != std::string::npos;
    }
    std::string err() const { return read_file(dir_ + "/err"); }
    pid_t pid() const { return pid_; }

private:
    std::string on() const { return display_.empty() ? "" : "DISPLAY=" + display_ + " "; }

    std::string dir_;
    std::string display_;
    int master_ = -1;
    int quiet_ = -1;
    pid_t pid_ = -1;
    std::optional<int> status_;
    std::string window_;
    std::string out_;
};

class Window : public testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("VANTREL_XVFB"))
            GTEST_SKIP() << "xvfb-run is not installed";
        for (const char* tool : {"xdotool", "import", "Xvfb", "openbox"})
            if (on_path(tool).empty())
                GTEST_SKIP() << tool << " is not installed";
    }
};

std::string with(bool window_manager) { return window_manager ? "with openbox" : "with no window manager"; }

// --- the window's size, place and scaling --------------------------------

TEST_F(Window, ShowsTheTitleAndTheFirstSceneAsTheHeadlessRunDrewThem)
{
    const Photo& title_page = headless_frame(title_frame);
    const Photo& show_0_end = headless_frame(show_0_last_frame);
    const std::string folder = temp_dir();
    Live v({.folder = folder});
    ASSERT_NE(v.window(), "") << v.err();
    EXPECT_TRUE(v.shows(title_page, milliseconds(5000))) << "the title page is not in the window";
    auto p = v.picture();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->width, 1280);
    EXPECT_EQ(p->height, 960);

    // show_0 runs to its end (about 2.6 s) and waits with its last picture.
    v.type("a");
    auto took = v.shows(show_0_end, milliseconds(15000));
    EXPECT_TRUE(took) << "show_0's last frame never came";
    if (took)
        std::printf("show_0's last frame %lld ms after the key\n", static_cast<long long>(took->count()));
    // Print Screen, taken by the machine while the program waits, saves
    // what the screen shows when it comes: still show_0's end, and the
    // window too. (Without the wait the next scene starts a refresh later.)
    v.type("Print");
    ASSERT_TRUE(eventually([&] { return read_photo(folder + "/vantrel-001.png").has_value(); }, milliseconds(3000)))
        << v.err();
    EXPECT_TRUE(*read_photo(folder + "/vantrel-001.png") == headless_frame(show_0_last_frame, "4:3"))
        << "show_0 did not wait for a key";
    auto waiting = v.picture();
    ASSERT_TRUE(waiting);
    EXPECT_EQ(misplaced(*waiting, show_0_end), 0) << "show_0 did not wait for a key";
    EXPECT_GT(misplaced(*waiting, headless_frame(show_0_last_frame - 1)), 0) << "the comparison sees nothing";
    EXPECT_FALSE(v.ended());

    v.close_window();
    EXPECT_EQ(v.ended(milliseconds(3000)), 0);
    EXPECT_TRUE(v.wrote(title)) << v.out();
    EXPECT_FALSE(v.wrote("Thanks")) << v.out();
    EXPECT_EQ(v.err(), "vantrel: the screen is saved as vantrel-001.png\n");
}

TEST_F(Window, OpensAtTheLargest4To3SizeThatFitsAndAltEnterGoesFullscreenAndBack)
{
    const Photo& title_page = headless_frame(title_frame);
    const struct {
        const char* screen;
        int width, height;
        bool window_manager;
    } table[] = {
        {"1366x768", 1366, 768, false}, {"1366x768", 1366, 768, true},
        {"1920x1080", 1920, 1080, false}, {"1920x1080", 1920, 1080, true},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(std::string(row.screen) + " " + with(row.window_manager));
        Server x(row.screen, row.window_manager);
        ASSERT_NE(x.display(), "");
        Live v({.display = x.display()});
        ASSERT_NE(v.window(), "") << v.err();
        ASSERT_TRUE(v.shows(title_page, milliseconds(5000))) << "the title page is not in the window";
        const auto first = v.geometry();
        ASSERT_TRUE(first);
        const Geometry& g = *first;
        // 4:3 exactly, at most 1280 × 960, and the frame on the screen.
        EXPECT_EQ(g.width % 4, 0);
        EXPECT_EQ(g.height, g.width * 3 / 4);
        EXPECT_LE(g.width, 1280);
        EXPECT_GE(g.x - g.left, 0);
        EXPECT_GE(g.y - g.top, 0);
        EXPECT_LE(g.x + g.width + g.right, row.width);
        EXPECT_LE(g.y + g.height + g.bottom, row.height);
        // The largest such: a size larger by one step would not fit.
        EXPECT_TRUE(g.width == 1280 || g.width + 4 + g.left + g.right > row.width ||
                    g.height + 3 + g.top + g.bottom > row.height)
            << g.width << "x" << g.height << " in a frame of " << g.left << "," << g.right << "," << g.top << ","
            << g.bottom;
        EXPECT_EQ(row.window_manager, g.top > 0) << "the window manager did not frame the window";
        std::printf("%s %s: %dx%d at %d,%d, frame %d %d %d %d\n", row.screen, with(row.window_manager).c_str(),
                    g.width, g.height, g.x, g.y, g.left, g.right, g.top, g.bottom);

        v.type("alt+Return");
        EXPECT_TRUE(v.placed({0, 0, row.width, row.height})) << "not fullscreen";
        EXPECT_TRUE(v.shows(title_page, milliseconds(5000))) << "the picture is not right fullscreen";
        v.type("alt+Return");
        EXPECT_TRUE(v.placed(g)) << "not back where it was";
        EXPECT_TRUE(v.shows(title_page, milliseconds(5000))) << "the picture is not right back in the window";
        EXPECT_FALSE(v.ended());
    }
}

TEST_F(Window, StartsFullscreenWhenAskedAndAltEnterGivesTheWindow)
{
    const Photo& title_page = headless_frame(title_frame);
    for (bool window_manager : {false, true}) {
        SCOPED_TRACE(with(window_manager));
        Server x("1366x768", window_manager);
        ASSERT_NE(x.display(), "");
        Live v({.args = {"--fullscreen"}, .display = x.display()});
        ASSERT_NE(v.window(), "") << v.err();
        EXPECT_TRUE(v.placed({0, 0, 1366, 768})) << "not fullscreen";
        EXPECT_TRUE(v.shows(title_page, milliseconds(5000)));
        v.type("alt+Return");
        EXPECT_TRUE(eventually(
            [&] {
                auto g = v.geometry();
                return g && g->width < 1366 && g->height == g->width * 3 / 4;
            },
            milliseconds(5000)))
            << "no 4:3 window";
        EXPECT_TRUE(v.shows(title_page, milliseconds(5000)));
    }
}

TEST_F(Window, EachScaleDrawsBothModesAsItSays)
{
    // At 1280 × 960: sharp, the page twice over and smoothly to 960 rows;
    // nearest, straight there; integer, 1280 × 700 (and the text screen
    // 720 × 800) between bars.
    for (Scale scale : {Scale::sharp, Scale::nearest, Scale::integer}) {
        const char* name = scale == Scale::sharp ? "sharp" : scale == Scale::nearest ? "nearest" : "integer";
        SCOPED_TRACE(name);
        Live v({.args = {"--scale", name}});
        ASSERT_NE(v.window(), "") << v.err();
        EXPECT_TRUE(v.shows(headless_frame(title_frame), milliseconds(5000), scale));
        v.type("a");
        EXPECT_TRUE(v.shows(headless_frame(show_0_last_frame), milliseconds(15000), scale));
        // Each look is its own: the others' pictures are not this one's.
        auto p = v.picture();
        ASSERT_TRUE(p);
        for (Scale other : {Scale::sharp, Scale::nearest, Scale::integer}) {
            if (other != scale) {
                EXPECT_GT(misplaced(*p, headless_frame(show_0_last_frame), other), 0);
            }
        }
    }
}

TEST_F(Window, AResizedWindowShowsThePictureAgainBetweenBlackBars)
{
    const Photo& title_page = headless_frame(title_frame);
    Live v;
    ASSERT_NE(v.window(), "") << v.err();
    ASSERT_TRUE(v.shows(title_page, milliseconds(5000)));
    // The title page waits for a key: nothing new is presented, the window
    // shows its last picture again at the new size.
    for (const char* size : {"1000 500", "500 700"}) {
        v.resize(size);
        auto took = v.shows(title_page, milliseconds(5000));
        EXPECT_TRUE(took) << "not letterboxed at " << size;
        if (auto p = v.picture(); p && !took)
            std::printf("the window is %dx%d\n", p->width, p->height);
    }
    EXPECT_FALSE(v.ended());
}

// For each lit page pixel with nothing else lit near it: the height of its
// row in the window, in window pixels. It is its weight there (its
// brightness summed over the window pixels around it, a full white pixel
// counting one) over its width, which is the same for every column.
std::vector<double> row_heights(const Photo& window, const Photo& frame)
{
    const Area a = four_three(window.width, window.height);
    const double sx = double(a.w) / frame.width, sy = double(a.h) / frame.height;
    auto lit = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < frame.width && y < frame.height && frame.at(x, y)[1] != 0;
    };
    std::vector<double> heights;
    constexpr int apart = 5;
    for (int y = apart; y + apart < frame.height; ++y)
        for (int x = apart; x + apart < frame.width; ++x) {
            if (!lit(x, y))
                continue;
            bool alone = true;
            for (int dy = -apart; dy <= apart && alone; ++dy)
                for (int dx = -apart; dx <= apart && alone; ++dx)
                    alone = (dx == 0 && dy == 0) || !lit(x + dx, y + dy);
            if (!alone)
                continue;
            double weight = 0;
            for (int wy = a.y + int((y - 2) * sy); wy < a.y + int(std::ceil((y + 3) * sy)); ++wy)
                for (int wx = a.x + int((x - 2) * sx); wx < a.x + int(std::ceil((x + 3) * sx)); ++wx)
                    weight += window.at(wx, wy)[1] / 255.0;
            heights.push_back(weight / sx / (frame.at(x, y)[1] / 255.0));
        }
    return heights;
}

TEST_F(Window, EveryRowOfThePageHasOneHeightInTheWindowAndFullscreen)
{
    // The lattice's last picture: single points on many rows. Sharp, every
    // row is as tall as any other; one step of nearest-neighbour makes rows
    // of two pixels and rows of three at 960, which the same measure sees.
    const Photo& lattice = headless_frame(show_3_last_frame);
    const struct {
        const char* what;
        std::string screen;
        std::vector<std::string> args;
        Scale scale;
        double spread_at_most, spread_at_least;
    } table[] = {
        {"1280 x 960", "1280x1024", {}, Scale::sharp, 0.35, 0},
        {"fullscreen at 1920 x 1080", "1920x1080", {"--fullscreen"}, Scale::sharp, 0.35, 0},
        {"1280 x 960 nearest", "1280x1024", {"--scale", "nearest"}, Scale::nearest, 1.01, 0.9},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.what);
        Server x(row.screen);
        ASSERT_NE(x.display(), "");
        Live v({.args = row.args, .display = x.display()});
        ASSERT_NE(v.window(), "") << v.err();
        ASSERT_TRUE(v.shows(headless_frame(title_frame), milliseconds(5000), row.scale));
        // A key leaves the title page; each further one ends a scene after
        // its first pass, and the lattice runs to its end and waits.
        v.type("a x x x");
        ASSERT_TRUE(v.shows(lattice, milliseconds(10000), row.scale)) << "the lattice's last picture never came";
        auto p = v.picture();
        ASSERT_TRUE(p);
        const std::vector<double> heights = row_heights(*p, lattice);
        ASSERT_GT(heights.size(), 40u);
        const auto [low, high] = std::minmax_element(heights.begin(), heights.end());
        const double tall = double(four_three(p->width, p->height).h) / lattice.height;
        std::printf("%s: %zu rows %.3f to %.3f pixels tall (%.3f on average)\n", row.what, heights.size(), *low, *high,
                    tall);
        EXPECT_LE(*high - *low, row.spread_at_most);
        EXPECT_GE(*high - *low, row.spread_at_least);
        if (row.scale == Scale::sharp) {
            EXPECT_NEAR(*low, tall, 0.25);
            EXPECT_NEAR(*high, tall, 0.25);
        }
    }
}

TEST_F(Window, ASmallWindowKeepsEveryColumnOfTheLines)
{
    // 500 pixels across for the page's 640: one step of nearest-neighbour
    // drops 140 columns, and a near-vertical line goes to dashes. Every lit
    // pixel of the page must still be seen where it belongs.
    const Photo& show_0_end = headless_frame(show_0_last_frame);
    for (Scale scale : {Scale::sharp, Scale::nearest}) {
        const bool sharp = scale == Scale::sharp;
        SCOPED_TRACE(sharp ? "sharp" : "nearest");
        Live v({.args = {"--scale", sharp ? "sharp" : "nearest"}});
        ASSERT_NE(v.window(), "") << v.err();
        v.resize("500 900");
        ASSERT_TRUE(v.shows(headless_frame(title_frame), milliseconds(5000), scale));
        v.type("a");
        ASSERT_TRUE(v.shows(show_0_end, milliseconds(15000), scale)) << "show_0's last frame never came";
        auto p = v.picture();
        ASSERT_TRUE(p);
        const Area a = four_three(p->width, p->height);
        ASSERT_EQ(a.w, 500);
        const double sx = double(a.w) / show_0_end.width, sy = double(a.h) / show_0_end.height;
        int lit = 0, lost = 0;
        for (int y = 0; y < show_0_end.height; ++y)
            for (int x = 0; x < show_0_end.width; ++x) {
                if (show_0_end.at(x, y)[1] == 0)
                    continue;
                ++lit;
                int brightest = 0;
                for (int wy = a.y + int(y * sy); wy < a.y + int(std::ceil((y + 1) * sy)); ++wy)
                    for (int wx = a.x + int(x * sx); wx < a.x + int(std::ceil((x + 1) * sx)); ++wx)
                        brightest = std::max(brightest, int(p->at(wx, wy)[1]));
                lost += brightest < 64;
            }
        std::printf("%s: %d of %d lit pixels lost\n", sharp ? "sharp" : "nearest", lost, lit);
        ASSERT_GT(lit, 500);
        if (sharp)
            EXPECT_EQ(lost, 0);
        else
            EXPECT_GT(lost, 20) << "the measure does not see what nearest-neighbour drops";
    }
}

// --- the farewell ------------------------------------------------------------

TEST_F(Window, TheFarewellStaysUntilAKeyAClickTheCloseButtonOrThreeSeconds)
{
    const Photo& farewell = headless_frame(farewell_frame);
    const struct {
        const char* what;
        void (*act)(Live&);
        // From the farewell to the end: at least, counted from the key that
        // brings it (no later than the farewell); at most, from the farewell
        // seen (no sooner), however long a picture of the window takes.
        milliseconds at_least, at_most;
    } table[] = {
        {"nothing", [](Live&) {}, milliseconds(3000), milliseconds(4500)},
        {"a key", [](Live& v) { v.type("x"); }, milliseconds(0), milliseconds(1000)},
        {"a click", [](Live& v) { v.click(); }, milliseconds(0), milliseconds(1000)},
        {"the close button", [](Live& v) { v.close_window(); }, milliseconds(0), milliseconds(1000)},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.what);
        Live v;
        ASSERT_NE(v.window(), "") << v.err();
        ASSERT_TRUE(v.shows(headless_frame(title_frame), milliseconds(5000)));
        // Through the scenes at once; the lattice waits, Escape ends it.
        v.type("a x x x");
        ASSERT_TRUE(v.shows(headless_frame(show_3_last_frame), milliseconds(10000)));
        const auto asked = clock_type::now();
        v.type("Escape");
        ASSERT_TRUE(v.shows(farewell, milliseconds(3000))) << "Thanks is not seen";
        const auto seen = clock_type::now();
        EXPECT_TRUE(v.wrote("Thanks\n")) << v.out();
        row.act(v);
        EXPECT_EQ(v.ended(milliseconds(6000)), 0);
        const auto end = clock_type::now();
        const auto lasted = std::chrono::duration_cast<milliseconds>(end - seen);
        EXPECT_GE(std::chrono::duration_cast<milliseconds>(end - asked), row.at_least);
        EXPECT_LE(lasted, row.at_most);
        std::printf("%s: the farewell stayed %lld ms\n", row.what, static_cast<long long>(lasted.count()));
        EXPECT_EQ(v.err(), "");
    }
}

TEST_F(Window, TypedKeysEndTheScenesAndAltEnterIsNoKey)
{
    Live v;
    ASSERT_NE(v.window(), "") << v.err();
    // Alt+Enter belongs to the window. The first x leaves the title page and
    // each further one ends a scene after its first pass, so show_3 runs to
    // its end and waits; had the program seen Alt+Enter, it would have ended.
    ASSERT_TRUE(v.shows(headless_frame(title_frame), milliseconds(5000)));
    const auto windowed = v.geometry();
    ASSERT_TRUE(windowed);
    v.type("alt+Return");
    ASSERT_TRUE(v.placed({0, 0, 1280, 1024})) << "Alt+Enter did not go fullscreen";
    v.type("alt+Return");
    ASSERT_TRUE(v.placed(*windowed)) << "Alt+Enter did not come back";
    v.type("x x x x");
    EXPECT_TRUE(v.shows(headless_frame(show_3_last_frame), milliseconds(15000))) << "show_3 did not wait at its end";
    EXPECT_FALSE(v.ended());
    v.type("Escape");
    ASSERT_TRUE(eventually([&] { return v.wrote("Thanks\n"); }, milliseconds(3000))) << v.out();
    v.type("Escape");  // the farewell stays until a key
    EXPECT_EQ(v.ended(milliseconds(2000)), 0);
    EXPECT_TRUE(v.wrote(title)) << v.out();
    EXPECT_EQ(v.err(), "");
}

// --- the PC's Pause and Print Screen -----------------------------------------

struct SceneTrace {
    int key_tests = 0;  // of the first scene
    int getch = 0;      // after it, before the second
};

SceneTrace first_scene(const std::string& trace)
{
    SceneTrace s;
    std::istringstream in(trace);
    std::string line;
    int scenes = 0;
    while (std::getline(in, line)) {
        scenes += line.rfind("initgraph", 0) == 0;
        if (scenes == 1 && line == "bioskey 1")
            ++s.key_tests;
        if (scenes == 1 && line == "getch")
            ++s.getch;
    }
    return s;
}

TEST_F(Window, PauseFreezesThePictureAndTheKeyThatEndsItNeverReachesTheProgram)
{
    const Photo& show_0_end = headless_frame(show_0_last_frame);
    for (bool window_manager : {false, true}) {
        SCOPED_TRACE(with(window_manager));
        Server x("1280x1024", window_manager);
        ASSERT_NE(x.display(), "");
        const std::string trace = temp_dir() + "/trace";
        Live v({.args = {"--trace", trace}, .display = x.display()});
        ASSERT_NE(v.window(), "") << v.err();
        ASSERT_TRUE(v.shows(headless_frame(title_frame), milliseconds(5000)));
        v.type("a");
        // Paused while the first scene animates (it lasts 2.6 s).
        ASSERT_TRUE(eventually(
            [&] {
                auto p = v.picture();
                return p && misplaced(*p, headless_frame(title_frame)) != 0;
            },
            milliseconds(3000)));
        v.type("Pause");
        std::optional<Photo> before, after;
        ASSERT_TRUE(eventually(
            [&] {
                before = after;
                after = v.picture();
                return before && after && *before == *after;
            },
            milliseconds(2000), milliseconds(200)))
            << "the picture never stood still";
        // Looked at for a second (seventy refreshes), it never moves.
        const auto still_until = clock_type::now() + milliseconds(1000);
        std::optional<Photo> later;
        do {
            later = v.picture();
            ASSERT_TRUE(later);
            ASSERT_TRUE(*later == *after) << "the picture moved while paused";
        } while (clock_type::now() < still_until);
        EXPECT_NE(misplaced(*later, show_0_end), 0) << "the scene had ended: nothing to freeze";

        // The key that ends the pause is thrown away: the scene goes on to
        // its end and waits there, rather than ending at once.
        v.type("x");
        EXPECT_TRUE(v.shows(show_0_end, milliseconds(8000))) << "show_0 did not run on to its end";
        v.close_window();
        EXPECT_EQ(v.ended(milliseconds(3000)), 0);
        const SceneTrace s = first_scene(read_file(trace));
        EXPECT_EQ(s.key_tests, 180);
        EXPECT_EQ(s.getch, 1);
        EXPECT_EQ(v.err(), "");
    }
}

TEST_F(Window, PrintScreenSavesWhatTheScreenShowsAt4To3AndIsNoKey)
{
    // Without a window manager: desktops keep Print Screen for their own
    // screenshots (openbox's default keys among them), and the window never
    // gets it there.
    const std::string folder = temp_dir();
    Live v({.folder = folder});
    ASSERT_NE(v.window(), "") << v.err();
    ASSERT_TRUE(v.shows(headless_frame(title_frame), milliseconds(5000)));
    v.type("Print");
    ASSERT_TRUE(eventually([&] { return read_photo(folder + "/vantrel-001.png").has_value(); }, milliseconds(3000)))
        << v.err();
    EXPECT_TRUE(*read_photo(folder + "/vantrel-001.png") == headless_frame(title_frame, "4:3"));
    // The key did not leave the title page: the next Print Screen, taken
    // after it, saves the title page again.
    v.type("Print");
    ASSERT_TRUE(eventually([&] { return read_photo(folder + "/vantrel-002.png").has_value(); }, milliseconds(3000)))
        << v.err();
    EXPECT_TRUE(*read_photo(folder + "/vantrel-002.png") == headless_frame(title_frame, "4:3"));
    EXPECT_TRUE(v.shows(headless_frame(title_frame), milliseconds(3000)));

    v.type("a");
    ASSERT_TRUE(v.shows(headless_frame(show_0_last_frame), milliseconds(15000)));
    v.type("Print Print");
    ASSERT_TRUE(eventually([&] { return read_photo(folder + "/vantrel-004.png").has_value(); }, milliseconds(3000)))
        << v.err();
    for (const char* name : {"/vantrel-003.png", "/vantrel-004.png"}) {
        SCOPED_TRACE(name);
        const auto printed = read_photo(folder + name);
        ASSERT_TRUE(printed);
        EXPECT_EQ(printed->width, 640);
        EXPECT_EQ(printed->height, 480);
        // The second after the first: show_0 still waits for its key.
        EXPECT_TRUE(*printed == headless_frame(show_0_last_frame, "4:3"));
    }
    EXPECT_TRUE(v.shows(headless_frame(show_0_last_frame), milliseconds(3000)));
    v.close_window();
    EXPECT_EQ(v.ended(milliseconds(3000)), 0);
    EXPECT_EQ(v.err(), "vantrel: the screen is saved as vantrel-001.png\n"
                       "vantrel: the screen is saved as vantrel-002.png\n"
                       "vantrel: the screen is saved as vantrel-003.png\n"
                       "vantrel: the screen is saved as vantrel-004.png\n");
}

// --- ending ------------------------------------------------------------------

TEST_F(Window, CtrlCInTheTerminalOrInTheWindowEndsTheRunAtOnce)
{
    const struct {
        const char* where;
        void (*press)(Live&);
    } table[] = {
        {"in the terminal", [](Live& v) { v.in_terminal("\x03"); }},
        {"in the window", [](Live& v) { v.type("ctrl+c"); }},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.where);
        Live v;
        ASSERT_NE(v.window(), "") << v.err();
        ASSERT_TRUE(v.shows(headless_frame(title_frame), milliseconds(5000)));
        v.type("a");
        ASSERT_TRUE(v.leaves(headless_frame(title_frame), milliseconds(5000))) << "show_0 does not animate";
        ASSERT_FALSE(v.ended());
        row.press(v);
        EXPECT_EQ(v.ended(milliseconds(2000)), 130);
        EXPECT_TRUE(v.wrote(title)) << v.out();
        EXPECT_FALSE(v.wrote("Thanks")) << v.out();
        EXPECT_EQ(v.err(), "");
    }
}

// As in the page: the show reads no pointer, and a click is the space bar.
TEST_F(Window, AClickOnTheTitlePageGoesOn)
{
    const std::string trace = temp_dir() + "/trace";
    Live v({.args = {"--trace", trace}});
    ASSERT_NE(v.window(), "") << v.err();
    ASSERT_TRUE(v.shows(headless_frame(title_frame), milliseconds(5000)));
    v.click();
    EXPECT_TRUE(v.shows(headless_frame(show_0_last_frame), milliseconds(15000))) << "the title page stayed";
    v.close_window();
    EXPECT_EQ(v.ended(milliseconds(3000)), 0);
    EXPECT_EQ(first_scene(read_file(trace)).key_tests, 180) << "the click was more than one key";
    EXPECT_EQ(v.err(), "");
}

TEST_F(Window, ClosingTheWindowWhileASceneAnimatesEndsTheRun)
{
    Live v;
    ASSERT_NE(v.window(), "") << v.err();
    ASSERT_TRUE(v.shows(headless_frame(title_frame), milliseconds(5000)));
    v.type("a");
    ASSERT_TRUE(v.leaves(headless_frame(title_frame), milliseconds(5000))) << "show_0 does not animate";
    ASSERT_FALSE(v.ended());
    v.close_window();
    EXPECT_EQ(v.ended(milliseconds(2000)), 0);
    EXPECT_EQ(v.err(), "");
}

TEST_F(Window, ClosingTheWindowWhileTheTitleReadsAQuietPipeEndsTheRun)
{
    Live v({.quiet_input = true});
    ASSERT_NE(v.window(), "") << v.err();
    // Shown, the title page waits for the pipe's first byte.
    ASSERT_TRUE(v.shows(headless_frame(title_frame), milliseconds(5000)));
    v.close_window();
    EXPECT_EQ(v.ended(milliseconds(2000)), 0);
    EXPECT_EQ(v.err(), "");
}

// Text of explore mode's panel (beside the page) in a picture it kept, read
// with the font it was written in: `count` cells from a column of a row.
std::string panel_text(const Photo& picture, int column, int row, int count)
{
    std::string text;
    if (picture.width != 1280)
        return text;
    for (int col = column; col < column + count; ++col) {
        pc::font::Glyph cell{};
        for (int y = 0; y < pc::font::cell_height; ++y)
            for (int x = 0; x < pc::font::cell_width; ++x) {
                const uint8_t* p = picture.at(640 + col * pc::font::cell_width + x, row * pc::font::cell_height + y);
                if (p[0] || p[1] || p[2])
                    cell[std::size_t(y)] |= uint8_t(0x80 >> x);
            }
        const auto g = std::find(pc::font::ascii.begin(), pc::font::ascii.end(), cell);
        text += g == pc::font::ascii.end() ? '?' : char(' ' + (g - pc::font::ascii.begin()));
    }
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

std::string newest_picture(const std::string& dir)
{
    const std::vector<std::string> shown = frames_in(dir);
    return shown.empty() ? "" : shown.back();
}

TEST_F(Window, ExploreModeADragWithTheMouseTurnsTheEye)
{
    const std::string dir = temp_dir(), frames = dir + "/frames";
    Live v({.args = {"--explore", "--aspect", "square", "--frames", frames}});
    ASSERT_NE(v.window(), "") << v.err();
    // The picture as the program drew it last, and theta as its panel says.
    auto latest = [&] { return read_photo(newest_picture(frames)).value_or(Photo{}); };
    auto theta = [](const Photo& i) { return panel_text(i, 26, 4, 14); };
    // The first scene's pyramid seen whole from outside, as explore mode opens: theta 30.
    const auto until = clock_type::now() + milliseconds(5000);
    while (theta(latest()) != " 30" && clock_type::now() < until)
        std::this_thread::sleep_for(milliseconds(20));
    const Photo start = latest();
    ASSERT_EQ(theta(start), " 30");
    ASSERT_TRUE(v.shows(start, milliseconds(5000), Scale::sharp, 8, 3)) << "the window does not show explore mode";
    // The window took the picture's shape, the page with its panel beside it.
    auto first = v.picture();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->width * 3, first->height * 8) << first->width << "x" << first->height;

    // A drag of a sixth of the window's width to the right, over the page:
    // as many pixels of the picture, half a degree of theta each, backwards.
    const int x0 = first->width / 4, y0 = first->height / 2, dx = first->width / 6;
    const int picture_dx = dx * 1280 / first->width;
    shell("xdotool mousemove --window " + v.window() + " " + std::to_string(x0) + " " + std::to_string(y0) +
          " mousedown 1 mousemove --window " + v.window() + " " + std::to_string(x0 + dx) + " " +
          std::to_string(y0 + 1) + " mouseup 1");
    const auto turned = clock_type::now() + milliseconds(5000);
    while (theta(latest()) == " 30" && clock_type::now() < turned)
        std::this_thread::sleep_for(milliseconds(20));
    const Photo drawn = latest();
    const std::string now = theta(drawn);
    ASSERT_NE(now, " 30") << "the drag did not turn the eye";
    const float expected = std::fmod(30.0f - float(picture_dx) * 0.5f + 360.0f, 360.0f);
    EXPECT_NEAR(std::stof(now), expected, 0.51) << "the drag turned the eye to theta " << now;
    // And the window shows the picture the program drew for it.
    EXPECT_TRUE(v.shows(drawn, milliseconds(5000), Scale::sharp, 8, 3)) << "the window does not show the turned eye";
    EXPECT_GT(misplaced(*v.picture(), start, Scale::sharp, 8, 3), 0) << "the comparison sees nothing";

    v.type("Escape");
    EXPECT_EQ(v.ended(milliseconds(3000)), 0);
    EXPECT_EQ(v.err(), "");
}

TEST_F(Window, ADisplayThatGoesAwayEndsTheRunWithoutHanging)
{
    Server x;
    ASSERT_NE(x.display(), "");
    const std::string film = temp_dir() + "/film.gif";
    Live v({.args = {"--record", film}, .display = x.display()});
    ASSERT_NE(v.window(), "") << v.err();
    x.end();
    EXPECT_EQ(v.ended(milliseconds(3000)), 1);
    EXPECT_NE(v.err().find("X connection to " + x.display() + " broken"), std::string::npos) << v.err();
    // What was recorded up to then is a whole film, and said to be cut short.
    const std::string gif = read_file(film);
    EXPECT_EQ(gif.substr(0, 6), "GIF89a");
    EXPECT_TRUE(gif.ends_with(";")) << "no trailer";
    EXPECT_NE(v.err().find("vantrel: the recording " + film + " is incomplete: the display went away\n"),
              std::string::npos)
        << v.err();
}

// Started with standard output closed, the X connection would take its
// descriptor and the title would be written into the X protocol: the run
// would hang there for good.
TEST_F(Window, ClosedStandardOutputIsNotTheDisplaysConnection)
{
    RunResult r = run("/bin/sh", {"-c", "exec timeout -k 5 30 \"$0\" --window --keys 0:a,0:b,0:c,0:d,0:e >&-", vantrel});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
}

TEST_F(Window, ADisplayThatCannotBeReachedTakesTheFailurePath)
{
    for (const auto& args : {std::vector<std::string>{"--window"}, std::vector<std::string>{}}) {
        // No terminal either (run() detaches the program from one).
        RunResult r = run(vantrel, args, "", {"DISPLAY=:987", "WAYLAND_DISPLAY"});
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.out, title + failure);
        EXPECT_NE(r.err.find("cannot open graphics: no display can be reached"), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;  // nothing of SDL's own
    }
}

// An X display that takes connections and never answers them, as a stuck
// server or a dead SSH forwarding does: a socket where X clients look for
// display N, listening, read by nobody. Its lock file keeps the X servers
// other tests start off its number.
class SilentDisplay {
public:
    SilentDisplay()
    {
        for (int n = 600; n < 700 && fd_ < 0; ++n) {
            const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
            const int l = open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0444);
            if (l < 0)
                continue;
            char pid[16];
            (void)!write(l, pid, std::size_t(std::snprintf(pid, sizeof pid, "%10d\n", int(getpid()))));
            close(l);
            sockaddr_un a{};
            a.sun_family = AF_UNIX;
            const std::string path = "/tmp/.X11-unix/X" + std::to_string(n);
            path.copy(a.sun_path + 1, path.size());  // abstract: the first place clients look
            const socklen_t size = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + path.size());
            const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            if (s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&a), size) == 0 && listen(s, 16) == 0) {
                fd_ = s;
                lock_ = lock;
                display_ = ":" + std::to_string(n);
            } else {
                if (s >= 0)
                    close(s);
                unlink(lock.c_str());
            }
        }
    }
    ~SilentDisplay()
    {
        for (int c : taken_)
            close(c);
        if (fd_ >= 0)
            close(fd_);
        if (!lock_.empty())
            unlink(lock_.c_str());
    }
    SilentDisplay(const SilentDisplay&) = delete;
    SilentDisplay& operator=(const SilentDisplay&) = delete;
    const std::string& display() const { return display_; }
    // Whether a client has connected by now (it then waits for an answer).
    bool connected()
    {
        const int c = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c >= 0)
            taken_.push_back(c);
        return !taken_.empty();
    }

private:
    int fd_ = -1;
    std::string lock_, display_;
    std::vector<int> taken_;
};

TEST_F(Window, ADisplayThatNeverAnswersIsGivenUpOrEndedBySignal)
{
    const struct {
        int signal;  // sent once the program waits for the display; 0: none
        std::vector<std::string> args;
    } table[] = {
        {0, {"--window"}},
        {0, {}},  // the window is the default display
        {SIGINT, {"--window"}},
        {SIGTERM, {}},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.signal ? strsignal(row.signal) : "no signal");
        SilentDisplay silent;
        ASSERT_NE(silent.display(), "") << "no display number free";
        const std::string film = temp_dir() + "/film.gif";
        std::vector<std::string> args = row.args;
        args.insert(args.end(), {"--record", film});
        if (!row.signal) {
            // Given up after its few seconds, as a display that is not there
            // is: the title page, and graphics that cannot be opened. (No
            // terminal, whose keyboard the title page would wait for.)
            RunResult r = run(vantrel, args, "", {"DISPLAY=" + silent.display(), "WAYLAND_DISPLAY"});
            EXPECT_EQ(r.status, 255);
            EXPECT_EQ(r.out, title + failure);
            // One line (the default display says why the terminal cannot stand in after it).
            EXPECT_EQ(r.err.rfind("vantrel: cannot open graphics: the display at DISPLAY=" + silent.display() +
                                      " did not answer within 3 s",
                                  0),
                      0u)
                << r.err;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
            const std::string gif = read_file(film);
            EXPECT_EQ(gif.substr(0, 6), "GIF89a");
            EXPECT_TRUE(gif.ends_with(";")) << "no trailer";
        } else {
            Live v({.args = args, .display = silent.display()});
            // Once it has connected, it waits for the answer.
            ASSERT_TRUE(eventually([&] { return silent.connected(); }, milliseconds(5000))) << v.err();
            kill(v.pid(), row.signal);
            // Its status tells the signal from the display's time running out,
            // so the wait may be as long as a loaded machine needs.
            EXPECT_EQ(v.ended(milliseconds(20000)), 128 + row.signal);
            EXPECT_EQ(v.err(), "");
            EXPECT_FALSE(std::filesystem::exists(film)) << "a film of nothing was left";
        }
    }
}

}  // namespace

int main(int argc, char** argv) { return tests_on_own_x_server(argc, argv, "1280x1024x24"); }
