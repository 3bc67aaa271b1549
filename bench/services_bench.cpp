// The costs that make up a run: a point through the pipeline, lines, page
// clears.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

#include "quiet.h"
#include "pc/console.h"
#include "pc/graphics.h"
#include "view/draw3d.h"
#include "view/viewing.h"

namespace {

// The coefficients are worked out again for each point, as the sphere's loop in bare_work.h does,
// and t moves on so that the point varies.
void BM_PointThroughPipeline(benchmark::State& state)
{
    open_quiet_machine();
    float t = 0;
    for (auto _ : state) {
        coeff(50, 30, 50);
        putpixel_3d(float(48 * std::sin(double(t))), 10, float(48 * std::cos(double(t))), 15);
        t = float(double(t) + 0.01);
    }
    pc::install(nullptr);
}
BENCHMARK(BM_PointThroughPipeline);

void BM_KeyTest(benchmark::State& state)
{
    open_quiet_machine();
    for (auto _ : state)
        benchmark::DoNotOptimize(pc::bioskey(1));
    pc::install(nullptr);
}
BENCHMARK(BM_KeyTest);

void BM_LineOnScreen(benchmark::State& state)
{
    open_quiet_machine();
    for (auto _ : state) {
        // Puts the start back each round, since lineto leaves the position at its end.
        pc::moveto(20, 30);
        pc::lineto(600, 310);
    }
    pc::install(nullptr);
}
BENCHMARK(BM_LineOnScreen);

// Both ends fit in 16 bits but their distance across, 64000, does not fit a signed one. The line
// misses the page: at x = 0 it is already at y = 500, below the last row, 349.
void BM_LineFarOutside(benchmark::State& state)
{
    open_quiet_machine();
    for (auto _ : state) {
        pc::moveto(-32000, -30000);
        pc::lineto(32000, 31000);
    }
    pc::install(nullptr);
}
BENCHMARK(BM_LineFarOutside);

void BM_PageClear(benchmark::State& state)
{
    open_quiet_machine();
    // Set once outside the loop, so only the fill of 640 × 350 pixels is timed.
    pc::setfillstyle(1, 0);
    for (auto _ : state)
        pc::bar(0, 0, 639, 349);
    pc::install(nullptr);
}
BENCHMARK(BM_PageClear);

}  // namespace

BENCHMARK_MAIN();
