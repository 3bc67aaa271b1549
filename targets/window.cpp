// The window display, on SDL2: the picture on a 4:3 screen, as both the
// 640 × 350 graphics mode and the 720 × 400 text mode filled a PC's
// monitor, and the window's keys as the PC's.
// Built as a module of its own (see window_loader.cpp), so that SDL and the
// fifty libraries it brings are loaded only when a window is wanted.
#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "screen/target.h"
#include "targets/window_keys.h"
#include "targets/window_paint.h"
#include "targets/window_x11.h"

namespace {

// The largest a window opens at: twice the monitor's 640 × 480.
constexpr int widest = 1280;

// The PC's space bar: its character and its scan code.
constexpr keys::Key space_bar{' ', 57};

struct DestroyWindow {
    void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
};
struct FreeSurface {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};

// SDL ends its own wait for events by sending its window an event on a
// second connection to the X server. One sent just before the window is
// closed may reach the server after the window is gone (the server takes
// its clients in turns), and Xlib's handler would end the run with status 1
// for it as SDL closes that connection. Any other error is Xlib's to report.
XErrorHandler xlib_handler = nullptr;

extern "C" int forgive_late_wake_up(Display* d, XErrorEvent* e)
{
    if (e->error_code == BadWindow && e->request_code == X_SendEvent)
        return 0;
    return xlib_handler ? xlib_handler(d, e) : 0;
}

// SDL's video for as long as this lives.
class Video {
public:
    Video() : ok_(init()) {}
    ~Video()
    {
        if (ok_)
            SDL_Quit();
    }
    Video(const Video&) = delete;
    Video& operator=(const Video&) = delete;
    bool ok() const { return ok_; }

private:
    static bool init()
    {
        // Before SDL's own handler, which hands errors on to the one it found.
        static const XErrorHandler before = XSetErrorHandler(forgive_late_wake_up);
        if (before != forgive_late_wake_up)
            xlib_handler = before;
        return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    }

    bool ok_;
};

// When the display goes away under a running program (its X server ends),
// Xlib reports it and ends the process through exit(). Tearing the window
// down then would talk to a connection that is gone, and crash or hang:
// while a window is open, such an exit ends the process at once.
bool window_open = false;

extern "C" void end_without_the_window()
{
    if (!window_open)
        return;
    std::fflush(nullptr);
    std::_Exit(1);
}

// The largest area of whole pixels of the shape `aw` : `ah` in `w` × `h`,
// centred. Both modes filled the same 4:3 monitor, whatever their own
// pixels; explore mode shows two monitors side by side.
SDL_Rect shaped(int w, int h, int aw = 4, int ah = 3)
{
    int sw = w, sh = int(int64_t(w) * ah / aw);
    if (sh > h) {
        sh = h;
        sw = int(int64_t(h) * aw / ah);
    }
    return {(w - sw) / 2, (h - sh) / 2, sw, sh};
}

// The largest 4:3 window, at most `widest` across, whose frame fits in
// `room`; its width a multiple of 4, so that it is 4:3 exactly.
SDL_Rect fitted(const SDL_Rect& room, const window_x11::Frame& frame)
{
    int w = std::min({widest, room.w - frame.left - frame.right, (room.h - frame.top - frame.bottom) * 4 / 3});
    w = std::max(w - w % 4, 160);
    const int h = w * 3 / 4;
    // The frame in the middle of the room.
    return {room.x + (room.w - (w + frame.left + frame.right)) / 2 + frame.left,
            room.y + (room.h - (h + frame.top + frame.bottom)) / 2 + frame.top, w, h};
}

class Window final : public Target {
public:
    // `where`: the display asked for, to name it when it cannot be reached.
    Window(const DisplaySettings& settings, std::string& why, const std::string& where) : scale_(settings.scale)
    {
        if (!video_.ok()) {
            why = "no display can be reached" + (where.empty() ? "" : " at " + where) + " (" + SDL_GetError() + ")";
            return;
        }
        // Hidden until it has its size: the size depends on the frame the
        // window manager puts around it.
        window_.reset(SDL_CreateWindow("Vantrel", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640, 480,
                                       SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN));
        // The window's pixels are made here, and on X only the part that
        // changed goes to the server, through shared memory. SDL would
        // otherwise hand them to the display's GL as a texture, which draws
        // the whole window at every change: a blink of the text cursor
        // cost as much as a scene's picture, and under a GL on the
        // processor (Xvfb, a remote desktop) more than making it here.
        // SDL_FRAMEBUFFER_ACCELERATION, when set, still decides.
        if (window_ && std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0)
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (!window_ || !SDL_GetWindowSurface(window_.get())) {
            why = std::string("cannot open a window (") + SDL_GetError() + ")";
            return;
        }
        opened_ = true;
        static const bool registered = std::atexit(end_without_the_window) == 0;
        (void)registered;
        window_open = true;
        // Without a window manager nobody makes a window fullscreen: it is
        // done here, by covering the display.
        managed_ = window_x11::managed(window_.get());
        place(settings.fullscreen);
        // Keys are read as keys, never as composed text.
        SDL_StopTextInput();
        SDL_ShowCursor(SDL_DISABLE);
        show();
    }

    ~Window() override { window_open = false; }
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    bool opened() const { return opened_; }

    void present(const Picture& picture) override
    {
        shape(picture);
        std::array<uint32_t, 16> rgb{};
        for (std::size_t i = 0; i < rgb.size(); ++i) {
            const raster::Rgb& c = (*picture.palette)[i];
            rgb[i] = 0xff000000u | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
        }
        const std::size_t size = std::size_t(picture.width) * std::size_t(picture.height);
        // Only what changed is drawn again: the text cursor's blink is a
        // few pixels, and a picture the window shows already none.
        window_paint::Rect part;
        const bool same_frame = picture.width == width_ && picture.height == height_ && rgb == rgb_ &&
                                pixels_.size() == size;
        if (same_frame && !window_paint::changed_part(pixels_.data(), picture.pixels, width_, height_, part))
            return;
        width_ = picture.width;
        height_ = picture.height;
        pixels_.assign(picture.pixels, picture.pixels + size);
        rgb_ = rgb;
        show(same_frame ? &part : nullptr);
    }

    void poll(std::vector<Event>& events) override
    {
        bool reshow = false;
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
            case SDL_QUIT:
                events.push_back({Event::Kind::quit, {}});
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_CLOSE)
                    events.push_back({Event::Kind::quit, {}});
                else if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                         e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                    reshow = true;
                break;
            case SDL_MOUSEMOTION:
                point(events, e.motion.x, e.motion.y, (e.motion.state & SDL_BUTTON_LMASK) ? 1 : 0);
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (e.button.button != SDL_BUTTON_LEFT)
                    break;
                // The main button (or a touch) is the pointer's when the
                // program reads it; otherwise a click is the space bar, as
                // in the page.
                if (pointer_shown_)
                    point(events, e.button.x, e.button.y, e.type == SDL_MOUSEBUTTONDOWN ? 1 : 0);
                else if (e.type == SDL_MOUSEBUTTONDOWN)
                    events.push_back({Event::Kind::key, space_bar});
                break;
            case SDL_MOUSEWHEEL: {
                const int steps = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
                if (steps != 0)
                    events.push_back({Event::Kind::wheel, {}, pointer_.x, pointer_.y, buttons_, steps});
                break;
            }
            case SDL_KEYDOWN:
                if (is_ctrl_c(e.key.keysym)) {
                    // As in the terminal that started the run: the run ends
                    // as at a SIGINT, with its status, the outputs finished.
                    std::raise(SIGINT);
                } else if (is_alt_enter(e.key.keysym)) {
                    if (!e.key.repeat)
                        toggle_fullscreen();
                } else if (e.key.keysym.sym == SDLK_PAUSE || e.key.keysym.sym == SDLK_PRINTSCREEN) {
                    // The BIOS's keys, not the program's; held down they act once.
                    if (!e.key.repeat)
                        events.push_back({e.key.keysym.sym == SDLK_PAUSE ? Event::Kind::pause
                                                                         : Event::Kind::print_screen});
                } else if (auto k = window_keys::pc_key(e.key.keysym.sym, e.key.keysym.mod)) {
                    events.push_back({Event::Kind::key, *k});
                }
                break;
            default:
                break;
            }
        }
        if (reshow)
            show();
    }

    void wait(std::chrono::milliseconds timeout) override { SDL_WaitEventTimeout(nullptr, int(timeout.count())); }

    bool has_keyboard() const override { return true; }

private:
    // A point of the window, as SDL reports the pointer, as a pixel of the
    // picture (outside it when the point is on the bars).
    SDL_Point to_picture(int x, int y) const
    {
        int ww = 1, wh = 1;
        SDL_GetWindowSize(window_.get(), &ww, &wh);
        const int ow = laid_out_.surface_width, oh = laid_out_.surface_height;
        const SDL_Rect a = drawn_;
        if (a.w <= 0 || a.h <= 0 || ww <= 0 || wh <= 0)
            return {x, y};
        auto scale = [](int64_t v, int to, int from) {
            const int64_t n = v * to;
            return int(n >= 0 ? n / from : -((-n + from - 1) / from));
        };
        return {scale(int64_t(x) * ow / ww - a.x, width_, a.w), scale(int64_t(y) * oh / wh - a.y, height_, a.h)};
    }

    void point(std::vector<Event>& events, int x, int y, int buttons)
    {
        pointer_ = to_picture(x, y);
        buttons_ = buttons;
        events.push_back({Event::Kind::pointer, {}, pointer_.x, pointer_.y, buttons});
    }

    // The picture's shape: the window takes it (keeping its height, within
    // the screen), and shows the pointer when the program reads it.
    void shape(const Picture& picture)
    {
        if (picture.pointer != pointer_shown_) {
            pointer_shown_ = picture.pointer;
            SDL_ShowCursor(pointer_shown_ ? SDL_ENABLE : SDL_DISABLE);
        }
        if (picture.aspect_width == aspect_width_ && picture.aspect_height == aspect_height_)
            return;
        aspect_width_ = picture.aspect_width;
        aspect_height_ = picture.aspect_height;
        if (covering_ || (SDL_GetWindowFlags(window_.get()) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED)))
            return;
        SDL_Rect usable{0, 0, 1 << 14, 1 << 14};
        SDL_GetDisplayUsableBounds(SDL_GetWindowDisplayIndex(window_.get()), &usable);
        int w = 0, h = 0;
        SDL_GetWindowSize(window_.get(), &w, &h);
        w = h * aspect_width_ / aspect_height_;
        if (w > usable.w) {
            w = usable.w;
            h = w * aspect_height_ / aspect_width_;
        }
        SDL_SetWindowSize(window_.get(), w, h);
        SDL_SetWindowPosition(window_.get(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }

    // Its first size and place: the largest 4:3 window whose frame fits in
    // the display's usable area, or the whole display.
    void place(bool fullscreen)
    {
        const int display = std::max(SDL_GetWindowDisplayIndex(window_.get()), 0);
        SDL_Rect room{0, 0, widest, widest * 3 / 4};
        if (SDL_GetDisplayUsableBounds(display, &room) != 0)
            SDL_GetDisplayBounds(display, &room);
        window_x11::Frame frame;
        const bool framed = window_x11::frame_before_shown(window_.get(), frame);
        windowed_ = fitted(room, frame);
        SDL_SetWindowSize(window_.get(), windowed_.w, windowed_.h);
        SDL_SetWindowPosition(window_.get(), windowed_.x - frame.left, windowed_.y - frame.top);
        if (fullscreen && managed_)
            SDL_SetWindowFullscreen(window_.get(), SDL_WINDOW_FULLSCREEN_DESKTOP);
        SDL_ShowWindow(window_.get());
        if (fullscreen && !managed_)
            cover_display(true);
        // A window manager that did not say its frame beforehand shows it now.
        int top = 0, left = 0, bottom = 0, right = 0;
        if (managed_ && !framed && !fullscreen) {
            const Uint32 until = SDL_GetTicks() + 500;
            while (SDL_GetWindowBordersSize(window_.get(), &top, &left, &bottom, &right) == 0 && top == 0 &&
                   !SDL_TICKS_PASSED(SDL_GetTicks(), until)) {
                SDL_PumpEvents();
                SDL_Delay(5);
            }
            if (top + left + bottom + right > 0) {
                windowed_ = fitted(room, {left, right, top, bottom});
                SDL_SetWindowSize(window_.get(), windowed_.w, windowed_.h);
                SDL_SetWindowPosition(window_.get(), windowed_.x, windowed_.y);
            }
        }
    }

    static bool is_ctrl_c(const SDL_Keysym& k)
    {
        return k.sym == SDLK_c && (k.mod & KMOD_CTRL) && !(k.mod & KMOD_ALT);
    }

    static bool is_alt_enter(const SDL_Keysym& k)
    {
        return (k.sym == SDLK_RETURN || k.sym == SDLK_KP_ENTER) && (k.mod & KMOD_ALT);
    }

    void toggle_fullscreen()
    {
        if (!managed_) {
            cover_display(!covering_);
        } else {
            const bool full = SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN;
            SDL_SetWindowFullscreen(window_.get(), full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        }
        show();
    }

    // Fullscreen without a window manager: the window itself covers the
    // display, and goes back to where it was. (Asked of SDL, the window
    // would stay as it was while SDL took it to be the display's size.)
    void cover_display(bool cover)
    {
        if (cover == covering_)
            return;
        if (cover) {
            SDL_GetWindowPosition(window_.get(), &windowed_.x, &windowed_.y);
            SDL_GetWindowSize(window_.get(), &windowed_.w, &windowed_.h);
            SDL_Rect all{};
            SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(window_.get()), 0), &all);
            SDL_SetWindowPosition(window_.get(), all.x, all.y);
            SDL_SetWindowSize(window_.get(), all.w, all.h);
            SDL_RaiseWindow(window_.get());
        } else {
            SDL_SetWindowSize(window_.get(), windowed_.w, windowed_.h);
            SDL_SetWindowPosition(window_.get(), windowed_.x, windowed_.y);
        }
        covering_ = cover;
    }

    // What the window's drawing depends on besides the picture's pixels.
    struct Layout {
        SDL_Surface* surface = nullptr;
        int surface_width = 0, surface_height = 0;
        int width = 0, height = 0;
        int aspect_width = 0, aspect_height = 0;
        bool operator==(const Layout&) const = default;
    };

    // Where the picture goes in the window's pixels, and which of its pixels
    // each window pixel shows.
    //
    // Sharp: a whole multiple of the picture with every pixel the same size
    // (the largest that fits, on each axis), then a linear scale to the exact
    // area. Each row of the page keeps one weight at any size, and in a
    // window smaller than the page no column is dropped. Integer: the
    // multiple alone, between bars.
    void lay_out(const Layout& layout)
    {
        laid_out_ = layout;
        drawn_ = shaped(layout.surface_width, layout.surface_height, aspect_width_, aspect_height_);
        if (width_ <= 0 || height_ <= 0)
            return;
        const int kx = std::max(drawn_.w / width_, 1), ky = std::max(drawn_.h / height_, 1);
        if (scale_ == DisplaySettings::Scale::integer) {
            const int mw = kx * width_, mh = ky * height_;
            drawn_ = {drawn_.x + (drawn_.w - mw) / 2, drawn_.y + (drawn_.h - mh) / 2, mw, mh};
        }
        const bool smooth = scale_ == DisplaySettings::Scale::sharp;
        columns_ = window_paint::taps(width_, drawn_.w, kx, smooth);
        rows_ = window_paint::taps(height_, drawn_.h, ky, smooth);
    }

    // The picture as it stands into the window, black around it, and to the
    // display: all of it, or the window pixels that show the picture's
    // `part`, when only that changed since it was last shown.
    void show(const window_paint::Rect* part = nullptr)
    {
        SDL_Surface* surface = SDL_GetWindowSurface(window_.get());
        if (!surface)
            return;
        const Layout layout{surface, surface->w, surface->h, width_, height_, aspect_width_, aspect_height_};
        if (!(layout == laid_out_)) {
            lay_out(layout);
            part = nullptr;
        }
        // Pixels of four bytes with a byte for each colour are written as
        // they stand; others are written so, then converted.
        const SDL_PixelFormat& f = *surface->format;
        const bool direct = f.BytesPerPixel == 4 && f.Rloss == 0 && f.Gloss == 0 && f.Bloss == 0;
        SDL_Surface* canvas = surface;
        if (!direct) {
            if (!staging_ || staging_->w != surface->w || staging_->h != surface->h)
                staging_.reset(SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_RGB888));
            if (!staging_)
                return;
            canvas = staging_.get();
        }
        // The pixels of the picture's place to draw, within the window (a
        // whole multiple may be larger), and the window's pixels to send.
        int x0 = 0, x1 = drawn_.w, y0 = 0, y1 = drawn_.h;
        if (part) {
            std::tie(x0, x1) = window_paint::reach(columns_, part->x, part->x + part->w);
            std::tie(y0, y1) = window_paint::reach(rows_, part->y, part->y + part->h);
        }
        x0 = std::max(x0, -drawn_.x);
        x1 = std::min(x1, surface->w - drawn_.x);
        y0 = std::max(y0, -drawn_.y);
        y1 = std::min(y1, surface->h - drawn_.y);
        SDL_Rect sent{0, 0, surface->w, surface->h};
        if (part) {
            if (x0 >= x1 || y0 >= y1)
                return;
            sent = {drawn_.x + x0, drawn_.y + y0, x1 - x0, y1 - y0};
        }
        if (SDL_MUSTLOCK(canvas) && SDL_LockSurface(canvas) != 0)
            return;
        if (!part)
            SDL_FillRect(canvas, nullptr, SDL_MapRGB(canvas->format, 0, 0, 0));
        if (width_ > 0) {
            const SDL_PixelFormat& cf = *canvas->format;
            const window_paint::Place place{static_cast<uint8_t*>(canvas->pixels), canvas->pitch, drawn_.x, drawn_.y,
                                            {cf.Rshift, cf.Gshift, cf.Bshift, cf.Amask}};
            window_paint::paint(pixels_.data(), width_, rgb_, columns_, rows_, x0, x1, y0, y1, place, across_);
        }
        if (SDL_MUSTLOCK(canvas))
            SDL_UnlockSurface(canvas);
        if (canvas != surface)
            SDL_BlitSurface(canvas, &sent, surface, &sent);
        SDL_UpdateWindowSurfaceRects(window_.get(), &sent, 1);
    }

    Video video_;
    DisplaySettings::Scale scale_;
    std::unique_ptr<SDL_Window, DestroyWindow> window_;
    bool opened_ = false;
    // The picture last presented, kept to be drawn again at another size.
    int width_ = 0, height_ = 0;
    std::vector<uint8_t> pixels_;
    std::array<uint32_t, 16> rgb_{};
    // How it is drawn into the window's pixels, and where.
    Layout laid_out_;
    SDL_Rect drawn_{};
    std::vector<window_paint::Tap> columns_, rows_;
    std::vector<uint32_t> across_;
    // The window's pixels as they are drawn, where the display's own are
    // not four bytes of a byte each.
    std::unique_ptr<SDL_Surface, FreeSurface> staging_;
    bool managed_ = true;    // a window manager looks after the window
    bool covering_ = false;  // fullscreen without one
    SDL_Rect windowed_{};    // where it was before it covered the display
    int aspect_width_ = 4, aspect_height_ = 3;  // the shape the picture is shown at
    bool pointer_shown_ = false;
    SDL_Point pointer_{0, 0};
    int buttons_ = 0;
};

}  // namespace

namespace {

// How long an X display may take to answer a new connection. A live one
// answers within milliseconds, even on a loaded machine or across a slow
// forwarding.
constexpr int answer_seconds = 3;

enum class Answer { given, none, ended };

// Whether the X display `name` answers at all. A stuck server or a dead SSH
// forwarding takes the connection and never answers it, and Xlib then waits
// for ever, past every signal. So the first connection is made on a thread
// of its own, which the run may leave behind waiting; the connection SDL
// makes afterwards is asked of a display known to answer.
Answer ask_x_display(const std::string& name, bool (*ending)())
{
    int done[2];
    if (::pipe2(done, O_CLOEXEC) != 0)
        return Answer::given;  // nothing to wait with: SDL asks it as before
    std::thread([name, out = done[1]] {
        // Whether it lets us in or turns us away, it answered.
        if (Display* d = XOpenDisplay(name.c_str()))
            XCloseDisplay(d);
        const char answered = 1;
        (void)!::write(out, &answered, 1);
        ::close(out);
    }).detach();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(answer_seconds);
    for (;;) {
        if (ending && ending())
            return Answer::ended;  // the read end stays open for the thread left behind
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return Answer::none;
        pollfd p{done[0], POLLIN, 0};
        // A signal that ends the run wakes this thread: the poll returns
        // early and the loop looks again.
        if (::poll(&p, 1, int(left)) > 0) {
            ::close(done[0]);
            return Answer::given;
        }
    }
}

std::unique_ptr<Target> open_sdl_window(const DisplaySettings& settings, std::string& why)
{
    // Without this SDL would turn Ctrl+C into a request to close the window;
    // the program's own handlers end the run with the signal's status.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Only a desktop's display will do: SDL would otherwise settle for an
    // off-screen one nobody sees. SDL_VIDEODRIVER, when set, still decides.
    if (!std::getenv("SDL_VIDEODRIVER")) {
        std::string drivers, where, silent;
        if (const char* x = std::getenv("DISPLAY"); x && *x) {
            switch (ask_x_display(x, settings.ending)) {
            case Answer::ended:
                return nullptr;
            case Answer::none:
                silent = std::string("the display at DISPLAY=") + x + " did not answer within " +
                         std::to_string(answer_seconds) + " s";
                break;
            case Answer::given:
                drivers = "x11";
                where = std::string("DISPLAY=") + x;
                break;
            }
        }
        if (const char* w = std::getenv("WAYLAND_DISPLAY"); w && *w) {
            drivers += drivers.empty() ? "wayland" : ",wayland";
            where += (where.empty() ? "WAYLAND_DISPLAY=" : ", WAYLAND_DISPLAY=") + std::string(w);
        }
        if (drivers.empty()) {
            why = silent.empty() ? "no display can be reached (neither DISPLAY nor WAYLAND_DISPLAY is set)" : silent;
            return nullptr;
        }
        SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
        auto window = std::make_unique<Window>(settings, why, where);
        return window->opened() ? std::move(window) : nullptr;
    }
    auto window = std::make_unique<Window>(settings, why, "");
    return window->opened() ? std::move(window) : nullptr;
}

}  // namespace

// What the program looks up when it loads this module.
extern "C" void vantrel_open_window(const DisplaySettings& settings, std::unique_ptr<Target>& target, std::string& why)
{
    target = open_sdl_window(settings, why);
}
