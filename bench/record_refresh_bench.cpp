// The work the recording does at each refresh of a run: the whole show,
// headless and unpaced, recorded, with each picture handed to the recording
// timed. A paced run has a refresh every 14 ms; what the recording takes of
// one is what it could delay it by. Each repetition is one run; its counters
// are the median, 99th percentile and largest time of its refreshes, and the
// time the film takes to be finished and written at the end.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/main.h"
#include "outputs/record.h"
#include "pc/clock.h"
#include "pc/machine.h"
#include "quiet.h"

namespace {

using Clock = std::chrono::steady_clock;

double microseconds(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// The recording, each call timed.
struct Timed final : Sink {
    std::unique_ptr<Sink> recording;
    std::vector<double> refreshes;  // microseconds
    double finish_us = 0;

    void frame(const Picture& picture, int64_t refresh) override
    {
        const auto start = Clock::now();
        recording->frame(picture, refresh);
        refreshes.push_back(microseconds(Clock::now() - start));
    }
    void finish(int64_t refresh) override
    {
        const auto start = Clock::now();
        recording->finish(refresh);
        finish_us = microseconds(Clock::now() - start);
    }
    std::string failure() const override { return recording->failure(); }
};

void BM_RecordingAtARefresh(benchmark::State& state, aspect::Aspect aspect)
{
    char dir[] = "/tmp/vantrel-bench-XXXXXX";
    if (!::mkdtemp(dir)) {
        state.SkipWithError("no folder for the film");
        return;
    }
    const std::string film = std::string(dir) + "/film.gif";
    std::FILE* nowhere = std::fopen("/dev/null", "w");
    for (auto _ : state) {
        std::string why;
        auto timed = std::make_unique<Timed>();
        timed->recording = open_recording(film, pc::timing::refresh_hz, aspect, why);
        if (!timed->recording) {
            state.SkipWithError(why.c_str());
            break;
        }
        Timed& t = *timed;
        pc::Setup s;
        s.target = std::make_unique<Quiet>();
        s.sinks.push_back(std::move(timed));
        s.out = nowhere;
        pc::install(std::make_unique<pc::Machine>(std::move(s)));
        app::main();
        const auto failures = pc::machine().finish(true);
        std::vector<double> times = t.refreshes;
        const double finish_us = t.finish_us;
        pc::install(nullptr);
        if (!failures.empty() || times.empty()) {
            state.SkipWithError(failures.empty() ? "no pictures" : failures.front().c_str());
            break;
        }
        std::sort(times.begin(), times.end());
        auto at = [&](double q) { return times[std::min(times.size() - 1, std::size_t(q * double(times.size())))]; };
        state.counters["refreshes"] = double(times.size());
        state.counters["p50_us"] = at(0.5);
        state.counters["p99_us"] = at(0.99);
        state.counters["max_us"] = times.back();
        state.counters["finish_ms"] = finish_us / 1000;
    }
    std::fclose(nowhere);
    ::unlink(film.c_str());
    ::rmdir(dir);
}

double smallest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
double largest(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

BENCHMARK_CAPTURE(BM_RecordingAtARefresh, monitor, aspect::Aspect::monitor)
    ->Iterations(1)
    ->Repetitions(9)
    ->ComputeStatistics("min", smallest)
    ->ComputeStatistics("max", largest)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RecordingAtARefresh, square, aspect::Aspect::square)
    ->Iterations(1)
    ->Repetitions(9)
    ->ComputeStatistics("min", smallest)
    ->ComputeStatistics("max", largest)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
