// A mouse move through the city view's controls: the routing of the stacked and persistent
// controls (each referenced for its call, the collections' sizes checked at every step) plus one
// frame's scroll steps, beside a plain loop making the same virtual calls. The argument is the
// number of stacked controls (persistent ones are two thirds of it, at least two); nothing here
// reads the city, so the cost grows with the controls and not with the city's size.
#include <benchmark/benchmark.h>

#include <vector>

#include "ground/auto_ref_count.h"
#include "view/vx9_view_input_control.h"
#include "view/vx9_view_input_routing.h"
#include "view/vx9_view_scrolling.h"

namespace {

class MoveCounter final : public cVX9ViewInputControl {
public:
    bool OnMouseMove(int32 x, int32, uint32) override {
        moves += uint32(x & 1) + 1;
        return false;
    }
    uint32 moves = 0;
};

class QuietHost final : public cIVX9ViewInputRoutingHost {
public:
    cIKWWin* ControlWindow() override { return nullptr; }
    void ReleaseMouseCapture() override {}
    void ShowCursor(cIKWCursor*) override {}
    void PostControlChange(cIVX9ViewInputControl*, cIVX9ViewInputControl*) override {}
};

struct Controls {
    explicit Controls(int64 stacked) {
        const int64 persistent = stacked * 2 / 3 < 2 ? 2 : stacked * 2 / 3;
        for (int64 i = 0; i < stacked + persistent; ++i)
            all.emplace_back(new MoveCounter());
        for (int64 i = 0; i < persistent; ++i)
            routing.AddPersistent(all[size_t(i)]);
        for (int64 i = persistent; i < stacked + persistent; ++i)
            routing.SetCurrent(all[size_t(i)], cIVX9View3DWin::kPush);
    }
    std::vector<cJNAutoRefCount<MoveCounter>> all;
    QuietHost host;
    cVX9ViewInputRouting routing{host};
};

void FrameSteps(cVX9ViewScrolling& scrolling, int32 x) {
    scrolling.SetEdge(x % 3 - 1, 0);
    scrolling.Recalculate(2);
    benchmark::DoNotOptimize(scrolling.Step(0.016f));
}

void BM_ViewMouseMoveThroughTheControls(benchmark::State& state) {
    Controls controls(state.range(0));
    cVX9ViewScrolling scrolling;
    int32 x = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(controls.routing.MouseMove(++x, 7, 0));
        FrameSteps(scrolling, x);
    }
    state.SetItemsProcessed(state.iterations());
}

// The same calls without the routing: every control's OnMouseMove straight from a plain loop.
void BM_PlainLoopOverTheSameCalls(benchmark::State& state) {
    Controls controls(state.range(0));
    cVX9ViewScrolling scrolling;
    std::vector<cIVX9ViewInputControl*> plain;
    for (auto& control : controls.all)
        plain.push_back(control.get());
    int32 x = 0;
    for (auto _ : state) {
        ++x;
        bool taken = false;
        for (cIVX9ViewInputControl* control : plain)
            taken = control->OnMouseMove(x, 7, 0) || taken;
        benchmark::DoNotOptimize(taken);
        FrameSteps(scrolling, x);
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_ViewMouseMoveThroughTheControls)->Arg(3)->Arg(12)->Arg(48);
BENCHMARK(BM_PlainLoopOverTheSameCalls)->Arg(3)->Arg(12)->Arg(48);
