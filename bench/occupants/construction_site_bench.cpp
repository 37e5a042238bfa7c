// Building sites: one daily step, one animation tick (the scaffold and the crane's swing) and one
// draw over 200 sites with cranes, and the heap allocations a tick and a draw make once the sites
// are warm (allocs_per_tick, allocs_per_draw; both should be 0). Beside them, as the references,
// plain loops that move the same fixed scaffold arrays to a new height and copy them into the
// vertices handed to the renderer, which is all the tick's and the draw's data need.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "city/simulator/vx9_simulator_interface.h"
#include "develop/interfaces/vx9_lot_interface.h"
#include "framework/core/qp_pointers.h"
#include "ground/auto_ref_count.h"
#include "occupants/buildings/vx9_building_occupant.h"
#include "model3d/interfaces/y3d_texture_binding.h"
#include "occupants/construction/construction_tuning.h"
#include "occupants/construction/scaffold_model.h"
#include "occupants/construction/vx9_construction_occupant.h"
#include "props/vx_property.h"
#include "render/interfaces/vx9_renderer_interface.h"
#include "util/text/jn_string.h"

namespace {

std::atomic<uint64_t> gSiteBenchAllocations{0};

} // namespace

void* operator new(std::size_t size) {
    gSiteBenchAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

constexpr int kBenchSites = 200;

// The date the sites read; nothing else of a simulator is asked for.
class BenchSimulator final : public cIVX9Simulator {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return 2; }
    uint32 Release() override { return 1; }
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    uint32 GetSimDateNumber() const override { return day; }
    void GetSimDate(int32*, int32*, int32*, int32*, int32*) const override {}
    void Pause() override {}
    void Resume() override {}
    void HiddenPause() override {}
    void HiddenResume() override {}
    void EmergencyPause() override {}
    void EmergencyResume() override {}
    bool IsPaused() const override { return false; }
    bool IsHiddenPaused() const override { return false; }
    bool IsEmergencyPaused() const override { return false; }
    bool IsAnyPaused() const override { return false; }
    bool AddAgent(cIKWMessageTarget2*, int32, const cIKWString&, uint32) override { return false; }
    bool RemoveAgent(cIKWMessageTarget2*, int32) override { return false; }
    bool RemoveAgent(cIKWMessageTarget2*) override { return false; }
    bool RemoveAllAgents() override { return false; }
    bool RemoveAllAgents(int32) override { return false; }
    void EnumerateAgentsByName(std::vector<cJNString>&) const override {}
    bool GetAgentEnabled(const cIKWString&) const override { return false; }
    void SetAgentEnabled(const cIKWString&, bool) override {}
    int32 GetSimSpeed() const override { return 1; }
    bool SetSimSpeed(int32) override { return false; }
    int32 GetSimTime() const override { return 0; }
    void SetSimTime(int32) override {}
    void SetMaxMillisecondsPerTick(uint32) override {}
    float GetAnimationTimeDilation() const override { return 1.0f; }
    void SetCityEstablished(bool) override {}
    uint32 day = 1000;
};

class BenchLot final : public cIVX9Lot {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return 2; }
    uint32 Release() override { return 1; }
    void GetLocation(int32& x, int32& z) const override { x = z = 0; }
    void GetSize(int32& w, int32& d) const override { w = d = 4; }
    uint32 GetState() const override { return 1; }
    bool IsInLivableState() const override { return false; }
    uint32 GetBuildingType(bool) const override { return 0; }
    float GetOccupancy() const override { return 0.0f; }
    uint32 GetOccupantWealth() const override { return 1; }
    cIVX9LotConfiguration* GetLotConfiguration() const override { return nullptr; }
    cIVX9Occupant* GetBuilding() const override { return building; }
    cIVX9Occupant* building = nullptr;
};

// 200 sites on lots of tall buildings (a hundred segments each), each with a crane over it,
// started on day 1000.
struct BenchSites {
    BenchSites() {
        QP::spSimulator = &simulator;
        VX9CraneMetrics metrics;
        metrics.length[0] = 26.0f, metrics.front[0] = 20.0f, metrics.back[0] = 6.0f;
        cVX9ConstructionOccupant::SetCraneMetricsForTest(&metrics);
        cVX9ConstructionOccupant::SeedRandom(5);
        for (int i = 0; i < kBenchSites; ++i) {
            auto building = cJNAutoRefCount<cVX9BuildingOccupant>(new cVX9BuildingOccupant);
            const float x = static_cast<float>(i % 20) * 64.0f, z = static_cast<float>(i / 20) * 64.0f;
            const float lo[3] = {x, 0, z}, hi[3] = {x + 30, 300, z + 40};
            building->SetBoundingBox(lo, hi);
            cJNAutoRefCount<cVXProperty> crane(new cVXProperty(0xAA83558F));
            crane->SetValUint8(3); // beside the building where it fits, else over it
            building->AddProperty(static_cast<cIVXProperty*>(crane.get()), false);
            lots[i].building = building->AsOccupant();
            buildings.push_back(building);
            sites.emplace_back(new cVX9ConstructionOccupant);
            sites.back()->SetLot(&lots[i]);
        }
    }
    ~BenchSites() {
        for (auto& site : sites)
            site->Shutdown();
        cVX9ConstructionOccupant::SetCraneMetricsForTest(nullptr);
        QP::spSimulator = nullptr;
    }
    // Starts again every site that has come down to its last stage.
    void Renew() {
        for (int i = 0; i < kBenchSites; ++i)
            if (sites[i]->Stage() >= cVX9ConstructionOccupant::kStageRemoving)
                sites[i]->SetLot(&lots[i]);
    }
    BenchSimulator simulator;
    BenchLot lots[kBenchSites];
    std::vector<cJNAutoRefCount<cVX9BuildingOccupant>> buildings;
    std::vector<cJNAutoRefCount<cVX9ConstructionOccupant>> sites;
};

void BM_SiteDailyStep(benchmark::State& state) {
    BenchSites s;
    for (auto _ : state) {
        ++s.simulator.day;
        for (auto& site : s.sites)
            site->DoDailySim();
        // A site comes down about every two hundred days; starting it again is timed with the
        // steps (pausing the clock each day would cost more than the steps).
        s.Renew();
    }
    state.SetItemsProcessed(state.iterations() * kBenchSites);
}
BENCHMARK(BM_SiteDailyStep);

void BM_SiteAnimationTick(benchmark::State& state) {
    BenchSites s;
    // Warm: every site has taken a day and a tick.
    ++s.simulator.day;
    for (auto& site : s.sites) {
        site->DoDailySim();
        site->DoAnimationTick(16667);
    }
    const uint64_t before = gSiteBenchAllocations.load();
    uint64_t ticks = 0;
    for (auto _ : state) {
        for (auto& site : s.sites)
            site->DoAnimationTick(16667);
        ++ticks;
    }
    state.counters["allocs_per_tick"] =
        static_cast<double>(gSiteBenchAllocations.load() - before) / static_cast<double>(ticks ? ticks : 1);
    state.SetItemsProcessed(state.iterations() * kBenchSites);
}
BENCHMARK(BM_SiteAnimationTick);

// A renderer that takes the triangles and does nothing with them, with one texture for all.
class BenchRenderer final : public cIVX93DRender, public cIY3DTextureBindingFactory {
public:
    struct Binding final : cY3DTextureBinding {
        bool QueryInterface(uint32, void**) override { return false; }
        uint32 AddRef() override { return 2; }
        uint32 Release() override { return 1; }
    };
    BenchRenderer() {
        QP::spRenderer = this;
        QP::spTextureBindingFactory = this;
    }
    ~BenchRenderer() {
        QP::spRenderer = nullptr;
        QP::spTextureBindingFactory = nullptr;
    }
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return 2; }
    uint32 Release() override { return 1; }
    bool IsModelInserted(cIKWUnknown*) const override { return false; }
    bool InsertModel(cIKWUnknown*) override { return false; }
    bool RemoveModel(cIKWUnknown*) override { return false; }
    bool MoveModel(cIKWUnknown*) override { return false; }
    bool ChangeModel(cIKWUnknown*, int32) override { return false; }
    bool IsModelInserted(cIVX9DirectModel*) const override { return false; }
    bool InsertModel(cIVX9DirectModel*) override { return false; }
    bool RemoveModel(cIVX9DirectModel*) override { return false; }
    int32 GetZoom() const override { return 3; }
    void ForceFullRedraw() override {}
    bool PackRenderState(const int32*, uint64& packed) override { return packed = 1, true; }
    bool PackRenderState(const int32*, float, uint64& packed) override { return packed = 1, true; }
    int32 GetZoomLevel(const VX9DrawContext*) override { return 3; }
    bool DrawGroundQuad(VX9DrawContext*, cY3DTextureBinding*, const VX9GroundQuad&, cIKWUnknown*) override {
        return false;
    }
    bool DrawTriangles(VX9DrawContext*, cY3DTextureBinding*, const VX9ColouredVertex* vertices, uint32 count,
                       const uint16*, uint32, uint32) override {
        benchmark::DoNotOptimize(vertices);
        drawn += count;
        return true;
    }
    bool GetBinding(const cKWPersistResourceKey&, cY3DTextureBinding** out) override { return *out = nullptr, false; }
    bool GetBinding(uint32, cY3DTextureBinding** out) override { return *out = &binding, true; }
    bool GetBindingInfo(const cY3DTextureBinding*, cY3DTextureBindingInfo* out) const override {
        return *out = {}, true;
    }
    uint32 GetBindingSortValue(const cY3DTextureBinding*) const override { return 1; }
    Binding binding;
    uint64_t drawn = 0;
};

void BM_SiteDraw(benchmark::State& state) {
    BenchRenderer renderer;
    BenchSites s;
    ++s.simulator.day;
    for (auto& site : s.sites) {
        site->DoDailySim();
        site->DoAnimationTick(16667);
        site->AsModelInstance()->Draw(nullptr, false); // textures bound, colours lit
    }
    const uint64_t before = gSiteBenchAllocations.load();
    uint64_t draws = 0;
    for (auto _ : state) {
        for (auto& site : s.sites)
            site->AsModelInstance()->Draw(nullptr, false);
        ++draws;
    }
    state.counters["allocs_per_draw"] =
        static_cast<double>(gSiteBenchAllocations.load() - before) / static_cast<double>(draws ? draws : 1);
    state.SetItemsProcessed(state.iterations() * kBenchSites);
}
BENCHMARK(BM_SiteDraw);

// The reference of the draw: the same vertices copied into the renderer's layout by a plain loop.
void BM_PlainScaffoldVertexCopy(benchmark::State& state) {
    std::vector<VX9ScaffoldVertex> from(static_cast<size_t>(kBenchSites) * 132);
    std::vector<VX9ColouredVertex> to(132);
    for (size_t i = 0; i < from.size(); ++i)
        from[i] = {float(i), 1.0f, 2.0f, 0.5f, 0.5f};
    for (auto _ : state) {
        for (int site = 0; site < kBenchSites; ++site) {
            const VX9ScaffoldVertex* f = from.data() + static_cast<size_t>(site) * 132;
            for (size_t k = 0; k < 132; ++k) {
                VX9ColouredVertex& v = to[k];
                v.x = f[k].x, v.y = f[k].y, v.z = f[k].z, v.u = f[k].x * 0.0625f, v.v = f[k].z * 0.0625f;
                v.r = v.g = v.b = 200, v.a = 255;
            }
            benchmark::DoNotOptimize(to.data());
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBenchSites);
}
BENCHMARK(BM_PlainScaffoldVertexCopy);

// The reference: the same arrays moved to a new height by a plain loop.
void BM_PlainScaffoldHeightLoop(benchmark::State& state) {
    struct Arrays {
        VX9ScaffoldVertex faces[4][4];
        VX9ScaffoldVertex planks[16];
        VX9ScaffoldVertex roof[4];
        VX9ScaffoldColorVertex posts[80];
    };
    std::vector<Arrays> arrays(kBenchSites);
    float h = 0.0f;
    benchmark::DoNotOptimize(arrays.data());
    for (auto _ : state) {
        h += 0.01f;
        for (Arrays& a : arrays) {
            for (auto& f : a.faces)
                f[1].y = f[2].y = h;
            for (auto& v : a.planks)
                v.y = h;
            for (auto& v : a.roof)
                v.y = h;
            for (int k = 0; k < 80; k += 4)
                a.posts[k + 1].y = a.posts[k + 2].y = h + 1.0f;
        }
        benchmark::DoNotOptimize(arrays.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBenchSites);
}
BENCHMARK(BM_PlainScaffoldHeightLoop);

} // namespace
