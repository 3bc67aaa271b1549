// How soon explore mode's window shows what a key, a drag or a wheel step
// did, and what it costs while nothing happens. Runs the real program in a
// window on the X display it is given (bench/explore_window_bench.sh gives it
// one of its own), sends events as a user's devices would (XTest), and
// watches the window's pixels for the panel's numbers to change.
//
//   explore_latency VANTREL [ROUNDS]
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using clock_type = std::chrono::steady_clock;
using std::chrono::milliseconds;

Display* x = nullptr;

std::optional<Window> find(Window w, const char* name)
{
    char* title = nullptr;
    if (XFetchName(x, w, &title) && title) {
        const bool found = std::strcmp(title, name) == 0;
        XFree(title);
        XWindowAttributes a{};
        if (found && XGetWindowAttributes(x, w, &a) && a.map_state == IsViewable)
            return w;
    }
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    std::optional<Window> found;
    if (XQueryTree(x, w, &root, &parent, &children, &n)) {
        for (unsigned i = 0; i < n && !found; ++i)
            found = find(children[i], name);
        if (children)
            XFree(children);
    }
    return found;
}

// The window's pixels of explore mode's panel row with rho, theta and phi.
struct Area {
    int x, y, w, h;
};

Area numbers_row(Window w)
{
    XWindowAttributes a{};
    XGetWindowAttributes(x, w, &a);
    // The 1280 × 350 picture at 8:3, letterboxed.
    double sw = a.width, sh = a.width * 3.0 / 8.0;
    if (sh > a.height) {
        sh = a.height;
        sw = sh * 8.0 / 3.0;
    }
    const double ox = (a.width - sw) / 2, oy = (a.height - sh) / 2;
    auto px = [&](double v) { return int(ox + v * sw / 1280); };
    auto py = [&](double v) { return int(oy + v * sh / 350); };
    return {px(640), py(4 * 14), px(1120) - px(640), py(5 * 14) - py(4 * 14)};
}

// The rows of the picked point's way (a step of Enter writes them).
Area point_rows(const Area& numbers)
{
    const double row = numbers.h;
    return {numbers.x, int(numbers.y + 9 * row), numbers.w, int(9 * row)};
}

std::vector<char> grab(Window w, const Area& r)
{
    XImage* img = XGetImage(x, w, r.x, r.y, unsigned(r.w), unsigned(r.h), AllPlanes, ZPixmap);
    if (!img)
        return {};
    std::vector<char> bytes(img->data, img->data + std::size_t(img->bytes_per_line) * std::size_t(img->height));
    XDestroyImage(img);
    return bytes;
}

// Sends `act`, then the time until the area's pixels change; nothing past `limit`.
template <class Act>
std::optional<double> until_changed(Window w, const Area& r, Act act, milliseconds limit = milliseconds(500))
{
    const auto before = grab(w, r);
    act();
    XFlush(x);
    const auto from = clock_type::now();
    while (clock_type::now() - from < limit) {
        if (grab(w, r) != before)
            return std::chrono::duration<double, std::milli>(clock_type::now() - from).count();
        // Looking without a pause would keep the X server from the program's pictures.
        std::this_thread::sleep_for(std::chrono::microseconds(250));
    }
    return std::nullopt;
}

void key(KeySym k)
{
    const KeyCode c = XKeysymToKeycode(x, k);
    XTestFakeKeyEvent(x, c, True, 0);
    XTestFakeKeyEvent(x, c, False, 0);
}

void report(const char* what, std::vector<double> ms, int missed)
{
    std::sort(ms.begin(), ms.end());
    if (ms.empty()) {
        std::printf("  %-34s no change seen\n", what);
        return;
    }
    std::printf("  %-34s median %5.1f ms, min %5.1f, max %5.1f (%zu rounds%s)\n", what, ms[ms.size() / 2], ms.front(),
                ms.back(), ms.size(), missed ? ", some not seen within 500 ms" : "");
}

double cpu_seconds(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string s((std::istreambuf_iterator<char>(stat)), {});
    const auto close = s.rfind(')');
    std::istringstream fields(s.substr(close + 2));
    std::string f;
    double ticks = 0;
    for (int i = 3; fields >> f; ++i)
        if (i == 14 || i == 15)
            ticks += std::stod(f);
    return ticks / double(sysconf(_SC_CLK_TCK));
}

}  // namespace

#include <sstream>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: explore_latency VANTREL [ROUNDS]\n");
        return 2;
    }
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 40;
    x = XOpenDisplay(nullptr);
    if (!x) {
        std::fprintf(stderr, "explore_latency: no X display\n");
        return 1;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        execl(argv[1], argv[1], "--explore", static_cast<char*>(nullptr));
        _exit(127);
    }
    std::optional<Window> w;
    for (int i = 0; i < 500 && !w; ++i) {
        std::this_thread::sleep_for(milliseconds(20));
        w = find(DefaultRootWindow(x), "Vantrel");
    }
    if (!w) {
        std::fprintf(stderr, "explore_latency: no window came up\n");
        kill(pid, SIGKILL);
        return 1;
    }
    XRaiseWindow(x, *w);
    XSetInputFocus(x, *w, RevertToParent, CurrentTime);
    std::this_thread::sleep_for(milliseconds(500));
    const Area r = numbers_row(*w);

    XWindowAttributes a{};
    XGetWindowAttributes(x, *w, &a);
    std::printf("explore mode in a %dx%d window, %d rounds each\n", a.width, a.height, rounds);
    for (const auto& [object, name] : {std::pair{XK_2, "pyramid (show_1)"}, std::pair{XK_3, "sphere (show_2)"}}) {
        until_changed(*w, r, [&] { key(object); }, milliseconds(1000));
        std::printf(" %s\n", name);
        std::vector<double> keys, drags, wheels;
        int missed = 0;
        for (int i = 0; i < rounds; ++i) {
            std::this_thread::sleep_for(milliseconds(37 + i % 13));  // at any phase of the refresh
            if (auto t = until_changed(*w, r, [&] { key(i % 2 ? XK_Left : XK_Right); }))
                keys.push_back(*t);
            else
                ++missed;
        }
        report("key (an arrow) to picture:", keys, missed);
        // A drag: the button held, a few pixels a round.
        Window child;
        int cx = 0, cy = 0;
        XTranslateCoordinates(x, *w, DefaultRootWindow(x), a.width / 4, a.height / 2, &cx, &cy, &child);
        XTestFakeMotionEvent(x, -1, cx, cy, 0);
        XTestFakeButtonEvent(x, 1, True, 0);
        XFlush(x);
        std::this_thread::sleep_for(milliseconds(100));
        missed = 0;
        for (int i = 0; i < rounds; ++i) {
            std::this_thread::sleep_for(milliseconds(37 + i % 13));
            const int to = cx + (i % 2 ? 0 : 6);
            if (auto t = until_changed(*w, r, [&] { XTestFakeMotionEvent(x, -1, to, cy, 0); }))
                drags.push_back(*t);
            else
                ++missed;
        }
        XTestFakeButtonEvent(x, 1, False, 0);
        report("drag step to picture:", drags, missed);
        missed = 0;
        for (int i = 0; i < rounds; ++i) {
            std::this_thread::sleep_for(milliseconds(37 + i % 13));
            const unsigned button = i % 2 ? 5 : 4;
            if (auto t = until_changed(*w, r, [&] {
                    XTestFakeButtonEvent(x, button, True, 0);
                    XTestFakeButtonEvent(x, button, False, 0);
                }))
                wheels.push_back(*t);
            else
                ++missed;
        }
        report("wheel step to picture:", wheels, missed);

        // Enter steps the picked point (Tab picks one) through its way.
        const Area steps = point_rows(r);
        until_changed(*w, steps, [&] { key(XK_Tab); }, milliseconds(1000));
        std::vector<double> entered, typed;
        missed = 0;
        for (int i = 0; i < rounds; ++i) {
            std::this_thread::sleep_for(milliseconds(37 + i % 13));
            if (auto t = until_changed(*w, steps, [&] { key(XK_Return); }))
                entered.push_back(*t);
            else
                ++missed;
        }
        report("Enter (a stage) to picture:", entered, missed);
        // A typed value: "=rho 3N", the time from its Enter.
        missed = 0;
        for (int i = 0; i < rounds; ++i) {
            for (KeySym k : {KeySym(XK_equal), KeySym(XK_r), KeySym(XK_h), KeySym(XK_o), KeySym(XK_space), KeySym(XK_3),
                             KeySym(i % 2 ? XK_0 : XK_5)})
                key(k);
            XFlush(x);
            // Each key is a picture of its own: let them all be shown first.
            std::this_thread::sleep_for(milliseconds(400 + i % 13));
            if (auto t = until_changed(*w, r, [&] { key(XK_Return); }))
                typed.push_back(*t);
            else
                ++missed;
        }
        report("typed value (its Enter) to picture:", typed, missed);
    }

    // Idle: nothing moves for ten seconds.
    std::this_thread::sleep_for(milliseconds(1000));
    const double c0 = cpu_seconds(pid);
    const auto t0 = clock_type::now();
    std::this_thread::sleep_for(milliseconds(10000));
    const double c1 = cpu_seconds(pid);
    const double wall = std::chrono::duration<double>(clock_type::now() - t0).count();
    std::printf(" idle: %.2f %% of a core over %.0f s\n", 100 * (c1 - c0) / wall, wall);

    key(XK_Escape);
    XFlush(x);
    int status = 0;
    for (int i = 0; i < 200 && waitpid(pid, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(milliseconds(10));
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, WNOHANG);
    XCloseDisplay(x);
    return 0;
}
