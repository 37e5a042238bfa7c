// Arbitrary bytes as the zone manager's stored record, on a stream whose object references name a
// zone map of the city's size, a zone map of another size and a grid of another element type (the
// last two must be refused). Nothing may crash or leak; a record that reads must write again and
// read back to the same bytes, and every reference the manager took must be given back.
//
// With VELDRANE_WRITE_SEEDS=<folder> set, the target first writes records made by the manager's own
// writer into that folder, for the committed corpus.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "city/grid/city_cell_extent.h"
#include "city/grid/vx9_sim_grid.h"
#include "common/fuzz_seed_file.h"
#include "develop/zones/vx9_zone_manager.h"
#include "persist/savegame/reference_streams.h"

namespace {

constexpr int32 kZoneFuzzCells = 16;

bool ZoneFuzzExtent(tVX9CityCellExtent& extent) {
    extent = tVX9CityCellExtent{kZoneFuzzCells, kZoneFuzzCells, 16.0f, 16.0f};
    return true;
}

struct Referred {
    Referred() {
        VX9SetCityCellExtentSource(&ZoneFuzzExtent);
        const tVX9CityCellExtent city{kZoneFuzzCells, kZoneFuzzCells, 16.0f, 16.0f};
        const tVX9CityCellExtent other{kZoneFuzzCells * 2, kZoneFuzzCells, 16.0f, 16.0f};
        map = new cVX9SimGrid<int8>(kVX9ZoneMapTypeTag);
        map->SetTractSize(1, city);
        map->SetTractValue(3, 4, 2);
        wrongSize = new cVX9SimGrid<int8>(kVX9ZoneMapTypeTag);
        wrongSize->SetTractSize(1, other);
        wrongKind = new cVX9SimGrid<uint16>(0x49B9E604);
        wrongKind->SetTractSize(1, city);
        for (cIKWSerializable* s : {static_cast<cIKWSerializable*>(map), static_cast<cIKWSerializable*>(wrongSize),
                                    static_cast<cIKWSerializable*>(wrongKind)}) {
            s->AddRef();
            objects.push_back(s);
        }
        addresses = {static_cast<const cIKWUnknown*>(static_cast<cIKWSerializable*>(map)),
                     static_cast<const cIKWUnknown*>(static_cast<cIKWSerializable*>(wrongSize)),
                     static_cast<const cIKWUnknown*>(static_cast<cIKWSerializable*>(wrongKind))};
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
    cVX9SimGrid<int8>* map;
    cVX9SimGrid<int8>* wrongSize;
    cVX9SimGrid<uint16>* wrongKind;
    std::vector<cIKWSerializable*> objects;
    std::vector<const void*> addresses;
};

cVX9ZoneManager* NewZones() {
    auto* zones = new cVX9ZoneManager;
    zones->AddRef();
    return zones;
}

std::vector<uint8> Written(const cVX9ZoneManager& zones, const Referred& referred) {
    cMemReferenceOStream out(referred.addresses);
    if (!zones.Write(out) || out.GetError())
        __builtin_trap();
    return std::vector<uint8>(out.GetData(), out.GetData() + out.GetSize());
}

void Run(const uint8_t* data, size_t size) {
    Referred referred;
    const std::vector<uint32> before = referred.Held();
    {
        cVX9ZoneManager* zones = NewZones();
        cMemReferenceIStream in(data, static_cast<uint32>(size), referred.objects);
        if (zones->Read(in) && zones->FitsCitySize(kZoneFuzzCells, kZoneFuzzCells)) {
            if (zones->GetZoneGrid() && zones->GetZoneGrid() != static_cast<cIVX9SimGrid<int8>*>(referred.map))
                __builtin_trap(); // only the map of the city's size may be taken
            const std::vector<uint8> first = Written(*zones, referred);
            cVX9ZoneManager* again = NewZones();
            cMemReferenceIStream back(first.data(), static_cast<uint32>(first.size()), referred.objects);
            if (!again->Read(back) || !again->FitsCitySize(kZoneFuzzCells, kZoneFuzzCells) ||
                Written(*again, referred) != first)
                __builtin_trap();
            again->Release();
        }
        zones->Release();
    }
    if (referred.Held() != before)
        __builtin_trap();
}

using fuzzfile::WriteSeed;

void WriteSeeds(const std::string& folder) {
    Referred referred;
    cVX9ZoneManager* empty = NewZones();
    WriteSeed(folder + "/no_map", Written(*empty, referred));
    empty->Release();
    // Records naming each of the three grids as the zone map.
    const char* names[] = {"zone_map", "map_of_another_size", "grid_of_another_kind"};
    for (int i = 0; i < 3; ++i) {
        cVX9ZoneManager* zones = NewZones();
        std::vector<uint8> bytes = Written(*zones, referred);
        zones->Release();
        // The reference follows the version: object id i + 1, then the class id.
        const uint32 id = uint32(i + 1);
        std::vector<uint8> named(bytes.begin(), bytes.begin() + 2);
        for (int b = 0; b < 4; ++b)
            named.push_back(uint8(id >> (8 * b)));
        for (int b = 0; b < 4; ++b)
            named.push_back(uint8(kMemReferenceClassId >> (8 * b)));
        named.insert(named.end(), bytes.begin() + 6, bytes.end());
        WriteSeed(folder + "/" + names[i], named);
    }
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
