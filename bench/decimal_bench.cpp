// A float as its shortest decimal: the standard library's to_chars against
// the printf and strtof that the browser's build writes it with. The values
// are of the kind the points' trace writes: coordinates and coefficients
// of every size from a thousandth to a few thousand, half of them negative.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "decimal/shortest.h"

namespace {

std::vector<float> values()
{
    std::mt19937 random(5);
    std::uniform_real_distribution<double> exponent(-3, 3.5), sign(-1, 1);
    std::vector<float> v(4096);
    for (float& f : v)
        f = float(std::pow(10.0, exponent(random)) * (sign(random) < 0 ? -1 : 1));
    return v;
}

template <char* (*write)(char*, float)>
void BM_Shortest(benchmark::State& state)
{
    const std::vector<float> v = values();
    char s[decimal::most_chars];
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(write(s, v[i++ & 4095]));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

char* standard(char* at, float v) { return decimal::shortest(at, v); }
char* by_printf(char* at, float v) { return decimal::shortest_by_printf(at, v); }

BENCHMARK_TEMPLATE(BM_Shortest, standard);
BENCHMARK_TEMPLATE(BM_Shortest, by_printf);

}  // namespace

BENCHMARK_MAIN();
