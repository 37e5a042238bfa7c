// The word-at-a-time flood fill of a power grid through its wire bitmap against a plain queue flood
// fill over one byte per cell: a 256-cell city whose wires are a grid of lines every fourth cell,
// filled from one corner.
#include <benchmark/benchmark.h>

#include <deque>
#include <vector>

#include "city/grid/vx9_bit1_bitmap.h"

namespace {

constexpr int32 kBit1Side = 256;

bool Bit1BenchWire(int32 x, int32 y) { return x % 4 == 0 || y % 4 == 0; }

std::vector<uint32> Bit1BenchMask() {
    std::vector<uint32> mask(kBit1Side * kBit1Side / 32, 0u);
    for (int32 y = 0; y < kBit1Side; ++y)
        for (int32 x = 0; x < kBit1Side; ++x)
            if (Bit1BenchWire(x, y))
                Bit1_PixelSet(mask.data(), kBit1Side, x, y);
    return mask;
}

void BM_Bit1SelectionGrow(benchmark::State& state) {
    const std::vector<uint32> mask = Bit1BenchMask();
    std::vector<uint32> sel(mask.size());
    for (auto _ : state) {
        Bit1_Clear(sel.data(), kBit1Side);
        Bit1_PixelSet(sel.data(), kBit1Side, 0, 0);
        int32 lo = 0, hi = 1;
        benchmark::DoNotOptimize(Bit1_SelectionGrow(sel.data(), mask.data(), kBit1Side, 100000, &lo, &hi));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBit1Side * kBit1Side);
}
BENCHMARK(BM_Bit1SelectionGrow);

void BM_Bit1SelectionGrow_QueueFloodFill(benchmark::State& state) {
    std::vector<uint8> wire(kBit1Side * kBit1Side), seen(wire.size());
    for (int32 y = 0; y < kBit1Side; ++y)
        for (int32 x = 0; x < kBit1Side; ++x)
            wire[y * kBit1Side + x] = Bit1BenchWire(x, y) ? 1 : 0;
    std::deque<int32> queue;
    for (auto _ : state) {
        std::fill(seen.begin(), seen.end(), 0);
        seen[0] = 1;
        queue.assign(1, 0);
        while (!queue.empty()) {
            const int32 c = queue.front();
            queue.pop_front();
            const int32 x = c % kBit1Side, y = c / kBit1Side;
            const int32 next[4] = {x > 0 ? c - 1 : -1, x + 1 < kBit1Side ? c + 1 : -1, y > 0 ? c - kBit1Side : -1,
                                   y + 1 < kBit1Side ? c + kBit1Side : -1};
            for (int32 n : next)
                if (n >= 0 && wire[n] && !seen[n]) {
                    seen[n] = 1;
                    queue.push_back(n);
                }
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBit1Side * kBit1Side);
}
BENCHMARK(BM_Bit1SelectionGrow_QueueFloodFill);

} // namespace
