// Spreading new supply and demand along the demand links until it settles, beside a Gauss-Seidel
// fixed point on the same link graph (each channel's totals recomputed in place from its feeders
// until no value moves by more than 0.01). The graph: 64 channels in layers of 8, each feeding
// two channels of the next layer at 40 % and 30 %, plus sums over the last layer. Both must end
// with the same totals.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "props/vx_property_holder.h"
#include "sim/demand/vx9_demand_simulator.h"

namespace {

constexpr uint32 kLayers = 8, kWidth = 8;
uint32 IdOf(uint32 layer, uint32 k) { return 0x1000 + layer * 0x100 + k; }

struct Graph {
    cJNAutoRefCount<cVX9DemandSimulator> sim{new cVX9DemandSimulator};
    Graph() {
        for (uint32 layer = 0; layer < kLayers; ++layer)
            for (uint32 k = 0; k < kWidth; ++k) {
                cJNAutoRefCount<cVXPropertyHolder> e(new cVXPropertyHolder);
                if (layer + 1 < kLayers)
                    cVXPropertyHelp::SetPropertyValue(
                        e.get(), kVX9DemandLinkSupplyFeed,
                        std::vector<uint32>{IdOf(layer + 1, k), 40, IdOf(layer + 1, (k + 1) % kWidth), 30});
                sim->CreateDemandFromExemplar(IdOf(layer, k), e.get());
            }
    }
    ~Graph() { sim->Shutdown(); }
    float Total() {
        float sum = 0;
        for (uint32 k = 0; k < kWidth; ++k)
            sum += sim->GetDemand(IdOf(kLayers - 1, k), 0)->QuerySupplyValue();
        return sum;
    }
};

// Gauss-Seidel on the same graph: supply of a channel = its own input + 0.4 x the supply of the
// channel above it + 0.3 x the supply of the one above-left, swept until nothing moves.
float GaussSeidel(std::vector<float>& supply, const std::vector<float>& input) {
    bool moved = true;
    while (moved) {
        moved = false;
        for (uint32 layer = 0; layer < kLayers; ++layer)
            for (uint32 k = 0; k < kWidth; ++k) {
                float v = input[layer * kWidth + k];
                if (layer > 0)
                    v += 0.4f * supply[(layer - 1) * kWidth + k] +
                         0.3f * supply[(layer - 1) * kWidth + (k + kWidth - 1) % kWidth];
                float& s = supply[layer * kWidth + k];
                if (std::fabs(v - s) > 0.01f) {
                    s = v;
                    moved = true;
                }
            }
    }
    float sum = 0;
    for (uint32 k = 0; k < kWidth; ++k)
        sum += supply[(kLayers - 1) * kWidth + k];
    return sum;
}

void Feed(Graph& g) {
    for (uint32 k = 0; k < kWidth; ++k)
        g.sim->GetDemand(IdOf(0, k), 0)->AddToSupplyValue(100.0f * float(k + 1));
}

void BM_DemandPropagation(benchmark::State& state) {
    std::vector<float> supply(kLayers * kWidth, 0.0f), input(kLayers * kWidth, 0.0f);
    for (uint32 k = 0; k < kWidth; ++k)
        input[k] = 100.0f * float(k + 1);
    {
        Graph once;
        Feed(once);
        once.sim->DoDemandIndexLinks();
        if (std::fabs(once.Total() - GaussSeidel(supply, input)) > 0.5f)
            state.SkipWithError("the links settle elsewhere than the fixed point");
    }
    Graph g;
    for (auto _ : state) {
        Feed(g);
        benchmark::DoNotOptimize(g.sim->DoDemandIndexLinks());
    }
}
BENCHMARK(BM_DemandPropagation);

void BM_DemandGaussSeidel(benchmark::State& state) {
    std::vector<float> input(kLayers * kWidth, 0.0f);
    for (uint32 k = 0; k < kWidth; ++k)
        input[k] = 100.0f * float(k + 1);
    for (auto _ : state) {
        std::vector<float> supply(kLayers * kWidth, 0.0f);
        benchmark::DoNotOptimize(GaussSeidel(supply, input));
    }
}
BENCHMARK(BM_DemandGaussSeidel);

} // namespace
