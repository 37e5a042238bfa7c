// The city renderer's hot paths: the draw context's state filter over a driver that only counts
// (a million requests, nine in ten repeating the state before them; items are requests, and the
// driver calls that got through are reported per request), the hill-shadow sweep of a 257 x 257
// vertex map, lighting one terrain row of 257 vertices, and clipping a mesh of 100,000 triangles
// against a box in both modes (items are triangles).
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "framework/core/qp_pointers.h"
#include "framework/messages/jn_message2_standard.h"
#include "ground/auto_ref_count.h"
#include "model3d/camera/y3d_camera.h"
#include "render/context/vx9_draw_context.h"
#include "render/interfaces/vx9_terrain_grid_interface.h"
#include "render/lighting/vx9_lighting_manager.h"
#include "render/properties/vx9_render_properties.h"
#include "render/recording_gdriver.h"
#include "render/views/vx9_polygon_clipper.h"
#include "terrain/interfaces/lnd_terrain_interface.h"

namespace {

// ---- The state filter ----

// Sixteen states as draw code packs them: opaque, alpha-tested, blended, additive, with and
// without depth, one or two stages.
std::vector<cVX9PackedRenderState> BenchStates() {
    std::vector<cVX9PackedRenderState> states;
    for (int i = 0; i < 16; ++i) {
        const bool blend = (i & 1) != 0, depth = (i & 2) != 0, alpha = (i & 4) != 0;
        states.push_back(VX9PackRenderState(true, depth && !blend, depth, alpha, blend, (i & 8) != 0 ? 2 : 1, true,
                                            depth ? 3 : -1, blend ? 4 : 1, blend ? 5 : 0, alpha ? 4 : -1,
                                            alpha ? 0.5f : kVX9PackedRenderStateAlphaRefDontCare, (i & 8) ? 4 : 1,
                                            (i & 8) ? 1 : -1));
    }
    return states;
}

void BM_DrawContextStateFilter(benchmark::State& state) {
    constexpr size_t kRequests = 1000000;
    const std::vector<cVX9PackedRenderState> states = BenchStates();
    std::mt19937 rng(7);
    std::vector<uint8> sequence(kRequests);
    uint8 last = 0;
    for (uint8& s : sequence) {
        if (rng() % 10 == 0)
            last = uint8((last + 1 + rng() % 15) % 16); // a different state
        s = last;
    }
    rendertest::RecordingGDriver driver;
    driver.countOnly = true;
    cJNAutoRefCount<cVX9RenderProperties> properties(new cVX9RenderProperties);
    VX9DrawContext dc;
    dc.driver = &driver;
    dc.renderProperties = properties;
    dc.Init();
    dc.SetDefaultRenderStateUnilaterally();
    uint64 reached = 0;
    for (auto _ : state) {
        driver.count = 0;
        for (uint8 s : sequence)
            dc.SetRenderState(states[s]);
        reached += driver.count;
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kRequests));
    state.counters["driver_calls_per_request"] =
        benchmark::Counter(double(reached) / (double(state.iterations()) * double(kRequests)));
    // Once more, untimed, telling the calls of the repeats from those of the changes.
    uint64 repeats = 0, repeatCalls = 0, changeCalls = 0;
    uint8 previous = 0xFF;
    for (uint8 s : sequence) {
        driver.count = 0;
        dc.SetRenderState(states[s]);
        (s == previous ? repeatCalls : changeCalls) += driver.count;
        repeats += s == previous;
        previous = s;
    }
    state.counters["driver_calls_per_repeat"] = benchmark::Counter(repeats ? double(repeatCalls) / double(repeats) : 0);
    state.counters["driver_calls_per_change"] =
        benchmark::Counter(double(changeCalls) / double(kRequests - repeats));
}
BENCHMARK(BM_DrawContextStateFilter)->Unit(benchmark::kMillisecond);

// ---- Lighting ----

// A terrain of 256 x 256 cells, rolling hills.
class BenchGrid final : public cIVX9TerrainGrid {
public:
    static constexpr uint32 kCells = 256;
    BenchGrid() : heights(size_t(kCells + 1) * (kCells + 1)) {
        for (uint32 z = 0; z <= kCells; ++z)
            for (uint32 x = 0; x <= kCells; ++x)
                heights[x + z * (kCells + 1)] =
                    200.0f + 120.0f * std::sin(float(x) * 0.05f) * std::cos(float(z) * 0.037f) + float(x % 7);
    }
    bool QueryInterface(uint32 iid, void** out) override {
        if (iid != kIVX9TerrainGridIID)
            return false;
        *out = static_cast<cIVX9TerrainGrid*>(this);
        return true;
    }
    uint32 AddRef() override { return 2; }
    uint32 Release() override { return 1; }
    bool IsInitialized() const override { return true; }
    float CellWidth() const override { return 16.0f; }
    uint32 CellCountX() const override { return kCells; }
    uint32 CellCountZ() const override { return kCells; }
    float GetAltitude(int32 i) const override { return heights[size_t(i)]; }
    float GetWaterLevel(int32) const override { return 0.0f; }
    bool IsTriangulationFlipped(uint32, uint32) const override { return false; }
    void GetAltitudes(const VX9Rect<int32>& r, float* out, int32 rowStride, int32 columnStride) const override {
        for (int32 z = r.top; z <= r.bottom; ++z)
            for (int32 x = r.left; x <= r.right; ++x)
                out[(z - r.top) * rowStride + (x - r.left) * columnStride] = heights[size_t(x + z * (kCells + 1))];
    }
    void GetLerpedNormal(float, float, cY3DVector3& out) const override { out = cY3DVector3(0, 1, 0); }
    void DoLighting(const VX9Rect<int32>&) override {}
    void RedisplayTerrain(bool, bool, const VX9Rect<int32>&, uint32) override {}
    bool RayPick(const cY3DVector3&, const cY3DVector3&, cY3DVector3&) const override { return false; }
    std::vector<float> heights;
};

// The terrain object the lighting manager is handed; its vertex grid is the hills above.
class BenchTerrain final : public cILNDTerrain {
public:
    bool QueryInterface(uint32 iid, void** out) override { return grid.QueryInterface(iid, out); }
    uint32 AddRef() override { return 2; }
    uint32 Release() override { return 1; }
    float GetAltitude(float, float) const override { return 0.0f; }
    float GetWaterLevel(float, float) const override { return 0.0f; }
    BenchGrid grid;
};

// A lighting manager that knows the terrain, at the given hour.
struct LitCity {
    explicit LitCity(float hour) {
        QP::spRenderProperties = properties;
        QP::spTerrain = &terrain;
        manager->Init();
        cJNAutoRefCount<cJNMessage2Standard> m(new cJNMessage2Standard);
        m->SetType(kVX9MsgCityInitialized);
        manager->DoMessage(m);
        manager->SetTimeOfDay(hour);
    }
    ~LitCity() {
        manager->Shutdown();
        QP::spTerrain = nullptr;
        QP::spRenderProperties = nullptr;
    }
    BenchTerrain terrain;
    cJNAutoRefCount<cVX9RenderProperties> properties{new cVX9RenderProperties};
    cJNAutoRefCount<cVX9LightingManager> manager{new cVX9LightingManager};
};

void BM_HillShadowSweep257(benchmark::State& state) {
    LitCity city(9.0f);
    for (auto _ : state)
        city.manager->FindHillShadows();
    state.SetItemsProcessed(int64_t(state.iterations()) * 257 * 257);
}
BENCHMARK(BM_HillShadowSweep257)->Unit(benchmark::kMicrosecond);

void BM_LightTerrainRow257(benchmark::State& state) {
    LitCity city(9.0f);
    city.manager->FindHillShadows();
    std::vector<cY3DVector3> normals(257);
    for (size_t i = 0; i < normals.size(); ++i) {
        normals[i] = cY3DVector3(std::sin(float(i) * 0.1f) * 0.3f, 1.0f, 0.2f);
        normals[i].Normalize();
    }
    std::vector<uint8> out(257 * 6);
    int32 z = 0;
    for (auto _ : state) {
        city.manager->GetTerrainVertexColors(z, 0, 257, normals.data(), sizeof(cY3DVector3), out.data(), 6);
        benchmark::DoNotOptimize(out.data());
        z = (z + 1) % 257;
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 257);
}
BENCHMARK(BM_LightTerrainRow257)->Unit(benchmark::kMicrosecond);

// ---- The polygon clipper ----

// A 224 x 224 grid of quads (100,352 triangles) over [0, 224] with heights 0 to 20, clipped
// against the box [50, 170] x [5, 15] x [50, 170].
void BM_PolygonClipper(benchmark::State& state) {
    const bool yMode = state.range(0) != 0;
    constexpr int32 kQuads = 224;
    std::vector<sVF_V3F_T2F> vertices;
    for (int32 z = 0; z <= kQuads; ++z)
        for (int32 x = 0; x <= kQuads; ++x)
            vertices.push_back({float(x), 10.0f + 10.0f * std::sin(float(x + z) * 0.2f), float(z), float(x), float(z)});
    // One mesh per band of rows: 16-bit indices reach 65,535 vertices.
    std::vector<std::vector<uint16>> bands;
    for (int32 z0 = 0; z0 < kQuads; z0 += 32) {
        std::vector<uint16> band;
        for (int32 z = z0; z < z0 + 32; ++z)
            for (int32 x = 0; x < kQuads; ++x) {
                const auto at = [&](int32 i, int32 j) { return uint16((i) + (j - z0) * (kQuads + 1)); };
                band.insert(band.end(), {at(x, z), at(x, z + 1), at(x + 1, z), at(x + 1, z), at(x, z + 1),
                                         at(x + 1, z + 1)});
            }
        bands.push_back(std::move(band));
    }
    std::vector<uint8> bytes;
    std::vector<uint16> out;
    for (auto _ : state) {
        for (size_t b = 0; b < bands.size(); ++b) {
            auto* clipper = cVX9PolygonClipper<sVF_V3F_T2F>::Allocate();
            clipper->SetBounds(cY3DVector3(50, 5, 50), cY3DVector3(170, 15, 170), yMode);
            clipper->SetVerts(&vertices[b * 32 * (kQuads + 1)], sizeof(sVF_V3F_T2F), 33 * (kQuads + 1));
            cY3DPrimitiveData primitive{kGDPrimTriangleList, 0, uint32(bands[b].size())};
            benchmark::DoNotOptimize(clipper->AddPrimitives(&primitive, bands[b].data(), 1));
            clipper->MoveTo(bytes, out);
            cVX9PolygonClipper<sVF_V3F_T2F>::Free(clipper);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kQuads * kQuads * 2);
}
BENCHMARK(BM_PolygonClipper)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
