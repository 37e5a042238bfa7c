// A month of the flora simulator in a founded city (no sowing, no seeding: the month visits its
// share of the tracts and ages the plants it finds there) for 500 and 2000 plants on maps of 64 x 64
// and 256 x 256 cells, beside a plain loop over the same plants that reads each one's type data,
// works out its maturity state and scores its place. A month visits a sixth of the tracts, so its
// cost should follow the plants (a sixth of them a month) with the bigger map adding no more than a
// plain pass over its tracts, the month's tracts walked in a shuffled order as the reference.
#include <benchmark/benchmark.h>

#include <vector>

#include "framework/core/qp_pointers.h"
#include "ground/auto_ref_count.h"
#include "occupants/filters/occupant_filter_classes.h"
#include "occupants/flora/vx9_flora_occupant.h"
#include "occupants/flora/vx9_static_flora_data.h"
#include "occupants/manager/vx9_occupant_manager.h"
#include "sim/flora/flora_scoring.h"
#include "sim/flora/vx9_flora_simulator.h"
#include "terrain/city_terrain.h"
#include "terrain/lnd_terrain.h"
#include "terrain/lnd_terrain_seams.h"
#include "terrain/water/lnd_surface_water.h"
#include "util/data/random_iterator.h"

namespace {

constexpr uint32 kBenchFloraType = 0x4A000001;

class FloraLand : public terraintest::CityTerrain {
public:
    FloraLand(int32 cells, int32 plants) {
        LNDSetTerrainSeed(0x5EED1234);
        cLNDTerrain::StaticInit();
        VX9RegisterOccupantClasses();
        MakeCityTerrain(cells, cells);
        terrain->Init();
        for (int32 i = 0; i < terrain->VertexTotal(); ++i)
            terrain->Vertex(i).altitude = 100.0f;
        water->ResetWaterToSeaLevel(terrain->CityRect());
        terrain->FindMinAndMaxHeights();
        manager = new cVX9OccupantManager;
        manager->AddRef();
        manager->SetCitySize(16.0f * float(cells), 16.0f * float(cells));
        manager->Init();
        QP::spOccupantManager = manager;
        flora = new cVX9FloraSimulator;
        QP::spFloraSim = flora.get();
        auto* data = new cVX9StaticFloraData;
        data->Attach();
        data->Values().type = kBenchFloraType;
        for (auto& row : data->Values().preferences)
            for (uint8& b : row)
                b = 200;
        flora->Types().Add(data);
        data->Detach();
        flora->SetSeed(1);
        flora->Init();
        flora->DoFloraCheat("Greenwood propogation off");
        flora->SetCurrentDate(2451545);
        // Plants at random over the whole map.
        cJNRandom random(7);
        const float size = 16.0f * float(cells);
        for (int32 i = 0, tries = 0; i < plants && tries < plants * 20; ++tries) {
            const float p[3] = {float(random.RandomDoubleRangeUniform(4.0, size - 4.0)), 0.0f,
                                float(random.RandomDoubleRangeUniform(4.0, size - 4.0))};
            cIVX9Occupant* plant = nullptr;
            if (flora->PlantFloraOccupant(kBenchFloraType, p, &plant)) {
                all.emplace_back(plant);
                plant->Release();
                ++i;
            }
        }
        flora->SetCurrentDate(2451545 + 400);
    }
    ~FloraLand() {
        all.clear();
        flora->Shutdown();
        QP::spFloraSim = nullptr;
        flora = nullptr;
        manager->Shutdown();
        QP::spOccupantManager = nullptr;
        manager->Release();
        StopCityTerrain();
        LNDClearTerrainSeed();
    }
    cVX9OccupantManager* manager = nullptr;
    cJNAutoRefCount<cVX9FloraSimulator> flora;
    std::vector<cJNAutoRefCount<cIVX9Occupant>> all;
};

void BM_FloraMonth(benchmark::State& state) {
    FloraLand land(int32(state.range(0)), int32(state.range(1)));
    for (auto _ : state)
        land.flora->DoMonthlySimulation();
    state.counters["plants"] = double(land.all.size());
}

// The plain reference: every plant once, as a whole pass of the months would visit it.
void BM_PlainLoopOverPlants(benchmark::State& state) {
    FloraLand land(int32(state.range(0)), int32(state.range(1)));
    tVX9FloraPlace place;
    place.terrain = QP::spTerrain;
    const uint32 today = 2451545 + 400;
    for (auto _ : state) {
        int32 states = 0;
        for (const auto& o : land.all) {
            auto* plant = static_cast<cVX9FloraOccupant*>(static_cast<cIVX9Occupant*>(o.get()));
            const cVX9StaticFloraData* data = land.flora->GetStaticFloraData(plant->GetFloraType());
            float at[3];
            plant->GetPosition(at);
            states += data->MaturityState(float(today - plant->GetBirthDate()));
            states += int32(VX9FloraPropagationScore(land.flora->Types(), place, plant->GetFloraType(), at[0], at[2]));
        }
        benchmark::DoNotOptimize(states);
    }
    state.counters["plants"] = double(land.all.size());
}

// The plain reference for the map's share: the month's tracts (as many as the simulator visits in
// a month), each one's standard city cells worked out and a word of a per-tract table read.
void BM_PlainLoopOverTracts(benchmark::State& state) {
    FloraLand land(int32(state.range(0)), int32(state.range(1)));
    const int32 side = int32(state.range(0)) / 2;
    const uint32 month = land.flora->State().tractsPerMonth;
    std::vector<uint32> table(size_t(side) * size_t(side), 1);
    const cJNRect rect(0, 0, side - 1, side - 1);
    RandomIterator walk;
    walk.SetSeed(1);
    walk.SetPrimeMode(false);
    walk.SetRect(rect);
    for (auto _ : state) {
        uint32 sum = 0;
        for (uint32 n = 0; n < month; ++n) {
            int32 tx = 0, tz = 0;
            if (!walk.Next(tx, tz)) {
                walk.SetRect(rect);
                walk.Next(tx, tz);
            }
            const int32 lo[2] = {2 * tx, 2 * tz};
            benchmark::DoNotOptimize(lo);
            sum += table[size_t(tx) * size_t(side) + size_t(tz)];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["tracts"] = double(month);
}

} // namespace

// Cells a side and plants.
BENCHMARK(BM_FloraMonth)->Args({64, 500})->Args({64, 2000})->Args({256, 500})->Args({256, 2000})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainLoopOverPlants)->Args({64, 500})->Args({64, 2000})->Args({256, 500})->Args({256, 2000})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainLoopOverTracts)->Args({64, 500})->Args({64, 2000})->Args({256, 500})->Args({256, 2000})->Unit(benchmark::kMicrosecond);
