// The costs that make up a run: a point through the pipeline, lines, page
// clears, and the bare work of the whole demonstration to compare a run with.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

#include "display/console.h"
#include "display/graphics.h"
#include "display/graphmode.h"
#include "display/services.h"
#include "view/draw3d.h"
#include "view/viewing.h"

namespace {

struct Quiet final : Target {
    void present(const Picture&) override {}
    void poll(std::vector<Event>&) override {}
    void wait(std::chrono::milliseconds) override {}
    bool has_keyboard() const override { return false; }
};

void open_machine()
{
    Setup s;
    s.target = std::make_unique<Quiet>();
    install(std::make_unique<Machine>(std::move(s)));
    opengraph();
}

void BM_PointThroughPipeline(benchmark::State& state)
{
    open_machine();
    float t = 0;
    for (auto _ : state) {
        coeff(50, 30, 50);
        putpixel_3d(float(48 * std::sin(double(t))), 10, float(48 * std::cos(double(t))), 15);
        t = float(double(t) + 0.01);
    }
    install(nullptr);
}
BENCHMARK(BM_PointThroughPipeline);

void BM_KeyTest(benchmark::State& state)
{
    open_machine();
    for (auto _ : state)
        benchmark::DoNotOptimize(pc::bioskey(1));
    install(nullptr);
}
BENCHMARK(BM_KeyTest);

void BM_LineOnScreen(benchmark::State& state)
{
    open_machine();
    for (auto _ : state) {
        pc::moveto(20, 30);
        pc::lineto(600, 310);
    }
    install(nullptr);
}
BENCHMARK(BM_LineOnScreen);

void BM_LineFarOutside(benchmark::State& state)
{
    open_machine();
    for (auto _ : state) {
        pc::moveto(-32000, -30000);
        pc::lineto(32000, 31000);
    }
    install(nullptr);
}
BENCHMARK(BM_LineFarOutside);

void BM_PageClear(benchmark::State& state)
{
    open_machine();
    pc::setfillstyle(1, 0);
    for (auto _ : state)
        pc::bar(0, 0, 639, 349);
    install(nullptr);
}
BENCHMARK(BM_PageClear);

// The arithmetic a whole run must do and nothing else: every point of the
// four scenes through coeff, viewing and projection into a bare pixel store,
// and the 631 page clears. A headless run is measured against this.
void BM_BareDemonstration(benchmark::State& state)
{
    static raster::Page page;
    d = 50;
    c1 = 320;
    c2 = 175;
    auto store = [](float xw, float yw, float zw) {
        float xe, ye, ze, X, Y;
        viewing(xw, yw, zw, &xe, &ye, &ze);
        projection(xe, ye, ze, &X, &Y);
        int x = to_pixel(X), y = to_pixel(Y);
        if (raster::on_page(x, y))
            page[std::size_t(y) * raster::width + std::size_t(x)] = 15;
    };
    for (auto _ : state) {
        for (int f = 0; f < 631; ++f)
            std::memset(page.data(), 0, page.size());
        for (float i = 1.0f; i < 19.0f; i = float(double(i) + 0.1)) {
            coeff(i, float(2.0 * i), float(3.0 * i));
            for (int p = 0; p < 7; ++p)
                store(20, 0, 25);
        }
        for (float i = 0; i <= 360; i = float(double(i) + 1)) {
            coeff(float(40 - (double(i) / 360) * 12), i, float((double(i) / 360) * 20 + 10));
            for (int p = 0; p < 8; ++p)
                store(10, 0, 25);
        }
        for (float phi = 0; phi <= M_PI; phi = float(double(phi) + 0.01))
            for (float theta = 0; theta <= 2 * M_PI; theta = float(double(theta) + 0.01)) {
                coeff(50, 30, 50);
                store(float(48.0 * std::sin(double(theta)) * std::cos(double(phi))),
                      float(48.0 * std::sin(double(theta)) * std::sin(double(phi))),
                      float(48.0 * std::cos(double(theta))));
            }
        for (int i = 0; i <= 89; i++) {
            coeff(3, i, i);
            for (float z = -2; z <= 2.0f; z = float(double(z) + 0.4))
                for (float x = -2; x <= 2.0f; x = float(double(x) + 0.4))
                    for (float y = -2; y <= 2.0f; y = float(double(y) + 0.4))
                        store(x, y, z);
        }
        benchmark::DoNotOptimize(page.data());
    }
}
BENCHMARK(BM_BareDemonstration)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
