// A time-sliced loop of small work items under the limit timer, which reads the time base once
// every 1024 / step items, against the same loop that reads the clock before every item. Both run
// 4096 items against a deadline that is never reached; the history is the loop's own, so the step
// settles where a real loop's would.
#include <benchmark/benchmark.h>

#include "city/simulator/vx9_limit_timer.h"
#include "os/clock.h"

namespace {

constexpr uint32 kLimitBenchItems = 4096;

uint32 LimitBenchItem(uint32 v) {
    return v * 1664525u + 1013904223u;
}

void BM_LimitTimer(benchmark::State& state) {
    static tVX9TimerHistory history;
    uint32 v = 1;
    for (auto _ : state) {
        cVX9DynamicLimitTimer timer(cVX9LimitTimer::FromNow(1000.0), history);
        for (uint32 i = 0; i < kLimitBenchItems && !timer.IsExpired(); ++i)
            v = LimitBenchItem(v);
        benchmark::DoNotOptimize(v);
    }
    state.counters["step"] = history.step;
    state.SetItemsProcessed(state.iterations() * kLimitBenchItems);
}
BENCHMARK(BM_LimitTimer);

void BM_LimitTimer_ClockReadPerItem(benchmark::State& state) {
    uint32 v = 1;
    for (auto _ : state) {
        const uint64 deadline = rdtsc() + 1'000'000'000ull;
        for (uint32 i = 0; i < kLimitBenchItems && rdtsc() < deadline; ++i)
            v = LimitBenchItem(v);
        benchmark::DoNotOptimize(v);
    }
    state.SetItemsProcessed(state.iterations() * kLimitBenchItems);
}
BENCHMARK(BM_LimitTimer_ClockReadPerItem);

} // namespace
