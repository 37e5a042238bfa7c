// Arbitrary bytes as a business unit's stored record, on a stream whose object references name a
// lot and a zone map (no lot: a unit naming it must be refused). Nothing may crash or leak; a record
// that reads must write again and read back to the same bytes, and every reference taken must be
// given back.
//
// With VELDRANE_WRITE_SEEDS=<folder> set, the target first writes units made by the unit itself
// into that folder, for the committed corpus.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "city/grid/vx9_sim_grid.h"
#include "common/fuzz_seed_file.h"
#include "develop/lots/vx9_business_unit.h"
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

std::vector<uint8> Written(const cVX9BusinessUnit& unit, const Referred& referred) {
    cMemReferenceOStream out(referred.addresses);
    if (!unit.Write(out) || out.GetError())
        __builtin_trap();
    return std::vector<uint8>(out.GetData(), out.GetData() + out.GetSize());
}

void Run(const uint8_t* data, size_t size) {
    Referred referred;
    const std::vector<uint32> before = referred.Held();
    {
        cJNAutoRefCount<cVX9BusinessUnit> unit(new cVX9BusinessUnit);
        cMemReferenceIStream in(data, static_cast<uint32>(size), referred.objects);
        if (unit->Read(in)) {
            const std::vector<uint8> first = Written(*unit, referred);
            cJNAutoRefCount<cVX9BusinessUnit> again(new cVX9BusinessUnit);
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
    cJNAutoRefCount<cVX9BusinessUnit> empty(new cVX9BusinessUnit);
    WriteSeed(folder + "/empty", Written(*empty, referred));
    cJNAutoRefCount<cVX9BusinessUnit> one(new cVX9BusinessUnit);
    one->Add(referred.lot);
    WriteSeed(folder + "/one_lot", Written(*one, referred));
    one->Remove(referred.lot);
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
