// Arbitrary bytes as a lot's stored record (any of its versions), on a stream whose object
// references name a lot (as travel designate) and a zone map (which is neither a lot nor a business
// unit, so it must not be taken as one). Nothing may crash or leak; a record that reads must write
// again and read back to the same bytes, and every reference taken must be given back.
//
// With VELDRANE_WRITE_SEEDS=<folder> set, the target first writes lots made and written by the lot
// itself into that folder, for the committed corpus.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "city/grid/vx9_sim_grid.h"
#include "common/fuzz_seed_file.h"
#include "develop/lots/vx9_lot.h"
#include "develop/zones/vx9_zone_manager.h"
#include "persist/savegame/reference_streams.h"

namespace {

struct Referred {
    Referred() {
        lot = new cVX9Lot(1, 1, 2, 2, 0);
        lot->AddRef();
        grid = new cVX9SimGrid<int8>(kVX9ZoneMapTypeTag);
        grid->AddRef();
        objects = {static_cast<cIKWSerializable*>(lot), static_cast<cIKWSerializable*>(grid)};
        addresses = {static_cast<const cIKWUnknown*>(static_cast<cIVX9Lot*>(lot)),
                     static_cast<const cIKWUnknown*>(static_cast<cIKWSerializable*>(grid))};
    }
    ~Referred() {
        lot->Release();
        grid->Release();
    }
    std::vector<uint32> Held() const {
        std::vector<uint32> held;
        for (cIKWSerializable* object : objects) {
            held.push_back(object->AddRef());
            object->Release();
        }
        return held;
    }
    cVX9Lot* lot;
    cVX9SimGrid<int8>* grid;
    std::vector<cIKWSerializable*> objects;
    std::vector<const void*> addresses;
};

std::vector<uint8> Written(const cVX9Lot& lot, const Referred& referred) {
    cMemReferenceOStream out(referred.addresses);
    if (!lot.Write(out) || out.GetError())
        __builtin_trap();
    return std::vector<uint8>(out.GetData(), out.GetData() + out.GetSize());
}

void Run(const uint8_t* data, size_t size) {
    Referred referred;
    const std::vector<uint32> before = referred.Held();
    {
        cJNAutoRefCount<cVX9Lot> lot(new cVX9Lot);
        cMemReferenceIStream in(data, static_cast<uint32>(size), referred.objects);
        if (lot->Read(in)) {
            const std::vector<uint8> first = Written(*lot, referred);
            cJNAutoRefCount<cVX9Lot> again(new cVX9Lot);
            cMemReferenceIStream back(first.data(), static_cast<uint32>(first.size()), referred.objects);
            if (!again->Read(back) || Written(*again, referred) != first)
                __builtin_trap();
        }
    }
    if (referred.Held() != before)
        __builtin_trap();
}

using fuzzfile::WriteSeed;

void WriteSeeds(const std::string& folder) {
    Referred referred;
    cJNAutoRefCount<cVX9Lot> plain(new cVX9Lot(3, 4, 3, 2, 1));
    WriteSeed(folder + "/new_lot", Written(*plain, referred));
    cJNAutoRefCount<cVX9Lot> busy(new cVX9Lot(10, 12, 2, 2, 2));
    busy->SetTravelDesignate(referred.lot);
    busy->SetHistorical(true);
    busy->SetRandomValue(7);
    const uint16 trips[3] = {3, 0, 9};
    busy->ApplyTripVolumes(trips, 1);
    WriteSeed(folder + "/with_trips_and_designate", Written(*busy, referred));
    busy->SetTravelDesignate(nullptr);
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
