// A terrain brush stroke over a 32 x 32 block of cells full of roads with pipes under them, in
// cities of 64 and 256 cells a side: the network manager's check of the surface pieces under the
// stroke, then the pipes' heights solved again under the moved ground; beside a plain loop that
// reads the same pieces' corners and the ground under them and moves each pipe to its depth line.
// The cost should follow the stroke, not the city. And one animation tick of 200 construction crews
// (the frames between two pieces, where nothing is due) beside a plain loop over their timers.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "framework/core/qp_pointers.h"
#include "framework/messages/jn_message2_standard.h"
#include "networks/crews/vx9_network_construction_crew.h"
#include "networks/manager/vx9_network_manager.h"
#include "networks/pieces/vx9_underground_occupant.h"
#include "networks/underground/vx9_underground_network_tool.h"
#include "networks/network_bench_ground.h"
#include "occupants/manager/vx9_occupant_manager.h"
#include "terrain/interfaces/lnd_terrain_interface.h"

namespace {

constexpr int32 kStroke = 32;
constexpr uint32 kBenchPipe = 4;

class BenchPipeTool final : public cVX9UndergroundNetworkTool {
public:
    BenchPipeTool() : cVX9UndergroundNetworkTool(kBenchPipe) {}
    uint32 NetworkKWIID() const override { return kVX9UndergroundPipeKind; }
    cVX9UndergroundOccupant* CreateNetworkOccupant(const cVX9NetworkCellInfo&, uint32) override { return nullptr; }
    void RebuildGeometry(cVX9UndergroundOccupant&, bool) override {}
};

struct RefitCity {
    explicit RefitCity(int32 cells) : ground(cells, false), cells(cells) {
        nVX9NetworkTypes::ClearAll();
        tVX9PlacementParams& p = nVX9NetworkTypes::TypeInfo(kBenchPipe).params;
        p.angleA = 25.0f * 3.14159265f / 180.0f;
        p.angleC = 15.0f * 3.14159265f / 180.0f;
        nVX9NetworkTypes::TypeInfo(kBenchPipe).ComputeDerivedValues();
        occupants = new cVX9OccupantManager;
        occupants->AddRef();
        occupants->SetCitySize(16.0f * float(cells), 16.0f * float(cells));
        occupants->Init();
        QP::spTerrain = &ground;
        QP::spOccupantManager = occupants;
        manager = new cVX9NetworkManager;
        manager->AddRef();
        manager->Init();
        pipes = new BenchPipeTool;
        pipes->AddRef();
        pipes->Init();
        // Rows of straight roads on the ground and straight pipes 8 under them.
        for (int32 z = first; z < first + kStroke; ++z)
            for (int32 x = first; x < first + kStroke; ++x) {
                const float wx = 16.0f * float(x), wz = 16.0f * float(z);
                const float road[4][3] = {{wx, 100, wz}, {wx, 100, wz + 16}, {wx + 16, 100, wz + 16}, {wx + 16, 100, wz}};
                cJNAutoRefCount<cVX9NetworkOccupant> r(new cVX9NetworkOccupant);
                r->SetNetworkFlag(1);
                r->Init(road);
                r->SetEdgeTypesFlag(0, 0x00020002);
                r->SetQuadDraw(0x4C00, 0);
                r->SetUsable(true);
                occupants->InsertOccupant(r->AsOccupant(), 0);
                roadList.emplace_back(r.get());
                const float pipe[4][3] = {{wx, 92, wz}, {wx, 92, wz + 16}, {wx + 16, 92, wz + 16}, {wx + 16, 92, wz}};
                cJNAutoRefCount<cVX9UndergroundOccupant> u(new cVX9UndergroundOccupant(kVX9UndergroundPipeKind, kBenchPipe));
                u->SetNetworkFlag(1u << kBenchPipe);
                u->Init(pipe);
                u->SetCell(x, z);
                u->SetEdgeTypesFlag(kBenchPipe, 0x00020002);
                u->SetQuadDraw(0x200, 0);
                const float t[4] = {100, 100, 100, 100};
                u->SetTerrainHeights(t);
                occupants->InsertOccupant(u->AsOccupant(), 0);
                pipeList.emplace_back(u.get());
            }
    }
    ~RefitCity() {
        pipeList.clear();
        roadList.clear();
        pipes->Shutdown();
        pipes->Release();
        manager->Shutdown();
        manager->Release();
        QP::spOccupantManager = nullptr;
        QP::spTerrain = nullptr;
        occupants->Shutdown();
        occupants->Release();
        nVX9NetworkTypes::ClearAll();
    }
    // The stroke: every vertex under the block set to `height`.
    void Stroke(float height) {
        for (int32 z = first; z <= first + kStroke; ++z)
            for (int32 x = first; x <= first + kStroke; ++x)
                ground.SetAltitude(x + z * (cells + 1), height);
    }
    void SurfaceCheck() {
        cJNAutoRefCount<cJNMessage2Standard> m(new cJNMessage2Standard);
        m->SetType(cVX9NetworkManager::kMsgTerrainRedisplay);
        m->SetData1(uint32((first << 16) | (first + kStroke)));
        m->SetData2(uint32((first << 16) | (first + kStroke)));
        m->SetData4(2);
        manager->DoMessage(m);
    }

    cNetworkBenchGround ground;
    int32 cells;
    int32 first = 16;
    cVX9OccupantManager* occupants;
    cVX9NetworkManager* manager;
    BenchPipeTool* pipes;
    std::vector<cJNAutoRefCount<cVX9UndergroundOccupant>> pipeList;
    std::vector<cJNAutoRefCount<cVX9NetworkOccupant>> roadList;
};

void BM_BrushStrokeSurfaceCheckAndRefit(benchmark::State& state) {
    RefitCity city(int32(state.range(0)));
    bool low = false;
    for (auto _ : state) {
        // The ground stays level under the roads (so the check keeps them) but alternates its
        // height by 0.25, which moves every pipe's depth line.
        low = !low;
        city.Stroke(low ? 100.0f : 100.25f);
        state.PauseTiming();
        // The roads stay on the ground (as a road tool's levelling keeps them): the check looks at
        // every one and removes none.
        const float h = low ? 100.0f : 100.25f, heights[4] = {h, h, h, h};
        for (auto& r : city.roadList)
            r->SetVertexHeights(heights);
        state.ResumeTiming();
        city.SurfaceCheck();
        std::vector<cVX9NetworkOccupant*> list;
        for (auto& p : city.pipeList) {
            p->AddRef();
            list.push_back(p.get());
        }
        benchmark::DoNotOptimize(city.pipes->UpdateUndergroundOccupantTerrainHeights(list, kBenchPipe));
    }
    state.SetItemsProcessed(state.iterations() * kStroke * kStroke);
}
BENCHMARK(BM_BrushStrokeSurfaceCheckAndRefit)->Arg(64)->Arg(256)->ArgName("map")->Unit(benchmark::kMillisecond);

// The plain reference: each piece's four corners against the ground, each pipe moved to its line.
void BM_PlainCornerLoop(benchmark::State& state) {
    RefitCity city(int32(state.range(0)));
    bool low = false;
    for (auto _ : state) {
        low = !low;
        city.Stroke(low ? 100.0f : 100.25f);
        uint32 moved = 0;
        for (auto& p : city.pipeList) {
            uint32 x = 0, z = 0;
            p->GetOccupiedCell(x, z);
            float h[4];
            for (int k = 0; k < 4; ++k) {
                const int32 vx = int32(x) + (k >= 2 ? 1 : 0), vz = int32(z) + (k == 1 || k == 2 ? 1 : 0);
                const float t = city.ground.GetAltitude(vx + vz * (city.cells + 1));
                moved += std::fabs(t - 100.0f) > 0.01f; // the road above it
                h[k] = t - 8.0f;
            }
            p->SetVertexHeights(h);
        }
        benchmark::DoNotOptimize(moved);
    }
    state.SetItemsProcessed(state.iterations() * kStroke * kStroke);
}
BENCHMARK(BM_PlainCornerLoop)->Arg(64)->Arg(256)->ArgName("map")->Unit(benchmark::kMillisecond);

uint64 gBenchCrewNow = 0;
uint64 BenchCrewClock() { return gBenchCrewNow; }

struct CrewYard {
    CrewYard() {
        VX9SetConstructionCrewClock(&BenchCrewClock);
        gBenchCrewNow = 1000;
        for (int32 c = 0; c < 200; ++c) {
            cJNAutoRefCount<cVX9NetworkConstructionCrew> crew(new cVX9NetworkConstructionCrew);
            crew->Init(1, 1.5f, 32.0f, 0, 0, 1);
            std::vector<cVX9NetworkOccupant*> placed;
            std::vector<cVX9NetworkConstructionCrew::tStep> steps;
            std::vector<cVX9NetworkConstructionCrew::tCell> cells;
            for (uint32 i = 0; i < 8; ++i) {
                auto* p = new cVX9NetworkOccupant;
                p->AddRef();
                const float x = 16.0f * float(i), z = 16.0f * float(c);
                const float corners[4][3] = {{x, 0, z}, {x, 0, z + 16}, {x + 16, 0, z + 16}, {x + 16, 0, z}};
                p->Init(corners);
                placed.push_back(p);
                steps.push_back({i, i, 0});
                cells.push_back({i, uint32(c)});
            }
            crew->AddNetworkSegment(placed, steps, cells);
            crew->BeginConstruction();
            crews.push_back(crew);
        }
    }
    ~CrewYard() {
        for (auto& c : crews)
            c->Shutdown();
        VX9SetConstructionCrewClock(nullptr);
    }
    std::vector<cJNAutoRefCount<cVX9NetworkConstructionCrew>> crews;
};

void BM_CrewTick200(benchmark::State& state) {
    CrewYard yard;
    gBenchCrewNow = 1016; // a frame after they started: no dwell ends
    for (auto _ : state)
        for (auto& c : yard.crews)
            c->DoAnimationTick(16000);
    for (auto& c : yard.crews)
        if (!c->IsInitialized() || c->Crews().size() != 1 || c->Crews()[0].pieces.size() != 8)
            state.SkipWithError("a crew stopped working");
    state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_CrewTick200)->Unit(benchmark::kMicrosecond);

// The plain reference: 200 timers compared with their dwell.
void BM_PlainTimerLoop(benchmark::State& state) {
    std::vector<uint64> starts(200, 1000);
    std::vector<uint32> dwell(200, 1500);
    const uint64 now = 1016;
    for (auto _ : state) {
        uint32 due = 0;
        for (size_t i = 0; i < starts.size(); ++i)
            due += now - starts[i] >= dwell[i];
        benchmark::DoNotOptimize(due);
    }
    state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_PlainTimerLoop)->Unit(benchmark::kMicrosecond);

} // namespace
