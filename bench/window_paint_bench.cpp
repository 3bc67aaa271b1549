// The window's own scaling: a whole picture drawn into window pixels at the
// sizes a window or a fullscreen display gives it, and the text cursor's
// blink, found and drawn again alone. At 70 pictures a second, a picture
// drawn whole in T ms costs 7 T % of a core.
#include <benchmark/benchmark.h>

#include <array>
#include <random>
#include <vector>

#include "targets/window_paint.h"

namespace {

const std::array<uint32_t, 16> vga = {0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
                                      0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff};

std::vector<uint8_t> scribble(int width, int height)
{
    std::vector<uint8_t> p(std::size_t(width) * std::size_t(height), 0);
    std::mt19937 random(3);
    for (auto& px : p)
        if (random() % 5 == 0)
            px = uint8_t(random() % 16);
    return p;
}

// args: the picture's width and height, its place's, and 1 for sharp (0 nearest).
void Whole(benchmark::State& state)
{
    const int width = int(state.range(0)), height = int(state.range(1));
    const int w = int(state.range(2)), h = int(state.range(3));
    const bool sharp = state.range(4) != 0;
    const auto pixels = scribble(width, height);
    const auto columns = window_paint::taps(width, w, std::max(w / width, 1), sharp);
    const auto rows = window_paint::taps(height, h, std::max(h / height, 1), sharp);
    std::vector<uint32_t> window(std::size_t(w) * std::size_t(h));
    const window_paint::Place place{reinterpret_cast<uint8_t*>(window.data()), std::ptrdiff_t(w) * 4, 0, 0, {}};
    std::vector<uint32_t> across;
    for (auto _ : state) {
        window_paint::paint(pixels.data(), width, vga, columns, rows, 0, w, 0, h, place, across);
        benchmark::DoNotOptimize(window.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(w) * h);
}
BENCHMARK(Whole)
    ->ArgNames({"picture_w", "picture_h", "window_w", "window_h", "sharp"})
    ->Args({640, 350, 1280, 960, 1})   // a scene in the first window
    ->Args({720, 400, 1280, 960, 1})   // the text screen in it
    ->Args({640, 350, 1280, 960, 0})   // --scale nearest
    ->Args({640, 350, 1440, 1080, 1})  // fullscreen at 1920 x 1080
    ->Args({640, 350, 2880, 2160, 1})  // fullscreen at 3840 x 2160
    ->Unit(benchmark::kMillisecond);

// The title page at rest: the cursor's underline (8 x 2 pixels) comes or
// goes; what changed is found and only its window pixels drawn.
void Blink(benchmark::State& state)
{
    const int width = 720, height = 400, w = 1280, h = 960;
    auto shown = scribble(width, height);
    auto next = shown;
    for (int y = 61; y <= 62; ++y)
        for (int x = 0; x < 8; ++x)
            next[std::size_t(y * width + x)] ^= 7;
    const auto columns = window_paint::taps(width, w, 1, true);
    const auto rows = window_paint::taps(height, h, 2, true);
    std::vector<uint32_t> window(std::size_t(w) * std::size_t(h));
    const window_paint::Place place{reinterpret_cast<uint8_t*>(window.data()), std::ptrdiff_t(w) * 4, 0, 0, {}};
    std::vector<uint32_t> across;
    for (auto _ : state) {
        window_paint::Rect part;
        if (window_paint::changed_part(shown.data(), next.data(), width, height, part)) {
            const auto [x0, x1] = window_paint::reach(columns, part.x, part.x + part.w);
            const auto [y0, y1] = window_paint::reach(rows, part.y, part.y + part.h);
            window_paint::paint(next.data(), width, vga, columns, rows, x0, x1, y0, y1, place, across);
        }
        std::swap(shown, next);
        benchmark::DoNotOptimize(window.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(Blink)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
