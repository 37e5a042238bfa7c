// Arbitrary bytes as the building development simulator's stored record, on a stream whose object
// references name a building map of the city's size, a grid of another element type (which must be
// refused), a demand channel and a building. Nothing may crash, hang or leak; a record that reads
// must write again and read back to the same bytes, and every reference the simulator took must be
// given back.
//
// With VELDRANE_WRITE_SEEDS=<folder> set, the target first writes records made by the simulator's
// own writer into that folder, for the committed corpus.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "city/grid/city_cell_extent.h"
#include "city/grid/vx9_sim_grid.h"
#include "common/fuzz_seed_file.h"
#include "develop/buildings/vx9_building_development_simulator.h"
#include "framework/object/game_class_ids.h"
#include "occupants/buildings/vx9_building_occupant.h"
#include "persist/savegame/reference_streams.h"
#include "sim/demand/vx9_demand.h"

namespace {

constexpr int32 kDevFuzzCells = 16;

bool DevFuzzExtent(tVX9CityCellExtent& extent) {
    extent = tVX9CityCellExtent{kDevFuzzCells, kDevFuzzCells, 16.0f, 16.0f};
    return true;
}

struct Referred {
    Referred() {
        VX9SetCityCellExtentSource(&DevFuzzExtent);
        const tVX9CityCellExtent city{kDevFuzzCells, kDevFuzzCells, 16.0f, 16.0f};
        map = new cVX9SimGrid<uint8>(kVX9SimGridUint8CLSID);
        map->SetTractSize(1, city);
        map->SetTractValue(3, 4, 6);
        wrongKind = new cVX9SimGrid<uint16>(0x49B9E604);
        wrongKind->SetTractSize(1, city);
        demand = new cVX9Demand;
        building = new cVX9BuildingOccupant;
        for (cIKWSerializable* s : {static_cast<cIKWSerializable*>(map), static_cast<cIKWSerializable*>(wrongKind),
                                    static_cast<cIKWSerializable*>(demand), static_cast<cIKWSerializable*>(building)}) {
            s->AddRef();
            objects.push_back(s);
            addresses.push_back(static_cast<const cIKWUnknown*>(s));
        }
    }
    ~Referred() {
        for (cIKWSerializable* s : objects)
            s->Release();
        VX9SetCityCellExtentSource(nullptr);
    }
    std::vector<uint32> Held() const {
        std::vector<uint32> held;
        for (cIKWSerializable* object : objects) {
            held.push_back(object->AddRef());
            object->Release();
        }
        return held;
    }
    cVX9SimGrid<uint8>* map;
    cVX9SimGrid<uint16>* wrongKind;
    cVX9Demand* demand;
    cVX9BuildingOccupant* building;
    std::vector<cIKWSerializable*> objects;
    std::vector<const void*> addresses;
};

cVX9BuildingDevelopmentSimulator* NewSimulator() {
    auto* s = new cVX9BuildingDevelopmentSimulator;
    s->AddRef();
    return s;
}

std::vector<uint8> Written(const cVX9BuildingDevelopmentSimulator& sim, const Referred& referred) {
    cMemReferenceOStream out(referred.addresses);
    if (!sim.Write(out) || out.GetError())
        __builtin_trap();
    return std::vector<uint8>(out.GetData(), out.GetData() + out.GetSize());
}

void Run(const uint8_t* data, size_t size) {
    Referred referred;
    const std::vector<uint32> before = referred.Held();
    {
        cVX9BuildingDevelopmentSimulator* sim = NewSimulator();
        cMemReferenceIStream in(data, static_cast<uint32>(size), referred.objects);
        if (sim->Read(in)) {
            if (sim->GetBuildingMap() && sim->GetBuildingMap() != static_cast<cIVX9SimGrid<uint8>*>(referred.map))
                __builtin_trap(); // only the byte grid may be taken as the map
            const std::vector<uint8> first = Written(*sim, referred);
            cVX9BuildingDevelopmentSimulator* again = NewSimulator();
            cMemReferenceIStream back(first.data(), static_cast<uint32>(first.size()), referred.objects);
            if (!again->Read(back) || Written(*again, referred) != first)
                __builtin_trap();
            again->Release();
        }
        sim->Release();
    }
    if (referred.Held() != before)
        __builtin_trap();
}

using fuzzfile::WriteSeed;

void Put32(std::vector<uint8>& out, uint32 v) {
    for (int b = 0; b < 4; ++b)
        out.push_back(uint8(v >> (8 * b)));
}

void WriteSeeds(const std::string& folder) {
    Referred referred;
    cVX9BuildingDevelopmentSimulator* empty = NewSimulator();
    empty->MarkTract(0x1010, 2, 3);
    empty->MarkTract(0x1010, 0, 1);
    empty->MarkTract(0x4200, 1, 1);
    WriteSeed(folder + "/marks", Written(*empty, referred));
    empty->Release();
    // By hand: the map, the demand channel, no developers, the building as a special building, two
    // highest stages, no marks or failed attempts, the three flags.
    std::vector<uint8> full{4, 0};
    Put32(full, 1), Put32(full, kMemReferenceClassId);
    Put32(full, 3), Put32(full, kMemReferenceClassId);
    Put32(full, 0);
    Put32(full, 1), Put32(full, 4), Put32(full, kMemReferenceClassId);
    Put32(full, 2), Put32(full, 0x1010), full.push_back(3), Put32(full, 0x3110), full.push_back(1);
    Put32(full, 0);
    Put32(full, 0);
    full.insert(full.end(), {1, 0, 1});
    WriteSeed(folder + "/map_channel_building", full);
    // The grid of another kind in the map's place.
    std::vector<uint8> wrong = full;
    wrong[2] = 2;
    WriteSeed(folder + "/grid_of_another_kind", wrong);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* folder = std::getenv("VELDRANE_WRITE_SEEDS"))
        WriteSeeds(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Run(data, size);
    return 0;
}
