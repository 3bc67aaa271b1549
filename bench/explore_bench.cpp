// What a step of explore mode costs before its picture can be shown: the
// eye moved, the object drawn through the pipeline, the panel written, the
// page and the panel put together for the display. The sphere's 198,135
// points are the heaviest; a step must fit in a refresh (1/70 s).
#include <benchmark/benchmark.h>

#include <string>

#include "quiet.h"
#include "explore/objects.h"
#include "explore/state.h"
#include "pc/graphics.h"
#include "pc/input.h"
#include "pc/panel.h"
#include "view/viewing.h"

namespace {

// As explore mode shows a view: the page cleared, the object drawn through
// the pipeline, the panel written, the picture handed on.
void draw_view(int n, explore::State& st)
{
    pc::setfillstyle(1, 0);
    pc::bar(0, 0, 639, 349);
    st.behind_points = explore::draw(n, 12);
    explore::draw_panel(st);
    pc::wait_retrace();
}

void BM_ExploreStep(benchmark::State& state)
{
    open_quiet_machine();
    pc::open_panel();
    const int n = int(state.range(0));
    explore::State st;
    st.object = n;
    st.eye = explore::object(n).frames[0].eye;
    for (auto _ : state) {
        st.eye.theta = float(double(st.eye.theta) + 0.5);  // a pixel of drag
        coeff(st.eye.rho, st.eye.theta, st.eye.phi);
        draw_view(n, st);
    }
    state.SetLabel(std::string(explore::object(n).scene));
    pc::install(nullptr);
}
BENCHMARK(BM_ExploreStep)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// Enter or a typed value: the panel alone, its point a stage on.
void BM_ExplorePanelStage(benchmark::State& state)
{
    open_quiet_machine();
    pc::open_panel();
    const int n = int(state.range(0));
    explore::State st;
    explore::read_state("o" + std::to_string(n + 1) + ",f1,k1", st);
    coeff(st.eye.rho, st.eye.theta, st.eye.phi);
    for (auto _ : state) {
        st.stage = (st.stage + 1) % 4;
        explore::draw_panel(st);
        pc::wait_retrace();
    }
    state.SetLabel(std::string(explore::object(n).scene));
    pc::install(nullptr);
}
BENCHMARK(BM_ExplorePanelStage)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// A state opened: read, checked, and its picture and panel drawn.
void BM_ExploreOpenState(benchmark::State& state)
{
    open_quiet_machine();
    pc::open_panel();
    const int n = int(state.range(0));
    const std::string text = "o" + std::to_string(n + 1) + ",f1,r30,n2,t40,p70,d80,w1,k2,s2";
    for (auto _ : state) {
        explore::State st;
        if (!explore::read_state(text, st).empty())
            state.SkipWithError("the state will not do");
        coeff(st.eye.rho, st.eye.theta, st.eye.phi);
        d = explore::d_of(st.start_d, st.wider);
        draw_view(n, st);
    }
    state.SetLabel(std::string(explore::object(n).scene));
    pc::install(nullptr);
}
BENCHMARK(BM_ExploreOpenState)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
