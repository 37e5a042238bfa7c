// Zoning a square of residential land beside a road and parcelling it into lots, against a plain
// loop that writes the same zone cells into a byte map: 16 x 16 and 128 x 128 cells of a 160-cell
// city. Each zoning starts from an empty zone map and lot map.
#include <benchmark/benchmark.h>

#include <vector>

#include "city/grid/city_cell_extent.h"
#include "develop/parcels/vx9_zone_developer.h"
#include "develop/zones/vx9_zone_manager.h"
#include "framework/core/qp_pointers.h"
#include "ground/auto_ref_count.h"
#include "networks/pieces/vx9_network_occupant.h"
#include "occupants/manager/vx9_occupant_manager.h"

namespace {

constexpr int32 kParcelCity = 160;

bool ParcelBenchExtent(tVX9CityCellExtent& extent) {
    extent = tVX9CityCellExtent{kParcelCity, kParcelCity, 16.0f, 16.0f};
    return true;
}

// The city: an occupant manager with a road along row 0.
struct ParcelBenchCity {
    ParcelBenchCity() {
        VX9SetCityCellExtentSource(&ParcelBenchExtent);
        occupants = new cVX9OccupantManager;
        occupants->AddRef();
        occupants->SetCitySize(kParcelCity * 16.0f, kParcelCity * 16.0f);
        occupants->Init();
        QP::spOccupantManager = occupants;
        for (int32 x = 0; x < kParcelCity; ++x) {
            cJNAutoRefCount<cVX9NetworkOccupant> piece(new cVX9NetworkOccupant);
            const float fx = float(x) * 16;
            const float corners[4][3] = {{fx, 0, 0}, {fx, 0, 16}, {fx + 16, 0, 16}, {fx + 16, 0, 0}};
            piece->Init(corners);
            piece->SetNetworkFlag(0x1);
            occupants->InsertOccupant(piece.get(), 0);
        }
    }
    ~ParcelBenchCity() {
        occupants->Shutdown();
        occupants->Release();
        QP::ClearCityPointers();
        VX9SetCityCellExtentSource(nullptr);
    }
    void Start() {
        developer = new cVX9ZoneDeveloper;
        developer->AddRef();
        developer->Init();
        QP::spZoneDeveloper = developer;
        QP::spLotManager = developer;
        zones = new cVX9ZoneManager;
        zones->AddRef();
        zones->Init();
        QP::spZoneManager = zones;
    }
    void Stop() {
        QP::spZoneManager = nullptr;
        QP::spZoneDeveloper = nullptr;
        QP::spLotManager = nullptr;
        developer->Shutdown();
        developer->Release();
        zones->Shutdown();
        zones->Release();
    }
    cVX9OccupantManager* occupants = nullptr;
    cVX9ZoneDeveloper* developer = nullptr;
    cVX9ZoneManager* zones = nullptr;
};

void BM_ZoneAndParcellize(benchmark::State& state) {
    const int32 side = static_cast<int32>(state.range(0));
    ParcelBenchCity city;
    for (auto _ : state) {
        state.PauseTiming();
        city.Start();
        VX9CellRegion<int32> region(VX9Rect<int32>(0, 1, side - 1, side), true);
        state.ResumeTiming();
        benchmark::DoNotOptimize(
            city.zones->PlaceZone(region, 1, true, true, true, true, false, nullptr, nullptr, nullptr));
        state.PauseTiming();
        if (city.developer->GetLotCount() == 0)
            state.SkipWithError("no lots were made");
        city.Stop();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * side * side);
}
BENCHMARK(BM_ZoneAndParcellize)->Arg(16)->Arg(128)->Unit(benchmark::kMicrosecond);

void BM_ZoneAndParcellize_CellLoop(benchmark::State& state) {
    const int32 side = static_cast<int32>(state.range(0));
    std::vector<std::vector<int8>> map(kParcelCity, std::vector<int8>(kParcelCity, 0));
    for (auto _ : state) {
        for (int32 x = 0; x < side; ++x)
            for (int32 z = 1; z <= side; ++z)
                map[size_t(x)][size_t(z)] = 1;
        benchmark::ClobberMemory();
        for (auto& row : map)
            std::fill(row.begin(), row.end(), int8(0));
    }
    state.SetItemsProcessed(state.iterations() * side * side);
}
BENCHMARK(BM_ZoneAndParcellize_CellLoop)->Arg(16)->Arg(128)->Unit(benchmark::kMicrosecond);

} // namespace
