// The encoding of one frame for each way the terminal draws, at 1280 × 960
// (a whole multiple of 640 × 480) and for braille at 200 × 60 cells: the
// frames of the scenes as they really come (a pyramid, the finished sphere,
// the lattice). Time per frame; bytes per frame as a counter.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <functional>
#include <map>

#include "pc/machine.h"
#include "scenes/scenes.h"
#include "targets/terminal.h"
#include "targets/terminal_pixels.h"

namespace {

// The pictures a scene shows, run unpaced with nobody at the keyboard.
std::vector<raster::Page> pictures_of(void (*scene)())
{
    struct Keep final : Target {
        std::vector<raster::Page>* kept;
        void present(const Picture& p) override
        {
            kept->emplace_back();
            std::copy_n(p.pixels, kept->back().size(), kept->back().begin());
        }
        void poll(std::vector<Event>&) override {}
        void wait(std::chrono::milliseconds) override {}
        bool has_keyboard() const override { return false; }
    };
    std::vector<raster::Page> kept;
    auto keep = std::make_unique<Keep>();
    keep->kept = &kept;
    pc::Setup setup;
    setup.target = std::move(keep);
    std::FILE* out = std::tmpfile();
    setup.out = setup.err = out;
    pc::install(std::make_unique<pc::Machine>(std::move(setup)));
    scene();
    pc::install(nullptr);
    std::fclose(out);
    return kept;
}

const raster::Page& frame(int which)
{
    static const std::array<raster::Page, 3> frames = [] {
        const auto pyramid = pictures_of(show_1), sphere = pictures_of(show_2), lattice = pictures_of(show_3);
        return std::array<raster::Page, 3>{pyramid[pyramid.size() / 2], sphere.back(), lattice[lattice.size() / 2]};
    }();
    return frames[std::size_t(which)];
}
const char* frame_name(int which) { return which == 0 ? "pyramid" : which == 1 ? "sphere" : "lattice"; }

void encode(benchmark::State& state, std::unique_ptr<terminal::PixelDrawing> drawing)
{
    const raster::Page& page = frame(int(state.range(0)));
    state.SetLabel(frame_name(int(state.range(0))));
    Image picture;
    std::string out;
    for (auto _ : state) {
        out.clear();
        terminal::scale(page_picture(page), 640, 480, picture);
        drawing->draw(picture, 2, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = double(out.size());
}

void BM_SixelFrame1280x960(benchmark::State& state) { encode(state, terminal::sixel_drawing({})); }
void BM_KittyFrame1280x960(benchmark::State& state) { encode(state, terminal::kitty_drawing()); }

void BM_BrailleDots200x60(benchmark::State& state)
{
    const raster::Page& page = frame(int(state.range(0)));
    state.SetLabel(frame_name(int(state.range(0))));
    const terminal::Fit f = terminal::fit(200, 60);
    std::vector<uint8_t> cells;
    for (auto _ : state) {
        terminal::dots(page_picture(page), f.columns, f.rows, cells);
        benchmark::DoNotOptimize(cells.data());
    }
}

BENCHMARK(BM_SixelFrame1280x960)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KittyFrame1280x960)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BrailleDots200x60)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
