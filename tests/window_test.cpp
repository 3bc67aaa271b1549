// The real program in a real window: an X server of its own (Xvfb), keys
// typed with xdotool, the window's pictures taken with ImageMagick's import
// and compared with the pictures a headless run wrote.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <fcntl.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <thread>

#include "pc/font.h"
#include "run.h"

namespace {

const std::string vantrel = VANTREL_BINARY;
const std::string title = "The Vantrel show\ncoded by Velkaris\ne-mail : velkaris@example.org\n";
const std::string failure = "\nBGI Error: Graphics not initialized (use 'initgraph')\n\n";
// Pictures a headless run shows: the title page first; show_0's last picture,
// on screen while it waits for a key, after the circle and its 180 frames,
// one of which looks like the one before it and so is no picture of its own.
constexpr int title_frame = 1;
constexpr int show_0_last_frame = 181;

using clock_type = std::chrono::steady_clock;
using std::chrono::milliseconds;

bool on_path(const std::string& tool)
{
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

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

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    const uint8_t* at(int x, int y) const { return &rgb[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3]; }
};

std::optional<Image> read_png(const std::string& path)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str()))
        return std::nullopt;
    png.format = PNG_FORMAT_RGB;
    Image img;
    img.width = int(png.width);
    img.height = int(png.height);
    img.rgb.resize(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, img.rgb.data(), 0, nullptr))
        return std::nullopt;
    return img;
}

// How far a picture of the window is from `frame` shown at 4:3 (or the
// shape given), scaled with sharp pixels and letterboxed: the pixels that
// differ from the source pixel under them (renderers may round the borders
// of stretched pixels either way). -1 when the frame is blank, which would
// prove nothing.
long misplaced(const Image& window, const Image& frame, int aspect_width = 4, int aspect_height = 3)
{
    int rw = window.width, rh = window.width * aspect_height / aspect_width;
    if (rh > window.height) {
        rh = window.height;
        rw = rh * aspect_width / aspect_height;
    }
    const int rx = (window.width - rw) / 2, ry = (window.height - rh) / 2;
    long lit = 0, bad = 0;
    for (int y = 0; y < window.height; ++y)
        for (int x = 0; x < window.width; ++x) {
            const uint8_t* got = window.at(x, y);
            auto same = [&](int sx, int sy) {
                if (sx < 0 || sy < 0 || sx >= frame.width || sy >= frame.height)
                    return false;
                const uint8_t* want = frame.at(sx, sy);
                return got[0] == want[0] && got[1] == want[1] && got[2] == want[2];
            };
            const bool edge = x == rx - 1 || x == rx || x == rx + rw - 1 || x == rx + rw || y == ry - 1 ||
                              y == ry || y == ry + rh - 1 || y == ry + rh;
            if (edge && (rx > 0 || ry > 0))
                continue;  // where the bars begin is the renderer's rounding
            if (x < rx || y < ry || x >= rx + rw || y >= ry + rh) {
                bad += got[0] || got[1] || got[2];  // the letterbox is black
                continue;
            }
            // The source pixel under this one; at the border between two
            // stretched pixels, either of them.
            const double fx = (x - rx + 0.5) * frame.width / rw, fy = (y - ry + 0.5) * frame.height / rh;
            const int sx = int(fx), sy = int(fy);
            const int ax = fx - sx < 0.1 ? sx - 1 : fx - sx > 0.9 ? sx + 1 : sx;
            const int ay = fy - sy < 0.1 ? sy - 1 : fy - sy > 0.9 ? sy + 1 : sy;
            const uint8_t* want = frame.at(sx, sy);
            lit += want[0] || want[1] || want[2];
            if (!same(sx, sy) && !same(ax, sy) && !same(sx, ay) && !same(ax, ay))
                ++bad;
        }
    return lit == 0 ? -1 : bad;
}

// The pictures of a headless run in the page's own pixels, which the window
// must show as they are.
const Image& headless_frame(int n)
{
    static std::string dir;
    static std::map<int, Image> frames;
    if (dir.empty()) {
        // Standard output on the screen, as in the window runs, so that the
        // text screen holds the title.
        dir = temp_dir();
        EXPECT_EQ(std::system((vantrel + " --headless --aspect square --frames " + dir + " </dev/null >/dev/null").c_str()), 0);
    }
    if (!frames.count(n)) {
        char name[32];
        std::snprintf(name, sizeof name, "/%06d.png", n);
        frames[n] = read_png(dir + name).value_or(Image{});
    }
    return frames[n];
}

// The program, started from a terminal of its own: its waits for a key watch
// the window, and the text screen holds what it writes.
class Live {
public:
    // quiet_input: standard input is a pipe that stays open and says nothing.
    // display: another X display than the test's own.
    // args: the program's options.
    explicit Live(bool quiet_input = false, const std::string& display = "", std::vector<std::string> args = {})
        : dir_(temp_dir())
    {
        int quiet[2] = {-1, -1};
        if (quiet_input && pipe(quiet) != 0)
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
            dup2(quiet_input ? quiet[0] : tty, 0);
            dup2(tty, 1);
            dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
            if (!display.empty())
                setenv("DISPLAY", display.c_str(), 1);
            std::vector<char*> argv{const_cast<char*>(vantrel.c_str())};
            for (auto& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(vantrel.c_str(), argv.data());
            _exit(127);
        }
        if (quiet_input)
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
        const auto until = clock_type::now() + limit;
        while (!status_) {
            int s = 0;
            if (waitpid(pid_, &s, WNOHANG) == pid_)
                status_ = WIFEXITED(s) ? WEXITSTATUS(s) : 128 + WTERMSIG(s);
            else if (clock_type::now() >= until)
                break;
            else
                std::this_thread::sleep_for(milliseconds(10));
        }
        return status_;
    }

    // The window, once it is on screen; "" when none came up.
    std::string window(const std::string& display = "")
    {
        if (window_.empty()) {
            const std::string on = display.empty() ? "" : "DISPLAY=" + display + " ";
            std::string id =
                shell(on + "timeout 10 xdotool search --sync --onlyvisible --name '^Vantrel$' 2>/dev/null");
            window_ = id.substr(0, id.find('\n'));
            if (!window_.empty())
                shell(on + "xdotool windowfocus --sync " + window_ + " 2>/dev/null");
        }
        return window_;
    }

    std::optional<Image> picture()
    {
        const std::string path = dir_ + "/window.png";
        if (std::system(("import -window " + window() + " png:" + path + " 2>/dev/null").c_str()) != 0)
            return std::nullopt;
        return read_png(path);
    }

    // Waits until the window shows `frame` (at 4:3, or the shape given); how long that took.
    std::optional<milliseconds> shows(const Image& frame, milliseconds limit, int aspect_width = 4,
                                      int aspect_height = 3)
    {
        const auto from = clock_type::now();
        while (clock_type::now() - from < limit) {
            if (auto p = picture(); p && misplaced(*p, frame, aspect_width, aspect_height) == 0)
                return std::chrono::duration_cast<milliseconds>(clock_type::now() - from);
            std::this_thread::sleep_for(milliseconds(50));
        }
        return std::nullopt;
    }

    void type(const std::string& keys) { shell("xdotool key --delay 30 " + keys); }
    void in_terminal(const std::string& bytes) { (void)!write(master_, bytes.data(), bytes.size()); }

    // What the window manager sends when the close button is clicked.
    void close_window()
    {
        Display* d = XOpenDisplay(nullptr);
        ASSERT_NE(d, nullptr);
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = Window(std::stoul(window()));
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

private:
    std::string dir_;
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
        for (const char* tool : {"xdotool", "import"})
            if (!on_path(tool))
                GTEST_SKIP() << tool << " is not installed";
    }
};

TEST_F(Window, ShowsTheTitleAndTheFirstSceneAsTheHeadlessRunDrewThem)
{
    const Image& title_page = headless_frame(title_frame);
    const Image& show_0_end = headless_frame(show_0_last_frame);
    Live v;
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
    std::this_thread::sleep_for(milliseconds(500));
    auto waiting = v.picture();
    ASSERT_TRUE(waiting);
    EXPECT_EQ(misplaced(*waiting, show_0_end), 0) << "show_0 did not wait for a key";
    EXPECT_GT(misplaced(*waiting, headless_frame(show_0_last_frame - 1)), 0) << "the comparison sees nothing";
    EXPECT_FALSE(v.ended());

    v.close_window();
    EXPECT_EQ(v.ended(milliseconds(3000)), 0);
    EXPECT_TRUE(v.wrote(title)) << v.out();
    EXPECT_FALSE(v.wrote("Thanks")) << v.out();
    EXPECT_EQ(v.err(), "");
}

TEST_F(Window, AResizedWindowShowsThePictureAgainBetweenBlackBars)
{
    const Image& title_page = headless_frame(title_frame);
    Live v;
    ASSERT_NE(v.window(), "") << v.err();
    ASSERT_TRUE(v.shows(title_page, milliseconds(5000)));
    // The title page waits for a key: nothing new is presented, the window
    // shows its last picture again at the new size.
    for (const char* size : {"1000 500", "500 700"}) {
        shell("xdotool windowsize --sync " + v.window() + " " + size);
        auto took = v.shows(title_page, milliseconds(5000));
        EXPECT_TRUE(took) << "not letterboxed at " << size;
        if (auto p = v.picture(); p && !took)
            std::printf("the window is %dx%d\n", p->width, p->height);
    }
    EXPECT_FALSE(v.ended());
}

TEST_F(Window, TypedKeysEndTheScenesAndAltEnterIsNoKey)
{
    Live v;
    ASSERT_NE(v.window(), "") << v.err();
    // Alt+Enter belongs to the window. The first x leaves the title page and
    // each further one ends a scene after its first pass, so show_3 runs to
    // its end and waits; had the program seen Alt+Enter, it would have ended.
    v.type("alt+Return");
    std::this_thread::sleep_for(milliseconds(300));
    v.type("alt+Return x x x x");
    EXPECT_FALSE(v.ended(milliseconds(3000)));
    v.type("Escape");
    EXPECT_EQ(v.ended(milliseconds(3000)), 0);
    EXPECT_TRUE(v.wrote(title)) << v.out();
    EXPECT_TRUE(v.wrote("Thanks\n")) << v.out();
    EXPECT_EQ(v.err(), "");
}

TEST_F(Window, CtrlCInTheTerminalEndsTheRunAtOnce)
{
    Live v;
    ASSERT_NE(v.window(), "") << v.err();
    v.type("a");
    std::this_thread::sleep_for(milliseconds(700));  // show_0 is animating
    ASSERT_FALSE(v.ended());
    v.in_terminal("\x03");
    EXPECT_EQ(v.ended(milliseconds(2000)), 130);
    EXPECT_TRUE(v.wrote(title)) << v.out();
    EXPECT_EQ(v.err(), "");
}

TEST_F(Window, ClosingTheWindowWhileASceneAnimatesEndsTheRun)
{
    Live v;
    ASSERT_NE(v.window(), "") << v.err();
    v.type("a");
    std::this_thread::sleep_for(milliseconds(700));
    ASSERT_FALSE(v.ended());
    v.close_window();
    EXPECT_EQ(v.ended(milliseconds(2000)), 0);
    EXPECT_EQ(v.err(), "");
}

TEST_F(Window, ClosingTheWindowWhileTheTitleReadsAQuietPipeEndsTheRun)
{
    Live v(true);
    ASSERT_NE(v.window(), "") << v.err();
    std::this_thread::sleep_for(milliseconds(300));
    v.close_window();
    EXPECT_EQ(v.ended(milliseconds(2000)), 0);
    EXPECT_EQ(v.err(), "");
}

// Text of explore mode's panel (beside the page) in a picture it kept, read
// with the font it was written in: `count` cells from a column of a row.
std::string panel_text(const Image& picture, int column, int row, int count)
{
    std::string text;
    if (picture.width != 1280)
        return text;
    for (int col = column; col < column + count; ++col) {
        font::Glyph cell{};
        for (int y = 0; y < font::cell_height; ++y)
            for (int x = 0; x < font::cell_width; ++x) {
                const uint8_t* p = picture.at(640 + col * font::cell_width + x, row * font::cell_height + y);
                if (p[0] || p[1] || p[2])
                    cell[std::size_t(y)] |= uint8_t(0x80 >> x);
            }
        const auto g = std::find(font::ascii.begin(), font::ascii.end(), cell);
        text += g == font::ascii.end() ? '?' : char(' ' + (g - font::ascii.begin()));
    }
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

std::string newest_picture(const std::string& dir)
{
    std::string newest;
    for (int n = 1;; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "/%06d.png", n);
        if (access((dir + name).c_str(), F_OK) != 0)
            return newest;
        newest = dir + name;
    }
}

TEST_F(Window, ExploreModeADragWithTheMouseTurnsTheEye)
{
    const std::string dir = temp_dir(), frames = dir + "/frames";
    Live v(false, "", {"--explore", "--aspect", "square", "--frames", frames});
    ASSERT_NE(v.window(), "") << v.err();
    // The picture as the program drew it last, and theta as its panel says.
    auto latest = [&] { return read_png(newest_picture(frames)).value_or(Image{}); };
    auto theta = [](const Image& i) { return panel_text(i, 26, 4, 14); };
    // The first scene's pyramid with the eye where that scene starts: theta 2.
    const auto until = clock_type::now() + milliseconds(5000);
    while (theta(latest()) != " 2" && clock_type::now() < until)
        std::this_thread::sleep_for(milliseconds(20));
    const Image start = latest();
    ASSERT_EQ(theta(start), " 2");
    ASSERT_TRUE(v.shows(start, milliseconds(5000), 8, 3)) << "the window does not show explore mode";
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
    while (theta(latest()) == " 2" && clock_type::now() < turned)
        std::this_thread::sleep_for(milliseconds(20));
    const Image drawn = latest();
    const std::string now = theta(drawn);
    ASSERT_NE(now, " 2") << "the drag did not turn the eye";
    const float expected = std::fmod(2.0f - float(picture_dx) * 0.5f + 360.0f, 360.0f);
    EXPECT_NEAR(std::stof(now), expected, 0.51) << "the drag turned the eye to theta " << now;
    // And the window shows the picture the program drew for it.
    EXPECT_TRUE(v.shows(drawn, milliseconds(5000), 8, 3)) << "the window does not show the turned eye";
    EXPECT_GT(misplaced(*v.picture(), start, 8, 3), 0) << "the comparison sees nothing";

    v.type("Escape");
    EXPECT_EQ(v.ended(milliseconds(3000)), 0);
    EXPECT_EQ(v.err(), "");
}

// An X server of the test's own, to end under the program's feet.
class Server {
public:
    Server()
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
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char number[16] = {};
        ssize_t n = read(fds[0], number, sizeof number - 1);  // written once it accepts clients
        close(fds[0]);
        if (n > 0)
            display_ = ":" + std::string(number, std::size_t(n - 1));
    }
    ~Server() { end(); }
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;
    const std::string& display() const { return display_; }
    void end()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

private:
    pid_t pid_ = -1;
    std::string display_;
};

TEST_F(Window, ADisplayThatGoesAwayEndsTheRunWithoutHanging)
{
    Server x;
    ASSERT_NE(x.display(), "");
    Live v(false, x.display());
    ASSERT_NE(v.window(x.display()), "") << v.err();
    x.end();
    EXPECT_EQ(v.ended(milliseconds(3000)), 1);
    EXPECT_NE(v.err().find("X connection to " + x.display() + " broken"), std::string::npos) << v.err();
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

}  // namespace

// The tests run on an X server of their own, never on the desktop they were
// started from.
int main(int argc, char** argv)
{
    if (!std::getenv("VANTREL_XVFB") && on_path("xvfb-run")) {
        setenv("VANTREL_XVFB", "1", 1);
        char self[4096];
        ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        if (n <= 0)
            return 1;
        self[n] = 0;
        std::vector<char*> args{const_cast<char*>("xvfb-run"), const_cast<char*>("-a"), const_cast<char*>("-s"),
                                const_cast<char*>("-screen 0 1280x1024x24 -nolisten tcp")};
        args.push_back(self);
        for (int i = 1; i < argc; ++i)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        execvp("xvfb-run", args.data());
        std::perror("xvfb-run");
        return 1;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
