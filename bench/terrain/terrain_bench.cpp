// The terrain's costly paths on a map of rolling hills: one brush stroke over a 64 x 64-vertex
// footprint (the stroke's redisplay included: normals, cliffs and ground cover of what it touched),
// one step of water erosion over a whole 257 x 257-vertex map, and the normals and ground cover of
// the whole map after an edit.
//
// The tunables are the starter terrain ini file's (data/records/Terrain.dat/terrain.record, found
// from this source file); without it each benchmark skips, saying so.
//
// BM_LocalEdit sets a square of heights and redisplays it, for squares of 4, 16, 32 and 64 cells a
// side on maps of 64, 128 and 256 cells: its cost should follow the square's area, and stay the same
// for one square on any map where the square is a local edit. The 64-cell square on the 64-cell map
// is the whole map, not a local edit: the margins every local edit works over (the textures' spread,
// the reach of the water's distance to the shore, the blocks of the height range) fall outside it,
// and the height range it redraws is the map's own, known without a look; it costs some fifth less
// than the same square inside a larger map, whose 128- and 256-cell figures stay level.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/qp_pointers.h"
#include "terrain/city_terrain.h"
#include "terrain/lnd_terrain.h"
#include "terrain/lnd_terrain_seams.h"
#include "terrain/lnd_terrain_tuning.h"
#include "terrain/water/lnd_surface_water.h"

namespace {

constexpr uint32 kBrush = 0x7E57B001;
constexpr uint32 kFalloff = 0x7E57B002;

// A view that draws nothing: the terrain redisplays only while it has one.
class QuietView final : public cILNDTerrainView {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return 2; }
    uint32 Release() override { return 1; }
    cILNDOverlayManager* GetOverlayManager(tOverlayManagerType) const override { return nullptr; }
};

// A round falloff: full strength in the middle, nothing at the rim.
class RoundFalloff final : public cILNDFalloffTextures {
public:
    bool Load(uint32, tLNDFalloffTexture& out) override {
        out.width = out.height = 64;
        out.texels.resize(64 * 64);
        for (uint32 y = 0; y < 64; ++y)
            for (uint32 x = 0; x < 64; ++x) {
                const float d = std::hypot(float(x) - 31.5f, float(y) - 31.5f) / 32.0f;
                out.texels[y * 64 + x] = uint8(d >= 1.0f ? 0 : 255.0f * (1.0f - d));
            }
        return true;
    }
};

// The starter terrain ini file's text (its first line names the record), read once; `error` says
// why there is none.
struct StarterIni {
    std::string text;
    std::string error;
};

const StarterIni& StarterIniFile() {
    static const StarterIni ini = [] {
        const std::filesystem::path path =
            std::filesystem::path(__FILE__).parent_path() / "../../data/records/Terrain.dat/terrain.record";
        StarterIni read;
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            read.error =
                "the starter terrain ini file " + path.lexically_normal().string() + " was not found";
            return read;
        }
        const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const size_t body = all.find('\n');
        if (in.bad() || body == std::string::npos) {
            read.error = "the starter terrain ini file " + path.lexically_normal().string() +
                         (in.bad() ? " could not be read" : " holds no tunables");
            return read;
        }
        read.text = all.substr(body + 1);
        return read;
    }();
    return ini;
}

// False, with the benchmark skipped for its reason, without the starter tunables: figures taken
// with the built-in ones would be of another terrain.
bool HaveStarterIni(benchmark::State& state) {
    const StarterIni& ini = StarterIniFile();
    if (!ini.error.empty()) {
        state.SkipWithError(ini.error.c_str());
        return false;
    }
    return true;
}

void ReadStarterIni() {
    const StarterIni& ini = StarterIniFile();
    cLNDTerrain::ReadTerrainIniText(ini.text.data(), ini.text.size());
}

constexpr float kTwoPi = 6.2831853f;

// A city of `cells` x `cells` cells with its terrain and water, started on hills that repeat every
// 64 vertices, so that the middle of every map looks the same.
class Land : public terraintest::CityTerrain {
public:
    explicit Land(int32 cells) {
        LNDSetTerrainSeed(0x5EED1234);
        cLNDTerrain::StaticInit();
        ReadStarterIni();
        MakeCityTerrain(cells, cells);
        terrain->Init();
        for (int32 z = 0; z <= cells; ++z)
            for (int32 x = 0; x <= cells; ++x)
                terrain->Vertex(terrain->GetVertIndex(x, z)).altitude =
                    60.0f + 25.0f * std::sin(x * kTwoPi / 32.0f) * std::cos(z * kTwoPi / 64.0f) +
                    float((x * 7 + z * 13) % 8);
        water->ResetWaterToSeaLevel(terrain->CityRect());
        terrain->FindMinAndMaxHeights();
        terrain->SetView(&view);
    }
    ~Land() {
        StopCityTerrain();
        LNDClearTerrainSeed();
    }

    QuietView view;
};

// A raise brush whose footprint is 64 x 64 vertices (1024 world units) at every zoom.
void DescribeBrush() {
    tLNDBrushDescription d;
    d.id = kBrush;
    d.footprintSize.fill(1024.0f);
    tLNDBrushComponent c;
    c.textureInstance = kFalloff;
    c.functionType = kBrushFnRaiseLower;
    c.sizes.assign(kLNDZoomCount, 1024.0f);
    c.strengths.assign(kLNDZoomCount, 0.5f);
    c.referenceValue = 0;
    d.components.push_back(c);
    LNDBrushDescriptions()[kBrush] = d;
}

void BM_BrushStroke64(benchmark::State& state) {
    if (!HaveStarterIni(state))
        return;
    RoundFalloff falloff;
    LNDSetFalloffTextures(&falloff);
    Land land(256);
    DescribeBrush();
    float x = 1024.0f;
    for (auto _ : state) {
        tLNDBrushParameters p;
        p.previousX = x;
        p.currentX = x + 16.0f;
        p.previousZ = p.currentZ = 2048.0f;
        p.zoom = 0;
        benchmark::DoNotOptimize(land.terrain->ApplyBrush(kBrush, p));
        x = x > 3000.0f ? 1024.0f : x + 16.0f;
    }
    LNDBrushDescriptions().erase(kBrush);
    LNDSetFalloffTextures(nullptr);
}
BENCHMARK(BM_BrushStroke64)->Unit(benchmark::kMicrosecond);

void BM_WaterErosionStep257(benchmark::State& state) {
    if (!HaveStarterIni(state))
        return;
    Land land(256);
    for (auto _ : state)
        land.terrain->DoWaterErosion(land.terrain->CityRect(), 1);
}
BENCHMARK(BM_WaterErosionStep257)->Unit(benchmark::kMillisecond);

void BM_WindErosionStep257(benchmark::State& state) {
    if (!HaveStarterIni(state))
        return;
    Land land(256);
    for (auto _ : state)
        land.terrain->DoWindErosion(1);
}
BENCHMARK(BM_WindErosionStep257)->Unit(benchmark::kMillisecond);

void BM_NormalsAndCoverWholeMap257(benchmark::State& state) {
    if (!HaveStarterIni(state))
        return;
    Land land(256);
    LNDRect all = land.terrain->CityRect();
    for (auto _ : state) {
        land.terrain->Vertex(land.terrain->GetVertIndex(128, 128)).altitude += 0.5f;
        land.terrain->CalculateNormalsAndAssignCliffTextures(all);
        LNDRect r = all;
        land.terrain->AssignSurfaceTexturesAndColors(r);
    }
}
BENCHMARK(BM_NormalsAndCoverWholeMap257)->Unit(benchmark::kMillisecond);

void BM_LocalEdit(benchmark::State& state) {
    if (!HaveStarterIni(state))
        return;
    const int32 side = int32(state.range(0));
    const int32 map = int32(state.range(1));
    Land land(map);
    const int32 x0 = map / 2 - side / 2, z0 = map / 2 - side / 2;
    const LNDRect square{x0, z0, x0 + side, z0 + side};
    float h = 70.0f;
    for (auto _ : state) {
        land.terrain->SetAltitude(square, h, true, 0);
        h = h > 90.0f ? 70.0f : h + 1.0f;
    }
    state.counters["vertices"] = double((side + 1) * (side + 1));
}
BENCHMARK(BM_LocalEdit)->ArgsProduct({{4, 16, 32, 64}, {64, 128, 256}})->Unit(benchmark::kMicrosecond);

// The area a border reconciliation smooths when every border vertex of a 256-cell city is off by
// 50: each vertex's smoothing radius (the tuning's curve of radius against height difference) makes
// a square of vertices and cells around it. Radii of 12 (the game's curve) and 64 and 256 (a
// plug-in's wide smoothing).
void BM_ReconciliationArea257(benchmark::State& state) {
    if (!HaveStarterIni(state))
        return;
    Land land(256);
    const float radius = float(state.range(0));
    LNDTuning().edgeSmoothingRadiusVsHeightDiff.Set({0.0f, radius, 100.0f, radius});
    std::map<int32, float> map;
    for (int32 i = 0; i <= 256; ++i)
        for (const auto& [x, z] : {std::pair{i, 0}, {i, 256}, {0, i}, {256, i}})
            map[land.terrain->GetVertIndex(x, z)] = land.terrain->GetAltitudeAtVertex(x, z) + 50.0f;
    std::vector<int32> cells, verts;
    for (auto _ : state) {
        land.terrain->ComputeCellsAndVertsAffectedByReconcilliation(map, cells, verts);
        benchmark::DoNotOptimize(verts.data());
    }
    state.counters["vertices"] = double(verts.size());
    LNDResetTuning();
}
BENCHMARK(BM_ReconciliationArea257)->Arg(12)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);

// Flat building areas made on the hills of a new 256-cell city: every vertex in the altitude band
// grows an area from itself unless an earlier area took it. The least area worth levelling is the
// default's 401 vertices, or 20,000 (a plug-in's tuning).
void BM_CreateFlatAreas257(benchmark::State& state) {
    if (!HaveStarterIni(state))
        return;
    for (auto _ : state) {
        state.PauseTiming();
        Land land(256);
        LNDTuning().minCellsInUsefulFlatArea = uint32(state.range(0));
        state.ResumeTiming();
        benchmark::DoNotOptimize(land.terrain->CreateFlatAreas(false));
    }
    LNDTuning().minCellsInUsefulFlatArea = 401;
}
BENCHMARK(BM_CreateFlatAreas257)->Arg(401)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
