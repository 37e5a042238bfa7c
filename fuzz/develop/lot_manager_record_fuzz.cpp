// Arbitrary bytes as the lot manager's stored record (the lot map), on a stream whose object
// references name two lots, one 2 x 2 at (1, 1) and one 3 x 1 at (4, 6), and a zone map (no lot).
// A map that does not fit the city, a cell naming a lot that does not cover it or a lot missing from
// one of its cells must be refused (by the size check a loaded city asks for). Nothing may crash or leak; a map that reads must write again and
// read back to the same bytes, and every reference taken must be given back.
//
// With VELDRANE_WRITE_SEEDS=<folder> set, the target first writes maps made by the manager itself
// into that folder, for the committed corpus.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "city/grid/city_cell_extent.h"
#include "city/grid/vx9_sim_grid.h"
#include "common/fuzz_seed_file.h"
#include "develop/lots/vx9_lot.h"
#include "develop/parcels/vx9_zone_developer.h"
#include "develop/zones/vx9_zone_manager.h"
#include "persist/savegame/reference_streams.h"
#include "persist/savegame/vx9_serializable_refs.h"

namespace {

constexpr int32 kLotMapFuzzCells = 8;

bool LotMapFuzzExtent(tVX9CityCellExtent& extent) {
    extent = tVX9CityCellExtent{kLotMapFuzzCells, kLotMapFuzzCells, 16.0f, 16.0f};
    return true;
}

struct Referred {
    Referred() {
        VX9SetCityCellExtentSource(&LotMapFuzzExtent);
        square = new cVX9Lot(1, 1, 2, 2, 0);
        square->AddRef();
        strip = new cVX9Lot(4, 6, 3, 1, 2);
        strip->AddRef();
        grid = new cVX9SimGrid<int8>(kVX9ZoneMapTypeTag);
        grid->AddRef();
        objects = {static_cast<cIKWSerializable*>(square), static_cast<cIKWSerializable*>(strip),
                   static_cast<cIKWSerializable*>(grid)};
        addresses = {static_cast<const cIKWUnknown*>(static_cast<cIVX9Lot*>(square)),
                     static_cast<const cIKWUnknown*>(static_cast<cIVX9Lot*>(strip)),
                     static_cast<const cIKWUnknown*>(static_cast<cIKWSerializable*>(grid))};
    }
    ~Referred() {
        square->Release();
        strip->Release();
        grid->Release();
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
    cVX9Lot* square;
    cVX9Lot* strip;
    cVX9SimGrid<int8>* grid;
    std::vector<cIKWSerializable*> objects;
    std::vector<const void*> addresses;
};

std::vector<uint8> Written(const cVX9ZoneDeveloper& lots, const Referred& referred) {
    cMemReferenceOStream out(referred.addresses);
    if (!lots.Write(out) || out.GetError())
        __builtin_trap();
    return std::vector<uint8>(out.GetData(), out.GetData() + out.GetSize());
}

void Run(const uint8_t* data, size_t size) {
    Referred referred;
    const std::vector<uint32> before = referred.Held();
    {
        cJNAutoRefCount<cVX9ZoneDeveloper> lots(new cVX9ZoneDeveloper);
        cMemReferenceIStream in(data, static_cast<uint32>(size), referred.objects);
        if (lots->Read(in) && lots->FitsCitySize(kLotMapFuzzCells, kLotMapFuzzCells)) {
            const std::vector<uint8> first = Written(*lots, referred);
            cJNAutoRefCount<cVX9ZoneDeveloper> again(new cVX9ZoneDeveloper);
            cMemReferenceIStream back(first.data(), static_cast<uint32>(first.size()), referred.objects);
            if (!again->Read(back) || !again->FitsCitySize(kLotMapFuzzCells, kLotMapFuzzCells) ||
                Written(*again, referred) != first || again->GetLotCount() > 2)
                __builtin_trap();
        }
    }
    // Deleting the lots of a map shuts them down; the table's lots are made again for the next run.
    if (referred.Held() != before)
        __builtin_trap();
}

using fuzzfile::WriteSeed;

// The map written cell by cell: u16 version, rows, columns, then each cell's reference.
std::vector<uint8> LotMapRecord(const Referred& referred, bool withStrip) {
    cMemReferenceOStream out(referred.addresses);
    out.SetUint16(cVX9ZoneDeveloper::kStoredVersion);
    out.SetUint32(kLotMapFuzzCells);
    out.SetUint32(kLotMapFuzzCells);
    for (int32 x = 0; x < kLotMapFuzzCells; ++x)
        for (int32 z = 0; z < kLotMapFuzzCells; ++z) {
            cIVX9Lot* lot = nullptr;
            if (x >= 1 && x <= 2 && z >= 1 && z <= 2)
                lot = referred.square;
            else if (withStrip && x >= 4 && x <= 6 && z == 6)
                lot = referred.strip;
            VX9WriteKWSerializable(out, lot);
        }
    return std::vector<uint8>(out.GetData(), out.GetData() + out.GetSize());
}

void WriteSeeds(const std::string& folder) {
    Referred referred;
    cJNAutoRefCount<cVX9ZoneDeveloper> empty(new cVX9ZoneDeveloper);
    WriteSeed(folder + "/no_map", Written(*empty, referred));
    WriteSeed(folder + "/one_lot", LotMapRecord(referred, false));
    WriteSeed(folder + "/two_lots", LotMapRecord(referred, true));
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
