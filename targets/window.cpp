// The window display, on SDL2: the 640 × 350 picture on a 4:3 screen, as
// that mode filled a PC's monitor, and the window's keys as the PC's.
// Built as a module of its own (see window_loader.cpp), so that SDL and the
// fifty libraries it brings are loaded only when a window is wanted.
#include <SDL.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "screen/target.h"
#include "targets/window_keys.h"

namespace {

// The shape of the monitor the 350-line mode was stretched to fill.
constexpr int logical_width = 640;
constexpr int logical_height = 480;

struct DestroyWindow {
    void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
};
struct DestroyRenderer {
    void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
};
struct DestroyTexture {
    void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
};

// SDL's video for as long as this lives.
class Video {
public:
    Video() : ok_(SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {}
    ~Video()
    {
        if (ok_)
            SDL_Quit();
    }
    Video(const Video&) = delete;
    Video& operator=(const Video&) = delete;
    bool ok() const { return ok_; }

private:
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

// Twice the logical size where the screen has room for it, else the
// largest 4:3 size that fits.
SDL_Point initial_size()
{
    SDL_Rect usable{0, 0, 2 * logical_width, 2 * logical_height};
    SDL_GetDisplayUsableBounds(0, &usable);
    int w = 2 * logical_width;
    if (w > usable.w)
        w = usable.w;
    if (w * 3 / 4 > usable.h)
        w = usable.h * 4 / 3;
    w -= w % 4;
    return {w, w * 3 / 4};
}

class Window final : public Target {
public:
    // `where`: the display asked for, to name it when it cannot be reached.
    Window(std::string& why, const std::string& where)
    {
        if (!video_.ok()) {
            why = "no display can be reached" + (where.empty() ? "" : " at " + where) + " (" + SDL_GetError() + ")";
            return;
        }
        const SDL_Point size = initial_size();
        window_.reset(SDL_CreateWindow("Vantrel", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.x, size.y,
                                       SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI));
        // The refresh schedule is kept above: presents must not wait for
        // the display's own vertical sync, whatever its rate.
        if (window_)
            renderer_.reset(SDL_CreateRenderer(window_.get(), -1, 0));
        if (renderer_) {
            SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
            SDL_RenderSetLogicalSize(renderer_.get(), logical_width, logical_height);
            texture_ = make_texture(raster::width, raster::height);
        }
        if (!texture_) {
            why = std::string("cannot open a window (") + SDL_GetError() + ")";
            return;
        }
        static const bool registered = std::atexit(end_without_the_window) == 0;
        (void)registered;
        window_open = true;
        // Keys are read as keys, never as composed text.
        SDL_StopTextInput();
        SDL_ShowCursor(SDL_DISABLE);
        show();
    }

    ~Window() override { window_open = false; }
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    bool opened() const { return texture_ != nullptr; }

    void present(const Picture& picture) override
    {
        shape(picture);
        if (picture.width != texture_width_ || picture.height != texture_height_) {
            auto texture = make_texture(picture.width, picture.height);
            if (!texture)
                return;
            texture_ = std::move(texture);
        }
        std::array<uint32_t, 16> rgb{};
        for (std::size_t i = 0; i < rgb.size(); ++i) {
            const raster::Rgb& c = (*picture.palette)[i];
            rgb[i] = 0xff000000u | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
        }
        void* out = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(texture_.get(), nullptr, &out, &pitch) != 0)
            return;
        const uint8_t* in = picture.pixels;
        for (int y = 0; y < picture.height; ++y, in += picture.width) {
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(out) + std::ptrdiff_t(y) * pitch);
            for (int x = 0; x < picture.width; ++x)
                row[x] = rgb[in[x] & 15];
        }
        SDL_UnlockTexture(texture_.get());
        show();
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
                if (e.button.button == SDL_BUTTON_LEFT)
                    point(events, e.button.x, e.button.y, e.type == SDL_MOUSEBUTTONDOWN ? 1 : 0);
                break;
            case SDL_MOUSEWHEEL: {
                const int steps = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
                if (steps != 0)
                    events.push_back({Event::Kind::wheel, {}, pointer_.x, pointer_.y, buttons_, steps});
                break;
            }
            case SDL_KEYDOWN:
                if (is_alt_enter(e.key.keysym)) {
                    if (!e.key.repeat)
                        toggle_fullscreen();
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
    // A point of the window, as SDL reports the pointer (in the renderer's
    // logical size, which the picture fills), as a pixel of the picture.
    SDL_Point to_picture(int x, int y) const
    {
        int lw = 0, lh = 0;
        SDL_RenderGetLogicalSize(renderer_.get(), &lw, &lh);
        if (lw <= 0 || lh <= 0)
            return {x, y};
        auto scale = [](int v, int to, int from) {
            const int64_t n = int64_t(v) * to;
            return int(n >= 0 ? n / from : -((-n + from - 1) / from));
        };
        return {scale(x, texture_width_, lw), scale(y, texture_height_, lh)};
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
        SDL_RenderSetLogicalSize(renderer_.get(), logical_height * aspect_width_ / aspect_height_, logical_height);
        if (SDL_GetWindowFlags(window_.get()) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED))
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

    std::unique_ptr<SDL_Texture, DestroyTexture> make_texture(int w, int h)
    {
        std::unique_ptr<SDL_Texture, DestroyTexture> t(
            SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h));
        if (t) {
            texture_width_ = w;
            texture_height_ = h;
        }
        return t;
    }

    static bool is_alt_enter(const SDL_Keysym& k)
    {
        return (k.sym == SDLK_RETURN || k.sym == SDLK_KP_ENTER) && (k.mod & KMOD_ALT);
    }

    void toggle_fullscreen()
    {
        const bool full = SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN;
        SDL_SetWindowFullscreen(window_.get(), full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        show();
    }

    // The texture as it stands, letterboxed in the window.
    void show()
    {
        SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
        SDL_RenderClear(renderer_.get());
        SDL_RenderCopy(renderer_.get(), texture_.get(), nullptr, nullptr);
        SDL_RenderPresent(renderer_.get());
    }

    Video video_;
    std::unique_ptr<SDL_Window, DestroyWindow> window_;
    std::unique_ptr<SDL_Renderer, DestroyRenderer> renderer_;
    std::unique_ptr<SDL_Texture, DestroyTexture> texture_;
    int texture_width_ = 0, texture_height_ = 0;
    int aspect_width_ = 4, aspect_height_ = 3;
    bool pointer_shown_ = false;
    SDL_Point pointer_{0, 0};
    int buttons_ = 0;
};

}  // namespace

namespace {

std::unique_ptr<Target> open_sdl_window(const DisplaySettings&, std::string& why)
{
    // Without this SDL would turn Ctrl+C into a request to close the window;
    // the program's own handlers end the run with the signal's status.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Only a desktop's display will do: SDL would otherwise settle for an
    // off-screen one nobody sees. SDL_VIDEODRIVER, when set, still decides.
    if (!std::getenv("SDL_VIDEODRIVER")) {
        std::string drivers, where;
        if (const char* x = std::getenv("DISPLAY"); x && *x) {
            drivers = "x11";
            where = std::string("DISPLAY=") + x;
        }
        if (const char* w = std::getenv("WAYLAND_DISPLAY"); w && *w) {
            drivers += drivers.empty() ? "wayland" : ",wayland";
            where += (where.empty() ? "WAYLAND_DISPLAY=" : ", WAYLAND_DISPLAY=") + std::string(w);
        }
        if (drivers.empty()) {
            why = "no display can be reached (neither DISPLAY nor WAYLAND_DISPLAY is set)";
            return nullptr;
        }
        SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
        auto window = std::make_unique<Window>(why, where);
        return window->opened() ? std::move(window) : nullptr;
    }
    auto window = std::make_unique<Window>(why, "");
    return window->opened() ? std::move(window) : nullptr;
}

}  // namespace

// What the program looks up when it loads this module.
extern "C" void vantrel_open_window(const DisplaySettings& settings, std::unique_ptr<Target>& target, std::string& why)
{
    target = open_sdl_window(settings, why);
}
