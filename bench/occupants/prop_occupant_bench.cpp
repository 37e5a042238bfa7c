// Props: reading a city's worth of prop records (each maps its type id to the shared table's index),
// against a table searched from the front as the reference; the timer machine; and the size of each
// prop kind.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "ground/auto_ref_count.h"
#include "occupants/props/vx9_prop_occupant.h"
#include "occupants/props/vx9_prop_occupant_automata_controller.h"
#include "occupants/props/vx9_prop_occupant_burnt_building.h"
#include "occupants/props/vx9_prop_occupant_terrain_decal.h"
#include "occupants/props/vx9_prop_occupant_visual_effect.h"
#include "util/io/jn_mem_stream.h"

namespace {

constexpr uint32 kProps = 50000;
constexpr uint32 kTypes = 5000;

// The records of kProps props of kTypes types, one after another.
const std::vector<uint8>& CityRecords() {
    static const std::vector<uint8> bytes = [] {
        cJNMemOStream out;
        for (uint32 i = 0; i < kProps; ++i) {
            cJNAutoRefCount<cVX9PropOccupant> prop(new cVX9PropOccupant);
            prop->SetPropType(0x10000000 + (i * 7919u) % kTypes);
            prop->Write(out);
        }
        return std::vector<uint8>(out.GetData(), out.GetData() + out.GetSize());
    }();
    return bytes;
}

void BM_ReadCityOfProps(benchmark::State& state) {
    const std::vector<uint8>& bytes = CityRecords();
    std::vector<cJNAutoRefCount<cVX9PropOccupant>> props(kProps);
    for (auto& p : props)
        p = new cVX9PropOccupant;
    for (auto _ : state) {
        cJNMemIStream in(bytes.data(), static_cast<uint32>(bytes.size()));
        for (auto& p : props)
            benchmark::DoNotOptimize(p->Read(in));
    }
    state.SetItemsProcessed(state.iterations() * kProps);
}
BENCHMARK(BM_ReadCityOfProps)->Unit(benchmark::kMillisecond);

// The reference: the index of each loaded type found by searching the table from the front.
void BM_TypeIndexSearchedFromTheFront(benchmark::State& state) {
    std::vector<uint32> table;
    for (uint32 t = 0; t < kTypes; ++t)
        table.push_back(0x10000000 + t);
    for (auto _ : state) {
        uint64 sum = 0;
        for (uint32 i = 0; i < kProps; ++i) {
            const uint32 type = 0x10000000 + (i * 7919u) % kTypes;
            sum += static_cast<uint64>(std::find(table.begin(), table.end(), type) - table.begin());
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kProps);
}
BENCHMARK(BM_TypeIndexSearchedFromTheFront)->Unit(benchmark::kMillisecond);

void BM_TypeIndex(benchmark::State& state) {
    for (auto _ : state) {
        uint64 sum = 0;
        for (uint32 i = 0; i < kProps; ++i)
            sum += cVX9PropOccupant::GetPropTypeIndex(0x10000000 + (i * 7919u) % kTypes);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kProps);
}
BENCHMARK(BM_TypeIndex)->Unit(benchmark::kMillisecond);

// One condition dropping and rising again on a prop that rolls each time all four come true.
void BM_TimerBitsFlip(benchmark::State& state) {
    cJNAutoRefCount<cVX9PropOccupant> prop(new cVX9PropOccupant);
    prop->SetRandomChance(50);
    prop->SetPropTimerState(cIVX9PropOccupant::kPropTimerAll, true);
    for (auto _ : state) {
        prop->SetPropTimerState(cIVX9PropOccupant::kPropTimerPower, false);
        prop->SetPropTimerState(cIVX9PropOccupant::kPropTimerPower, true);
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_TimerBitsFlip);

void BM_SizeOfEachKind(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(sizeof(cVX9PropOccupant));
    state.counters["prop"] = sizeof(cVX9PropOccupant);
    state.counters["decal"] = sizeof(cVX9PropOccupantTerrainDecal);
    state.counters["effect"] = sizeof(cVX9PropOccupantVisualEffect);
    state.counters["controller"] = sizeof(cVX9PropOccupantAutomataController);
    state.counters["burnt"] = sizeof(cVX9PropOccupantBurntBuilding);
    state.counters["occupant"] = sizeof(cVX9Occupant);
}
BENCHMARK(BM_SizeOfEachKind)->Iterations(1);

} // namespace
