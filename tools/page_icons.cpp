// Draws the web page's icons from one of the program's own pictures: the
// show is run on a display that answers every wait for a key with the
// space bar, and the picture at the end of the sphere (the third scene) is
// cut to a square as the monitor showed it (its pixels taller than wide)
// and written as DIR/icon-SIZE.png for each SIZE.
//
//   page_icons DIR SIZE...
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "app/main.h"
#include "formats/png.h"
#include "pc/machine.h"

namespace {

constexpr int wanted_wait = 4;  // the end of the sphere

class Answering final : public Target {
public:
    void present(const Picture& picture) override
    {
        pixels_.assign(picture.pixels, picture.pixels + std::size_t(picture.width) * std::size_t(picture.height));
        width_ = picture.width;
        height_ = picture.height;
        palette_ = *picture.palette;
    }
    void poll(std::vector<Event>& events) override
    {
        if (answer_) {
            events.push_back({Event::Kind::key, *keys::by_name("Space")});
            answer_ = false;
        }
    }
    void wait(std::chrono::milliseconds) override
    {
        if (answer_)
            return;
        if (++waits_ == wanted_wait) {
            kept_ = pixels_;
            kept_width_ = width_;
            kept_height_ = height_;
        }
        answer_ = true;
    }
    bool has_keyboard() const override { return true; }

    // The kept picture's square as seen, `size` pixels a side: a grid of
    // the picture's nearest pixels, each cell a few pixels square (an icon
    // to look at small, and a small file), in the colours it uses.
    bool write(const std::string& file, int size) const
    {
        if (kept_.empty())
            return false;
        // Shown at 4:3 the page's width is 4 parts and its height 3: the
        // square as seen is the full height and three quarters of the width.
        const int columns = kept_width_ * 3 / 4;
        const int left = (kept_width_ - columns) / 2;
        const int cell = size >= 384 ? 4 : 2, cells = size / cell;
        Image icon{size, size, std::vector<uint8_t>(std::size_t(size) * std::size_t(size)), {}};
        std::vector<raster::Rgb>& colours = icon.colours;
        int number[16];
        std::fill(std::begin(number), std::end(number), -1);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const int cx = std::min(x / cell, cells - 1), cy = std::min(y / cell, cells - 1);
                const int u = left + (2 * cx + 1) * columns / (2 * cells), v = (2 * cy + 1) * kept_height_ / (2 * cells);
                const int c = kept_[std::size_t(v) * std::size_t(kept_width_) + std::size_t(u)] & 15;
                if (number[c] < 0) {
                    number[c] = int(colours.size());
                    colours.push_back(palette_[std::size_t(c)]);
                }
                icon.pixels[std::size_t(y) * std::size_t(size) + std::size_t(x)] = uint8_t(number[c]);
            }
        std::vector<uint8_t> png;
        if (!encode_png(icon, png))
            return false;
        std::FILE* f = std::fopen(file.c_str(), "wb");
        if (!f)
            return false;
        const bool written = std::fwrite(png.data(), 1, png.size(), f) == png.size();
        return std::fclose(f) == 0 && written;
    }

private:
    std::vector<uint8_t> pixels_, kept_;
    int width_ = 0, height_ = 0, kept_width_ = 0, kept_height_ = 0;
    raster::Palette palette_{};
    bool answer_ = false;
    int waits_ = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: page_icons DIR SIZE...\n");
        return 2;
    }
    auto target = std::make_unique<Answering>();
    Answering* answering = target.get();
    pc::Setup setup;
    setup.target = std::move(target);
    setup.out = std::fopen("/dev/null", "w");
    setup.screen = setup.out;
    pc::install(std::make_unique<pc::Machine>(std::move(setup)));
    int status = 0;
    try {
        app::main();
        pc::machine().finish();
    } catch (const pc::Exit& e) {
        status = e.status;
    }
    for (int i = 2; status == 0 && i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        const std::string file = std::string(argv[1]) + "/icon-" + argv[i] + ".png";
        if (size < 16 || size > 1024 || !answering->write(file, size)) {
            std::fprintf(stderr, "page_icons: cannot write %s\n", file.c_str());
            status = 1;
        }
    }
    pc::install(nullptr);  // the display goes with the machine
    return status;
}
