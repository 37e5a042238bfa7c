// The weather's moisture computation over a whole map (every weekly step recomputes it whole) on
// rolling hills with a lake, for maps of 64 and 256 weather cells a side, beside a direct 2-D 5 x 5
// binomial convolution of a byte map of the same size: the computation fetches the heights, smooths
// them, works out each cell's increment from the slope and the wind and blurs the result with the same
// kernel, so the reference is its last step done the plain way. Both report the time per weather
// cell ("per tract"), which should stay level from the small map to the large one.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "framework/core/qp_pointers.h"
#include "ground/auto_ref_count.h"
#include "sim/weather/vx9_weather_simulator.h"
#include "terrain/city_terrain.h"
#include "terrain/lnd_terrain.h"
#include "terrain/lnd_terrain_seams.h"
#include "terrain/water/lnd_surface_water.h"

namespace {

class WeatherLand : public terraintest::CityTerrain {
public:
    explicit WeatherLand(int32 cells) {
        LNDSetTerrainSeed(0x5EED1234);
        cLNDTerrain::StaticInit();
        MakeCityTerrain(cells, cells);
        terrain->Init();
        for (int32 z = 0; z <= cells; ++z)
            for (int32 x = 0; x <= cells; ++x) {
                const bool lake = (x - cells / 3) * (x - cells / 3) + (z - cells / 2) * (z - cells / 2) < cells * cells / 40;
                terrain->Vertex(terrain->GetVertIndex(x, z)).altitude =
                    lake ? 5.0f : 60.0f + 25.0f * std::sin(float(x) * 0.19f) * std::cos(float(z) * 0.098f);
            }
        water->ResetWaterToSeaLevel(terrain->CityRect());
        terrain->FindMinAndMaxHeights();
        weather = new cVX9WeatherSimulator;
        weather->SetSeed(1);
        weather->Init();
    }
    ~WeatherLand() {
        weather->Shutdown();
        weather = nullptr;
        StopCityTerrain();
        LNDClearTerrainSeed();
    }
    cJNAutoRefCount<cVX9WeatherSimulator> weather;
};

void BM_MoistureMap(benchmark::State& state) {
    const int32 cells = int32(state.range(0));
    WeatherLand land(cells);
    for (auto _ : state) {
        land.weather->SimulateMoisture(cJNRect(0, 0, cells, cells));
        benchmark::DoNotOptimize(land.weather->State().moisture[0][0]);
    }
    state.counters["sec_per_tract"] = benchmark::Counter(double(cells) * cells, benchmark::Counter::kIsIterationInvariantRate |
                                                                                  benchmark::Counter::kInvert);
}

// The plain reference: each output byte from its 25 neighbours (edges mirrored), weights
// (1 4 6 4 1) x (1 4 6 4 1) / 256.
void BM_Direct5x5Convolution(benchmark::State& state) {
    const int32 n = int32(state.range(0));
    std::vector<uint8> in(size_t(n) * n), out(size_t(n) * n);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = uint8((i * 37) % 251);
    constexpr int32 k[5] = {1, 4, 6, 4, 1};
    auto mirror = [n](int32 i) { return i < 0 ? -i : i >= n ? 2 * n - 2 - i : i; };
    for (auto _ : state) {
        for (int32 x = 0; x < n; ++x)
            for (int32 z = 0; z < n; ++z) {
                int32 sum = 0;
                for (int32 i = -2; i <= 2; ++i)
                    for (int32 j = -2; j <= 2; ++j)
                        sum += k[i + 2] * k[j + 2] * in[size_t(mirror(x + i)) * n + size_t(mirror(z + j))];
                out[size_t(x) * n + size_t(z)] = uint8((sum + 128) >> 8);
            }
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["sec_per_tract"] = benchmark::Counter(double(n) * n, benchmark::Counter::kIsIterationInvariantRate |
                                                                           benchmark::Counter::kInvert);
}

} // namespace

// Weather cells a side: a city of 64 or 256 cells of 16 units.
BENCHMARK(BM_MoistureMap)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Direct5x5Convolution)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);
