// The real program in real terminals that draw pixels, on an X server of the
// test's own (Xvfb): Debian's xterm as a VT340 (sixel) and Debian's kitty
// (its graphics protocol). Each is left to choose how to draw; what it shows
// is taken with ImageMagick's import and compared, pixel for pixel, with the
// pictures a headless run wrote, at the same size.
//
// Keys are typed into the terminal's window with xdotool: the scenes move on
// when the test says, and in between each waits with its last picture on the
// screen.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <thread>

#include "images.h"
#include "paths.h"
#include "run.h"
#include "x_server.h"

namespace {

const std::string vantrel = VANTREL_BINARY;

using clock_type = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Pictures of a headless run in the pages' own pixels: show_0's and
// show_1's last, each on the screen while its scene waits for a key, and the
// finished sphere.
constexpr int show_0_last = 181, show_1_last = 542, sphere_last = 963;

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

const Photo& headless_frame(int n)
{
    static std::string dir;
    static std::map<int, Photo> frames;
    if (dir.empty()) {
        dir = temp_dir();
        EXPECT_EQ(std::system((vantrel + " --headless --aspect square --frames " + dir + " </dev/null >/dev/null").c_str()), 0);
    }
    if (!frames.count(n)) {
        const std::vector<std::string> shown = frames_in(dir);
        frames[n] = n >= 1 && std::size_t(n) <= shown.size() ? read_photo(shown[std::size_t(n) - 1]).value_or(Photo{})
                                                             : Photo{};
    }
    return frames[n];
}

// Where the picture must be on a terminal of this size: 4:3, a whole multiple
// of 640 × 480 where one fits, else as large as fits; centred, its corner on a
// cell's corner.
struct Place {
    int left, top, width, height, factor;
};
// Explore mode's page and panel: 8:3, twice as wide (`times` 2).
Place place(int columns, int lines, int cell_width, int cell_height, int times = 1)
{
    const int area_width = columns * cell_width, area_height = lines * cell_height;
    int factor = std::min(area_width / (640 * times), area_height / 480), width, height;
    if (factor >= 1) {
        width = 640 * times * factor;
        height = 480 * factor;
    } else {
        factor = 1;
        height = std::min(area_height, area_width * 3 / (4 * times)) / 3 * 3;
        width = height / 3 * 4 * times;
    }
    return {(area_width - width) / 2 / cell_width * cell_width, (area_height - height) / 2 / cell_height * cell_height,
            width, height, factor};
}

// Sixel colours are whole per cents: 0xAA arrives as 171, 0x55 as 84.
uint8_t as_sixel(uint8_t v) { return uint8_t(((v * 100 + 127) / 255 * 255 + 50) / 100); }

// Pixels of the screenshot's text area that differ from `frame` at 4:3 in
// `where` (each pixel the frame's pixel under its centre, at the size before
// the whole multiple), black all around; -1 when the frame is blank.
long differing(const Photo& shot, int area_width, int area_height, const Place& where, const Photo& frame, bool sixel)
{
    const int base_width = where.width / where.factor, base_height = where.height / where.factor;
    long lit = 0, bad = 0;
    for (int y = 0; y < std::min(area_height, shot.height); ++y)
        for (int x = 0; x < std::min(area_width, shot.width); ++x) {
            const uint8_t* got = shot.at(x, y);
            const int px = x - where.left, py = y - where.top;
            if (px < 0 || py < 0 || px >= where.width || py >= where.height) {
                bad += got[0] || got[1] || got[2];
                continue;
            }
            const int bx = px / where.factor, by = py / where.factor;
            const int sx = (2 * bx + 1) * frame.width / (2 * base_width), sy = (2 * by + 1) * frame.height / (2 * base_height);
            const uint8_t* want = frame.at(sx, sy);
            lit += want[0] || want[1] || want[2];
            for (int c = 0; c < 3; ++c)
                if (got[c] != (sixel ? as_sixel(want[c]) : want[c])) {
                    ++bad;
                    break;
                }
        }
    return lit == 0 ? -1 : bad;
}

// A terminal on the test's X server, running the program from a script that
// first notes the terminal's size and afterwards the modes it left.
class Terminal {
public:
    Terminal(const std::string& kind, const std::vector<std::string>& command, const std::string& before = "",
             const std::string& options = "--speed max")
        : kind_(kind), dir_(temp_dir())
    {
        std::ofstream script(dir_ + "/run.sh");
        // Ctrl+C ends the program, not the script (the program gets the
        // default handling back, as a trap is not inherited).
        script << "cd " << dir_ << "\ntrap : INT\n"
               << "perl -e 'open(T, \"<\", \"/dev/tty\") or die; my $w = \"\\0\" x 8;"
                  " ioctl(T, 0x5413, $w) or die; print join(\" \", unpack(\"S4\", $w)), \"\\n\"' > size.tmp\n"
               << "mv size.tmp size\n"
               << (before.empty() ? "" : "printf '" + before + "'\n") << vantrel
               << " --tty " << options << " 2> err\n"
               << "echo $? > status\n"
               // The modes as the program left them, asked of the terminal.
               << "perl -e 'open(T, \"+<\", \"/dev/tty\") or die; system(\"stty raw -echo < /dev/tty\");"
                  " syswrite(T, \"\\e[?80\\$p\\e[?8452\\$p\\e[c\"); my ($r, $in) = (\"\", \"\");"
                  " vec($in, fileno(T), 1) = 1;"
                  " while ($r !~ /\\e\\[\\?[\\d;]*c/ && select(my $ready = $in, undef, undef, 5))"
                  " { sysread(T, my $b, 256) or last; $r .= $b }"
                  " system(\"stty sane < /dev/tty\"); print $r' > modes.tmp\n"
               << "mv modes.tmp modes\n"
               << "exec sleep 600\n";
        script.close();
        pid_ = fork();
        if (pid_ == 0) {
            setpgid(0, 0);
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(open((dir_ + "/terminal.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
            dup2(1, 2);
            std::vector<std::string> args = command;
            args.insert(args.end(), {"-e", "sh", dir_ + "/run.sh"});
            std::vector<char*> argv;
            for (auto& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execvp(argv[0], argv.data());
            _exit(127);
        }
    }
    ~Terminal()
    {
        if (pid_ > 0) {
            kill(-pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // Whether the terminal came up and ran the script, within `limit`.
    bool started(milliseconds limit = milliseconds(20000))
    {
        const auto until = clock_type::now() + limit;
        while (clock_type::now() < until) {
            std::ifstream in(dir_ + "/size");
            if (in >> lines_ >> columns_ >> pixel_width_ >> pixel_height_) {
                window_ = shell("xdotool search --onlyvisible --class " + kind_ + " 2>/dev/null | head -1");
                window_ = window_.substr(0, window_.find('\n'));
                return !window_.empty();
            }
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return false;
            }
            std::this_thread::sleep_for(milliseconds(50));
        }
        return false;
    }
    std::string log() const { return read_file(dir_ + "/terminal.log"); }

    void key(char c) { key(std::string(1, c)); }
    // The main button held from one place of the window to another.
    void drag(int x0, int y0, int x1, int y1)
    {
        const auto at = [&](int x, int y) { return " mousemove --window " + window_ + " " + std::to_string(x) + " " + std::to_string(y); };
        shell("xdotool windowfocus --sync " + window_ + at(x0, y0) + " mousedown 1" + at((x0 + x1) / 2, (y0 + y1) / 2) +
              at(x1, y1) + " mouseup 1 2>/dev/null");
    }
    void key(const std::string& name) { shell("xdotool windowfocus --sync " + window_ + " key " + name + " 2>/dev/null"); }

    // Gives the window a new size in pixels: the terminal makes its lines
    // and columns of it.
    void resize(int width, int height)
    {
        shell("xdotool windowsize " + window_ + " " + std::to_string(width) + " " + std::to_string(height));
        const int cell_width = pixel_width_ / columns_, cell_height = pixel_height_ / lines_;
        columns_ = width / cell_width;
        lines_ = height / cell_height;
        pixel_width_ = columns_ * cell_width;
        pixel_height_ = lines_ * cell_height;
    }

    std::optional<Photo> screenshot(const std::string& keep_as = "")
    {
        const std::string path = dir_ + "/shot.png";
        if (std::system(("import -window " + window_ + " png:" + path + " 2>/dev/null").c_str()) != 0)
            return std::nullopt;
        if (const char* shots = std::getenv("VANTREL_SHOTS"); shots && !keep_as.empty())
            std::system(("cp " + path + " " + shots + "/" + kind_ + "-" + keep_as + ".png").c_str());
        return read_photo(path);
    }

    // Waits until the terminal shows `frame` as the program must fit it;
    // the fewest differing pixels seen when it does not within `limit`.
    long shows(const Photo& frame, bool sixel, const std::string& name, milliseconds limit = milliseconds(20000))
    {
        const int times = frame.width > 2 * frame.height * 4 / 3 ? 2 : 1;  // 8:3
        const Place where = place(columns_, lines_, pixel_width_ / columns_, pixel_height_ / lines_, times);
        long fewest = -2;
        const auto until = clock_type::now() + limit;
        while (clock_type::now() < until) {
            if (auto shot = screenshot()) {
                const long d = differing(*shot, pixel_width_, pixel_height_, where, frame, sixel);
                fewest = fewest < 0 ? d : std::min(fewest, d);
                if (d == 0) {
                    screenshot(name);
                    return 0;
                }
            }
            std::this_thread::sleep_for(milliseconds(100));
        }
        screenshot(name + "-failed");
        return fewest;
    }

    // The program's exit status and the modes it left, once it has ended.
    std::optional<std::pair<int, std::string>> ended(milliseconds limit = milliseconds(20000))
    {
        const auto until = clock_type::now() + limit;
        while (clock_type::now() < until) {
            std::ifstream status(dir_ + "/status");
            int s = -1;
            if (status >> s && access((dir_ + "/modes").c_str(), F_OK) == 0)
                return std::pair{s, read_file(dir_ + "/modes")};
            std::this_thread::sleep_for(milliseconds(50));
        }
        return std::nullopt;
    }
    std::string err() const { return read_file(dir_ + "/err"); }

    int columns_ = 0, lines_ = 0, pixel_width_ = 0, pixel_height_ = 0;

private:
    std::string kind_, dir_;
    pid_t pid_ = -1;
    std::string window_;
};

// No picture left: the text area one colour, the terminal's background,
// below its first two lines (the farewell, and the cursor after it).
// Polled: a terminal under a loaded software renderer may take a while to
// draw its screen again once the image is gone.
bool only_text_left(Terminal& t)
{
    const auto clean = [&t] {
        auto shot = t.screenshot("after");
        if (!shot)
            return false;
        const int from = 2 * t.pixel_height_ / t.lines_;
        const uint8_t* background = shot->at(0, std::min(t.pixel_height_, shot->height) - 1);
        for (int y = from; y < std::min(t.pixel_height_, shot->height); ++y)
            for (int x = 0; x < std::min(t.pixel_width_, shot->width); ++x)
                if (!std::equal(background, background + 3, shot->at(x, y)))
                    return false;
        return true;
    };
    for (int tries = 0; tries < 50; ++tries) {
        if (clean())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

class Terminals : public testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("VANTREL_XVFB"))
            GTEST_SKIP() << "xvfb-run is not installed";
        for (const char* tool : {"xdotool", "import", "perl"})
            if (on_path(tool).empty())
                GTEST_SKIP() << tool << " is not installed";
    }
};

TEST_F(Terminals, XtermAsAVt340ShowsTheScenesInSixelExactlyAndRefitsThemWhenResized)
{
    if (on_path("xterm").empty())
        GTEST_SKIP() << "xterm is not installed";
    // Sixel scrolling off beforehand, as a user may have it: the program
    // must draw all the same, and leave it off.
    Terminal t("XTerm",
               {"xterm", "-ti", "vt340", "-xrm", "XTerm*maxGraphicSize: 2000x2000", "-b", "0", "-fn", "fixed",
                "-geometry", "120x45+0+0"},
               "\\033[?80h");
    if (!t.started())
        GTEST_SKIP() << "xterm did not start: " << t.log();
    ASSERT_EQ(t.columns_, 120);
    t.key('x');  // leaves the title page
    EXPECT_EQ(t.shows(headless_frame(show_0_last), true, "show_0"), 0) << t.err();
    t.key('a');
    EXPECT_EQ(t.shows(headless_frame(show_1_last), true, "show_1"), 0) << t.err();
    // Large enough for twice 640 × 480.
    t.resize(t.pixel_width_ * 220 / 120, t.pixel_height_ * 76 / 45);
    EXPECT_EQ(t.shows(headless_frame(show_1_last), true, "show_1-resized"), 0) << t.err();
    t.key('b');
    EXPECT_EQ(t.shows(headless_frame(sphere_last), true, "sphere"), 0) << t.err();
    t.key('c');
    t.key('d');
    auto end = t.ended();
    ASSERT_TRUE(end) << t.err();
    EXPECT_EQ(end->first, 0) << t.err();
    // Sixel scrolling off as it was; the cursor after images as it was.
    EXPECT_NE(end->second.find("\x1b[?80;1$y"), std::string::npos) << end->second;
    EXPECT_NE(end->second.find("\x1b[?8452;2$y"), std::string::npos) << end->second;
    EXPECT_TRUE(only_text_left(t));
    EXPECT_EQ(t.err(), "");
}

// Explore mode's page and panel in sixel at their 8:3, exactly; the
// pointer's reports asked for on the way never cut a picture's string short.
TEST_F(Terminals, XtermShowsExploreModeAtEightByThreeAndItsPointerTurnsTheEye)
{
    if (on_path("xterm").empty())
        GTEST_SKIP() << "xterm is not installed";
    const std::string dir = temp_dir();
    ASSERT_EQ(std::system((vantrel + " --headless --explore --aspect square --frames " + dir +
                           " </dev/null >/dev/null").c_str()),
              0);
    const std::vector<std::string> frames = frames_in(dir);
    ASSERT_FALSE(frames.empty());
    const std::optional<Photo> start = read_photo(frames.front());
    ASSERT_TRUE(start);
    Terminal t("XTerm",
               {"xterm", "-ti", "vt340", "-xrm", "XTerm*maxGraphicSize: 2000x2000", "-b", "0", "-fn", "fixed",
                "-geometry", "200x60+0+0"},
               "", "--explore");
    if (!t.started())
        GTEST_SKIP() << "xterm did not start: " << t.log();
    EXPECT_EQ(t.shows(*start, true, "explore"), 0) << t.err();
    // A drag on the page: the picture is no longer the one at the start.
    t.drag(t.pixel_width_ / 5, t.pixel_height_ / 2, t.pixel_width_ / 5 + 60, t.pixel_height_ / 2);
    bool turned = false;
    for (const auto until = clock_type::now() + milliseconds(20000); !turned && clock_type::now() < until;)
        turned = t.shows(*start, true, "explore-turning", milliseconds(100)) != 0;
    EXPECT_TRUE(turned) << "the drag did not turn the eye";
    t.key('q');
    auto end = t.ended();
    ASSERT_TRUE(end) << t.err();
    EXPECT_EQ(end->first, 0) << t.err();
    EXPECT_TRUE(only_text_left(t));
    EXPECT_EQ(t.err(), "");
}

TEST_F(Terminals, KittyShowsTheScenesThroughItsGraphicsProtocolExactly)
{
    if (on_path("kitty").empty())
        GTEST_SKIP() << "kitty is not installed";
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    Terminal t("kitty", {"kitty", "--config", "NONE", "-o", "font_size=10", "-o", "window_padding_width=0", "-o",
                         "initial_window_width=1340", "-o", "initial_window_height=1000", "-o",
                         "remember_window_size=no", "-o", "cursor_blink_interval=0", "-o",
                         "placement_strategy=top-left"});
    if (!t.started())
        GTEST_SKIP() << "kitty did not start: " << t.log();
    t.key('x');
    EXPECT_EQ(t.shows(headless_frame(show_0_last), false, "show_0"), 0) << t.err();
    t.key('a');
    EXPECT_EQ(t.shows(headless_frame(show_1_last), false, "show_1"), 0) << t.err();
    t.key('b');
    EXPECT_EQ(t.shows(headless_frame(sphere_last), false, "sphere"), 0) << t.err();
    t.key('c');
    t.key('d');
    auto end = t.ended();
    ASSERT_TRUE(end) << t.err();
    EXPECT_EQ(end->first, 0) << t.err();
    EXPECT_TRUE(only_text_left(t)) << "the image was left on the screen";
    EXPECT_EQ(t.err(), "");
}

// Ctrl+C during a scene: the terminal as it was, in either way of drawing.
TEST_F(Terminals, CtrlCLeavesEachTerminalAsItWas)
{
    const struct {
        const char* kind;
        std::vector<std::string> command;
        bool sixel;
    } terminals[] = {
        {"XTerm", {"xterm", "-ti", "vt340", "-xrm", "XTerm*maxGraphicSize: 2000x2000", "-b", "0", "-geometry",
                   "100x40+0+0"}, true},
        {"kitty", {"kitty", "--config", "NONE", "-o", "window_padding_width=0", "-o", "placement_strategy=top-left",
                   "-o", "initial_window_width=900", "-o", "initial_window_height=700", "-o", "remember_window_size=no"},
         false},
    };
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    int ran = 0;
    for (const auto& terminal : terminals) {
        if (on_path(terminal.command[0]).empty())
            continue;
        Terminal t(terminal.kind, terminal.command);
        if (!t.started())
            continue;
        ++ran;
        t.key('x');
        EXPECT_EQ(t.shows(headless_frame(show_0_last), terminal.sixel, "before-ctrl-c"), 0) << terminal.kind;
        t.key("ctrl+c");
        auto end = t.ended();
        ASSERT_TRUE(end) << terminal.kind;
        EXPECT_EQ(end->first, 130) << terminal.kind;
        if (terminal.sixel) {
            EXPECT_NE(end->second.find("\x1b[?8452;2$y"), std::string::npos) << end->second;
        }
        // The title lines stay on the normal screen: the picture is gone from
        // below them.
        auto shot = t.screenshot("after-ctrl-c");
        ASSERT_TRUE(shot);
        const int from = 4 * t.pixel_height_ / t.lines_;
        const uint8_t* background = shot->at(0, t.pixel_height_ - 1);
        long left = 0;
        for (int y = from; y < t.pixel_height_; ++y)
            for (int x = 0; x < t.pixel_width_; ++x)
                left += !std::equal(background, background + 3, shot->at(x, y));
        EXPECT_EQ(left, 0) << terminal.kind << ": pixels of the picture left";
    }
    if (ran == 0)
        GTEST_SKIP() << "neither xterm nor kitty started";
}

// A terminal that reads nothing (stalled, or at the far end of a link that
// is) holds up no refresh: pictures are dropped, the run keeps its pace.
TEST(TerminalPace, ATerminalThatReadsNothingHoldsUpNoRefresh)
{
    for (const char* drawing : {"sixel", "kitty"}) {
        const std::string frames = temp_dir() + "/frames";
        winsize ws{24, 80, 640, 384};
        int master = -1;
        const pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            setenv("TERM", "xterm-256color", 1);
            execl(vantrel.c_str(), vantrel.c_str(), "--tty", "--tty-graphics", drawing, "--speed", "2", "--keys",
                  "0:x", "--frames", frames.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // At twice the PC's pace the first scene's 180 frames take 1.3 s and
        // the second's 361 another 2.6: well into the second soon, though
        // the terminal took in nothing. (Held up, the run stops within the
        // first scene, where the terminal's buffer is full.)
        auto pictures = [&] {
            int n = 0;
            if (DIR* d = opendir(frames.c_str())) {
                while (dirent* e = readdir(d))
                    n += e->d_name[0] != '.';
                closedir(d);
            }
            return n;
        };
        const auto until = clock_type::now() + milliseconds(8000);
        while (pictures() < 300 && clock_type::now() < until)
            std::this_thread::sleep_for(milliseconds(50));
        EXPECT_GE(pictures(), 300) << drawing;
        kill(pid, SIGTERM);
        // The terminal reads again: the run ends as one ended by a signal does.
        char buf[65536];
        fcntl(master, F_SETFL, O_NONBLOCK);
        int status = 0;
        const auto end_by = clock_type::now() + milliseconds(10000);
        while (waitpid(pid, &status, WNOHANG) == 0 && clock_type::now() < end_by) {
            while (read(master, buf, sizeof buf) > 0) {
            }
            std::this_thread::sleep_for(milliseconds(10));
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM) << drawing << " " << status;
        close(master);
    }
}

}  // namespace

// Each test on an X server of its own; listing the tests needs none.
int main(int argc, char** argv) { return tests_on_own_x_server(argc, argv, "1600x1200x24"); }
