// The web page's display: the picture on a <canvas>, 4:3 with sharp pixels,
// and the page's keys, taps and clicks as the PC's keys.
//
// The program blocks as it always did, in its waits for a key and at each
// refresh; built with Asyncify, those waits hand the browser its turn. The
// page draws at its own rate: each animation frame shows the latest
// picture, so a refresh of the program is never lost from its timing,
// whatever the screen's rate.
//
// The page needs a <canvas id="screen"> inside an element with id "stage"
// (what fullscreen shows); a button with id "fullscreen" is optional.
#include <emscripten.h>

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "screen/target.h"
#include "targets/key_table.h"

namespace {

// Sets up the page; 0 when there is none to show the picture on.
EM_JS(int, canvas_open, (), {
    if (typeof document === 'undefined')
        return 0;
    const stage = document.getElementById('stage');
    const screen = document.getElementById('screen');
    if (!stage || !screen || !screen.getContext)
        return 0;
    // The page's own pixels; the screen shows them scaled.
    const picture = document.createElement('canvas');
    // How the run goes, for whoever watches the page (its tests read it).
    const state = {
        stage, screen, picture,
        events: [],        // [kind, name, held] for the program to take
        wake: null,        // ends the program's wait early
        pointer: null,     // where the next picture is in the program's memory
        width: 0, height: 0,
        presented: 0,      // pictures handed over
        drawn: 0,          // and shown
        waits: 0,          // waits for a key begun
        waitTimes: [],     // and when, by performance.now()
        presentedAtWait: [],  // pictures handed over when each began
        presentedAtKey: [],   // and when a key ended it
        keyTimes: [],         // at what time
        waiting: false,
        ended: false,      // the program is done
    };
    Module.canvas = state;
    const kinds = {key: 1, pause: 2, print_screen: 3};
    const wake = () => { if (state.wake) state.wake(); };
    // The key after Pause is the PC's: it ends the pause and the program
    // never sees it. The counts of waits above leave both out.
    state.paused = false;
    state.resuming = false;
    const send = (kind, name, held) => {
        if (kind === 'pause') {
            state.paused = true;
        } else if (kind === 'key' && state.paused) {
            state.paused = false;
            state.resuming = true;
        }
        state.events.push([kinds[kind], name, held]);
        wake();
    };

    // The picture fills the largest 4:3 area of the stage in two steps, as
    // the window does: a whole multiple of its pixels with nearest pixels
    // (this canvas), then a smooth scale to the exact area (its CSS size);
    // nearest pixels all the way where the multiple is the area.
    const fit = () => {
        if (!state.width)
            return;
        const ratio = window.devicePixelRatio || 1;
        const room = stage.getBoundingClientRect();
        let w = room.width, h = room.width * 3 / 4;
        if (h > room.height) { h = room.height; w = h * 4 / 3; }
        const dw = Math.max(1, Math.round(w * ratio)), dh = Math.max(1, Math.round(h * ratio));
        const kx = Math.max(1, Math.floor(dw / state.width)), ky = Math.max(1, Math.floor(dh / state.height));
        if (screen.width !== kx * state.width || screen.height !== ky * state.height) {
            screen.width = kx * state.width;
            screen.height = ky * state.height;
        }
        screen.style.width = (dw / ratio) + 'px';
        screen.style.height = (dh / ratio) + 'px';
        screen.style.imageRendering = (kx * state.width === dw && ky * state.height === dh) ? 'pixelated' : 'auto';
        const c = screen.getContext('2d');
        c.imageSmoothingEnabled = false;
        c.drawImage(picture, 0, 0, screen.width, screen.height);
    };

    const draw = () => {
        if (state.pointer !== null) {
            const w = state.width, h = state.height;
            if (picture.width !== w || picture.height !== h) {
                picture.width = w;
                picture.height = h;
            }
            const pixels = new Uint8ClampedArray(HEAPU8.buffer, state.pointer, w * h * 4);
            picture.getContext('2d').putImageData(new ImageData(pixels, w, h), 0, 0);
            state.pointer = null;
            fit();
            state.drawn = state.presented;
        }
        requestAnimationFrame(draw);
    };
    requestAnimationFrame(draw);
    window.addEventListener('resize', fit);
    document.addEventListener('fullscreenchange', () => { fit(); screen.focus(); });

    const fullscreen = () => {
        if (document.fullscreenElement)
            document.exitFullscreen().catch(() => {});
        else if (stage.requestFullscreen)
            stage.requestFullscreen().catch(() => {});
    };
    const button = document.getElementById('fullscreen');
    if (button && !document.fullscreenEnabled)
        button.hidden = true;  // a phone that gives only videos the whole screen
    else if (button)
        button.addEventListener('click', (e) => { e.preventDefault(); fullscreen(); screen.focus(); });

    // The keys. A key that types a character is named by it as the layout
    // types it without Shift; the others by their place on the keyboard.
    const held = (e) => (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0) |
                        (e.getModifierState && e.getModifierState('CapsLock') ? 8 : 0) |
                        (e.getModifierState && e.getModifierState('NumLock') ? 16 : 0);
    const printable = (k) => k.length === 1 && k >= ' ' && k <= '~';
    const modifiers = ['Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'CapsLock', 'NumLock', 'ScrollLock'];
    let printed = false;  // Print Screen's key went down (some systems report only its release)
    document.addEventListener('keydown', (e) => {
        if (e.metaKey)
            return;  // the system's and the browser's own
        if ((e.code === 'Enter' || e.code === 'NumpadEnter') && e.altKey) {
            e.preventDefault();
            if (!e.repeat)
                fullscreen();
            return;
        }
        e.preventDefault();
        if (e.code === 'Pause') {
            if (!e.repeat) send('pause', "", 0);
            return;
        }
        if (e.code === 'PrintScreen') {
            printed = true;
            if (!e.repeat) send('print_screen', "", 0);
            return;
        }
        if (modifiers.includes(e.key))
            return;  // held with the key they modify
        let name = e.code;
        if (printable(e.key))
            name = e.key >= 'A' && e.key <= 'Z' ? e.key.toLowerCase() : e.key;
        else if ((e.code.length === 4 && e.code.startsWith('Key')) ||
                 (e.code.length === 6 && e.code.startsWith('Digit')))
            name = e.code.slice(-1).toLowerCase();  // a letter or digit that typed another character (Alt on a Mac)
        send('key', name, held(e));
    });
    document.addEventListener('keyup', (e) => {
        if (e.code === 'PrintScreen') {
            e.preventDefault();
            if (!printed) send('print_screen', "", 0);
            printed = false;
        }
    });
    // A tap or a click is the space bar.
    screen.addEventListener('pointerdown', (e) => {
        if (e.button !== 0)
            return;  // the main button, a touch or a pen
        e.preventDefault();
        screen.focus();
        send('key', ' ', 0);
    });
    screen.addEventListener('contextmenu', (e) => e.preventDefault());
    screen.tabIndex = 0;
    screen.focus();
    return 1;
});

// The picture (RGBA, `width` × `height`) is at `pixels` until the next one.
EM_JS(void, canvas_present, (const uint8_t* pixels, int width, int height), {
    const state = Module.canvas;
    state.pointer = pixels;
    if (state.width !== width || state.height !== height) {
        state.width = width;
        state.height = height;
    }
    state.presented++;
});

// The next event into `name` (at most `size` bytes) and `held`; its kind, 0
// when there is none.
EM_JS(int, canvas_next_event, (char* name, int size, int* held), {
    const e = Module.canvas.events.shift();
    if (!e)
        return 0;
    stringToUTF8(e[1], name, size);
    HEAP32[held >> 2] = e[2];
    return e[0];
});

// The program waits for the user (`waiting`), or a key came that ends the wait.
EM_JS(void, canvas_waiting, (int waiting), {
    const state = Module.canvas;
    if (!waiting && state.resuming) {
        state.resuming = false;  // the key that ended a pause
    } else if (waiting && state.paused) {
        // a pause, not a wait for a key
    } else if (waiting && !state.waiting) {
        state.waits++;
        state.waitTimes.push(performance.now());
        state.presentedAtWait.push(state.presented);
        state.waiting = true;
    } else if (!waiting && state.waiting) {
        state.presentedAtKey.push(state.presented);
        state.keyTimes.push(performance.now());
        state.waiting = false;
    }
});

// Gives the browser its turn until an event arrives or `ms` pass.
EM_ASYNC_JS(void, canvas_wait, (int ms), {
    const state = Module.canvas;
    if (state.events.length)
        return;
    await new Promise((resolve) => {
        const timer = setTimeout(resolve, ms);
        state.wake = () => { clearTimeout(timer); resolve(); };
    });
    state.wake = null;
});

// The program is done with the page: the last picture stays.
EM_JS(void, canvas_close, (), {
    const state = Module.canvas;
    state.ended = true;
    if (Module.onShowEnded)
        Module.onShowEnded();
});

constexpr int kind_key = 1, kind_pause = 2, kind_print_screen = 3;

class Canvas final : public Target {
public:
    Canvas() = default;
    ~Canvas() override { canvas_close(); }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    void present(const Picture& picture) override
    {
        std::array<uint32_t, 16> rgba{};
        for (std::size_t i = 0; i < rgba.size(); ++i) {
            const raster::Rgb& c = (*picture.palette)[i];
            // Bytes in memory: red, green, blue, alpha.
            rgba[i] = 0xff000000u | uint32_t(c.b) << 16 | uint32_t(c.g) << 8 | c.r;
        }
        const std::size_t size = std::size_t(picture.width) * std::size_t(picture.height);
        pixels_.resize(size);
        for (std::size_t i = 0; i < size; ++i)
            pixels_[i] = rgba[picture.pixels[i] & 15];
        canvas_present(reinterpret_cast<const uint8_t*>(pixels_.data()), picture.width, picture.height);
    }

    void poll(std::vector<Event>& events) override
    {
        char name[32];
        int held = 0;
        while (int kind = canvas_next_event(name, sizeof name, &held)) {
            if (kind == kind_pause) {
                events.push_back({Event::Kind::pause});
            } else if (kind == kind_print_screen) {
                events.push_back({Event::Kind::print_screen});
            } else if (kind == kind_key) {
                const key_table::Held h{bool(held & 1), bool(held & 2), bool(held & 4), bool(held & 8),
                                        bool(held & 16)};
                if (auto k = key_table::pc_key(name, h)) {
                    events.push_back({Event::Kind::key, *k});
                    if (waiting_) {
                        waiting_ = false;
                        canvas_waiting(0);
                    }
                }
            }
        }
    }

    void wait(std::chrono::milliseconds timeout) override
    {
        if (!waiting_) {
            waiting_ = true;
            canvas_waiting(1);
        }
        canvas_wait(int(timeout.count()));
    }

    bool has_keyboard() const override { return true; }

private:
    std::vector<uint32_t> pixels_;
    bool waiting_ = false;
};

}  // namespace

std::unique_ptr<Target> open_canvas(const DisplaySettings&, std::string& why)
{
    if (!canvas_open()) {
        why = "no web page to show it on";
        return nullptr;
    }
    return std::make_unique<Canvas>();
}
