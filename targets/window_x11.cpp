#include "targets/window_x11.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace window_x11 {

namespace {

struct X {
    Display* display = nullptr;
    ::Window window = 0;
};

X x_of(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return {};
    return {info.info.x11.display, info.info.x11.window};
}

bool failed = false;
extern "C" int note_failure(Display*, XErrorEvent*)
{
    failed = true;
    return 0;
}

// A window property of 32-bit items, at most `most` of them; empty when it
// is not there (or the window is gone: a window manager that ended leaves
// its old window named).
std::vector<long> property(Display* d, ::Window w, const char* name, Atom type, long most = 1)
{
    failed = false;
    XErrorHandler before = XSetErrorHandler(note_failure);
    Atom got_type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const bool read = XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, most, False, type, &got_type, &format,
                                         &items, &after, &data) == Success;
    XSync(d, False);
    XSetErrorHandler(before);
    std::vector<long> values;
    if (read && !failed && got_type == type && format == 32)
        values.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + items);
    if (data)
        XFree(data);
    return values;
}

}  // namespace

bool managed(SDL_Window* window)
{
    const X x = x_of(window);
    if (!x.display)
        return true;
    // A window manager names a window of its own on the root window, and
    // that window names itself.
    const auto check = property(x.display, DefaultRootWindow(x.display), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    if (check.empty())
        return false;
    const auto self = property(x.display, ::Window(check[0]), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    return !self.empty() && self[0] == check[0];
}

bool frame_before_shown(SDL_Window* window, Frame& frame)
{
    const X x = x_of(window);
    if (!x.display || !managed(window))
        return false;
    Display* d = x.display;
    const auto supported = property(d, DefaultRootWindow(d), "_NET_SUPPORTED", XA_ATOM, 4096);
    const Atom request = XInternAtom(d, "_NET_REQUEST_FRAME_EXTENTS", False);
    if (std::find(supported.begin(), supported.end(), long(request)) == supported.end())
        return false;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = x.window;
    e.xclient.message_type = request;
    e.xclient.format = 32;
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(d);
    // The window manager answers by setting the property, at once.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    for (;;) {
        const auto extents = property(d, x.window, "_NET_FRAME_EXTENTS", XA_CARDINAL, 4);
        if (extents.size() == 4) {
            frame = {int(extents[0]), int(extents[1]), int(extents[2]), int(extents[3])};
            return true;
        }
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

}  // namespace window_x11
