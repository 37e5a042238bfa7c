// The road tool's preview while the player drags: one whole placement pass (cells, rules, heights,
// the ground under them, the preview) for drags of 10, 50 and 150 cells on flat and hilly ground, in
// cities of 64 and 256 cells a side, beside a plain loop that writes the same cells' records (the
// floor of any preview); the preview's cost should follow the drag, not the city. The height solver
// on chains of 100 to 10,000 vertices with slope and bend limits beside a plain relaxation of the
// same slope limits; and tile lookups beside a linear scan over the same rules (a set of 256
// centres, as large as a network type's).
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "framework/core/qp_pointers.h"
#include "networks/network_bench_ground.h"
#include "networks/tool/heights/vx9_vertex_ht_constraint_satisfier.h"
#include "networks/tool/rules/vx9_tile_rules.h"
#include "networks/tool/vx9_network_tool.h"
#include "occupants/manager/vx9_occupant_manager.h"
#include "terrain/interfaces/lnd_terrain_interface.h"

namespace {

const char* const kBenchRoadRules = "#Transmogrify\n1,0,0,0,0\n3,0,0x4B50,0,0\n1,2,0,0,0\n3,0,0x4B00,0,0\n"
                                    "1,2,0,2,0\n3,0,0x4B10,0,0\n1,2,2,0,0\n3,0,0x4B20,0,0\n"
                                    "1,2,2,2,0\n3,0,0x4B30,0,0\n1,2,2,2,2\n3,0,0x4B40,0,0\n";

using BenchGround = cNetworkBenchGround;

struct BenchCity {
    BenchCity(int32 cells, bool hilly) : ground(cells, hilly) {
        nVX9NetworkTypes::ClearAll();
        nVX9NetworkTypes::LoadEvaluatorsFromText(0, "#\n", kBenchRoadRules);
        tVX9PlacementParams& p = nVX9NetworkTypes::TypeInfo(0).params;
        p.angleA = 25.0f * 3.14159265f / 180.0f;
        p.angleC = 15.0f * 3.14159265f / 180.0f;
        p.valueD = p.valueE = 24;
        p.valueF = 4;
        p.valueG = 8;
        p.valueK = 16;
        p.valueAA = 10;
        nVX9NetworkTypes::TypeInfo(0).ComputeDerivedValues();
        occupants = new cVX9OccupantManager;
        occupants->AddRef();
        occupants->SetCitySize(16.0f * float(cells), 16.0f * float(cells));
        occupants->Init();
        QP::spTerrain = &ground;
        QP::spOccupantManager = occupants;
        tool = new cVX9NetworkTool(0);
        tool->AddRef();
        tool->Init();
    }
    ~BenchCity() {
        tool->Release();
        QP::spOccupantManager = nullptr;
        QP::spTerrain = nullptr;
        occupants->Shutdown();
        occupants->Release();
        nVX9NetworkTypes::ClearAll();
    }
    BenchGround ground;
    cVX9OccupantManager* occupants;
    cVX9NetworkTool* tool;
};

// A snake of straight rows (three cells apart) that covers `cells` cells.
std::vector<cVX9NetworkTool::tPoint> RoadSnake(int32 cells, int32 map) {
    std::vector<cVX9NetworkTool::tPoint> points{{2, 4}};
    const int32 row = std::min(cells, map - 6);
    int32 left = cells, z = 4;
    bool right = true;
    while (left > 0) {
        const int32 run = std::min(left, row);
        const uint32 x = right ? uint32(2 + run - 1) : 2u;
        points.push_back({x, uint32(z)});
        left -= run;
        if (left > 0) {
            z += 3;
            points.push_back({x, uint32(z)});
            left -= 3;
            right = !right;
        }
    }
    return points;
}

void BM_RoadPreview(benchmark::State& state) {
    const int32 cells = int32(state.range(0)), map = int32(state.range(1));
    BenchCity city(map, state.range(2) != 0);
    const auto anchors = RoadSnake(cells, map);
    for (auto _ : state) {
        city.tool->Reset();
        city.tool->SetAnchorPoints(anchors);
        city.tool->PlaceAllSegments(false, true, false, 0);
        benchmark::DoNotOptimize(city.tool->GetCostOfSolution());
    }
    if (city.tool->GetFailureState())
        state.SkipWithError("the drag failed");
    state.SetItemsProcessed(state.iterations() * cells);
}
BENCHMARK(BM_RoadPreview)
    ->ArgsProduct({{10, 50, 150}, {64, 256}, {0, 1}})
    ->ArgNames({"cells", "map", "hilly"})
    ->Unit(benchmark::kMicrosecond);

// The plain reference: the same cells' records written into a cache, each with its corners.
void BM_PlainCellWrites(benchmark::State& state) {
    const int32 cells = int32(state.range(0));
    std::vector<cVX9NetworkCellInfo> records(static_cast<size_t>(cells));
    for (auto _ : state) {
        for (int32 i = 0; i < cells; ++i) {
            cVX9NetworkCellInfo& c = records[size_t(i)];
            c.x = uint32(2 + i % 58);
            c.z = uint32(4 + 3 * (i / 58));
            c.networkTypes = 1;
            c.edgeFlags[0] = 0x00020002;
            for (int k = 0; k < 4; ++k)
                c.heights[k] = 100.0f + float(k);
            c.RecomputeEdgesFromAllTypes();
        }
        benchmark::DoNotOptimize(records.data());
    }
    state.SetItemsProcessed(state.iterations() * cells);
}
BENCHMARK(BM_PlainCellWrites)->Arg(10)->Arg(50)->Arg(150)->ArgName("cells");

// A chain of cross sections: pairs of equal vertices, slopes between neighbours, bends over three.
void BM_Satisfier(benchmark::State& state) {
    const int32 n = int32(state.range(0));
    for (auto _ : state) {
        cVX9VertexHtConstraintSatisfier s;
        s.Init(0, 1000);
        for (int32 v = 0; v < n; ++v) {
            s.AddVertexToSolve(v, 100.0f + 30.0f * std::sin(float(v) * 0.05f));
            s.InsertRangeConstraint(v, 60, 160);
        }
        for (int32 v = 1; v < n; ++v)
            s.InsertSlopeConstraint(v - 1, v, 2.0f);
        for (int32 v = 2; v < n; v += 2)
            s.InsertSmoothnessConstraint(v - 2, v - 1, v, 1.5f);
        benchmark::DoNotOptimize(s.Solve());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_Satisfier)->Arg(100)->Arg(1000)->Arg(10000)->ArgName("vertices")->Unit(benchmark::kMicrosecond);

// The reference: heights relaxed toward their starting values under the same slope limit until
// nothing changes (forward and backward sweeps).
void BM_PlainRelaxation(benchmark::State& state) {
    const int32 n = int32(state.range(0));
    std::vector<float> h(static_cast<size_t>(n));
    for (auto _ : state) {
        for (int32 v = 0; v < n; ++v)
            h[size_t(v)] = 100.0f + 30.0f * std::sin(float(v) * 0.05f);
        for (bool changed = true; changed;) {
            changed = false;
            for (int32 v = 1; v < n; ++v)
                if (h[size_t(v)] > h[size_t(v - 1)] + 2.0f) {
                    h[size_t(v)] = h[size_t(v - 1)] + 2.0f;
                    changed = true;
                }
            for (int32 v = n - 2; v >= 0; --v)
                if (h[size_t(v)] > h[size_t(v + 1)] + 2.0f) {
                    h[size_t(v)] = h[size_t(v + 1)] + 2.0f;
                    changed = true;
                }
        }
        benchmark::DoNotOptimize(h.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_PlainRelaxation)->Arg(100)->Arg(1000)->Arg(10000)->ArgName("vertices")->Unit(benchmark::kMicrosecond);

class BenchHood final : public cVX9TileNeighborhood {
public:
    explicit BenchHood(uint32 centre) { mCentre = centre; }
    bool IsValidSolutionPos(uint8) override { return true; }
    void ComputeCompactRepresentation(uint8, uint32& out) override { out = 0; }
};

// Every centre of four edges with a connection value 0 to 3 (256 words), one rule each with a
// neighbour condition, after the road's rules: the size of a full network type's rule set.
std::string BenchRuleText() {
    std::string text = kBenchRoadRules;
    for (uint32 w = 0; w < 256; ++w) {
        text += "notrans,1";
        for (uint32 e = 0; e < 4; ++e)
            text += "," + std::to_string((w >> (2 * e)) & 3);
        text += "\n2,5,?,?,?,?\n3,0," + std::to_string(0x5000 + w) + ",0,0\n";
    }
    return text;
}

std::vector<uint32> BenchCentres() {
    std::vector<uint32> centres;
    for (uint32 w = 0; w < 256; w += 7) {
        uint32 word = 0;
        for (uint32 e = 0; e < 4; ++e)
            word |= ((w >> (2 * e)) & 3) << (8 * e);
        centres.push_back(word);
    }
    return centres;
}

void BM_TileLookups(benchmark::State& state) {
    cVX9TileEvaluator e;
    e.AddRulesFromText(BenchRuleText());
    const std::vector<uint32> centres = BenchCentres();
    for (auto _ : state)
        for (uint32 c : centres) {
            BenchHood hood(c);
            const std::vector<cVX9TileInfo>* tiles = nullptr;
            benchmark::DoNotOptimize(e.Lookup(hood, tiles));
        }
    state.SetItemsProcessed(state.iterations() * int64(centres.size()));
}
BENCHMARK(BM_TileLookups);

void BM_TileLinearScan(benchmark::State& state) {
    cVX9TileEvaluator e;
    e.AddRulesFromText(BenchRuleText());
    std::vector<const cVX9TileRule*> rules;
    for (const auto& [centre, rule] : e.Rules())
        rules.push_back(&rule);
    const std::vector<uint32> centres = BenchCentres();
    for (auto _ : state)
        for (uint32 c : centres) {
            BenchHood hood(c);
            const std::vector<cVX9TileInfo>* tiles = nullptr;
            for (const cVX9TileRule* r : rules)
                if (r->centre.word == c && r->Match(hood, tiles))
                    break;
            benchmark::DoNotOptimize(tiles);
        }
    state.SetItemsProcessed(state.iterations() * int64(centres.size()));
}
BENCHMARK(BM_TileLinearScan);

} // namespace
