// The web page's display: the picture on a <canvas>, and the page's keys,
// taps, clicks and pointer as the PC's. What happens in the page (drawing,
// fitting the picture to the screen, turning the browser's events into the
// PC's) is web/canvas.js, linked in as a JavaScript library; this side hands
// it pictures, takes its events and waits for them.
//
// The program blocks as it always did, in its waits for a key and at each
// refresh; built with Asyncify, those waits hand the browser its turn.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "screen/target.h"
#include "targets/page_keys.h"

// The page's half, in web/canvas.js.
extern "C" {
// Sets up the page; 0 when there is none to show the picture on.
int canvas_open();
// The picture (RGBA, `width` × `height`, shown at `aspect_width` :
// `aspect_height`) is at `pixels` until the next one; `reads` when the
// program reads the pointer.
void canvas_present(const uint8_t* pixels, int width, int height, int aspect_width, int aspect_height, int reads);
// The next event into `name` (at most `size` bytes) and `values` (held, x, y,
// buttons, steps; for the screen turned, x is 1 when it is taller than
// wide); its kind, 0 when there is none.
int canvas_next_event(char* name, int size, int* values);
// The program waits for the user (`waiting`), or a key came that ends the wait.
void canvas_waiting(int waiting);
// Gives the browser its turn until an event arrives or `ms` pass.
void canvas_wait(int ms);
// The picture in words, said to those who cannot see it once it has settled.
void canvas_describe(const char* words);
// The program is done with the page: the last picture stays.
void canvas_close();
}

namespace {

constexpr int kind_key = 1, kind_pause = 2, kind_print_screen = 3, kind_pointer = 4, kind_wheel = 5, kind_record = 6,
              kind_upright = 7;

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
        canvas_present(reinterpret_cast<const uint8_t*>(pixels_.data()), picture.width, picture.height,
                       picture.aspect_width, picture.aspect_height, picture.pointer);
    }

    void poll(std::vector<Event>& events) override
    {
        char name[32];
        int values[5] = {};
        while (int kind = canvas_next_event(name, sizeof name, values)) {
            const int held = values[0];
            if (kind == kind_pause) {
                events.push_back({Event::Kind::pause});
            } else if (kind == kind_print_screen) {
                events.push_back({Event::Kind::print_screen});
            } else if (kind == kind_record) {
                events.push_back({Event::Kind::record});
            } else if (kind == kind_upright) {
                events.push_back({Event::Kind::upright, {}, values[1] != 0});
            } else if (kind == kind_pointer || kind == kind_wheel) {
                events.push_back({kind == kind_pointer ? Event::Kind::pointer : Event::Kind::wheel, {}, values[1],
                                  values[2], values[3], values[4]});
                ended_wait();
            } else if (kind == kind_key) {
                const keys::Held h{bool(held & 1), bool(held & 2), bool(held & 4), bool(held & 8),
                                     bool(held & 16)};
                if (auto k = page_keys::pc_key(name, h)) {
                    events.push_back({Event::Kind::key, *k});
                    ended_wait();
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

    void describe(std::string_view words) override
    {
        if (words == described_)
            return;
        described_ = words;
        canvas_describe(described_.c_str());
    }

private:
    void ended_wait()
    {
        if (waiting_) {
            waiting_ = false;
            canvas_waiting(0);
        }
    }

    std::vector<uint32_t> pixels_;
    bool waiting_ = false;
    std::string described_;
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
