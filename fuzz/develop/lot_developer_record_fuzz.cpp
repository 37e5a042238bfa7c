// Arbitrary bytes as the lot developer's stored record, on a stream whose object references name
// three buildings (and, beyond them, nothing: such a record must be refused). Nothing may crash or
// leak; a record that reads must write again and read back to the same bytes, and every reference
// taken must be given back.
//
// With VELDRANE_WRITE_SEEDS=<folder> set, the target first writes records made by the developer
// itself into that folder, for the committed corpus.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/fuzz_seed_file.h"
#include "develop/lot_developer/vx9_lot_developer.h"
#include "occupants/buildings/vx9_building_occupant.h"
#include "persist/savegame/reference_streams.h"

namespace {

struct Referred {
    Referred() {
        for (auto*& building : buildings) {
            building = new cVX9BuildingOccupant;
            building->AddRef();
            objects.push_back(building);
            addresses.push_back(static_cast<const cIKWUnknown*>(static_cast<cIVX9BuildingOccupant*>(building)));
        }
    }
    ~Referred() {
        for (auto* building : buildings)
            building->Release();
    }
    std::vector<uint32> Held() const {
        std::vector<uint32> held;
        for (cIKWSerializable* object : objects) {
            held.push_back(object->AddRef());
            object->Release();
        }
        return held;
    }
    cVX9BuildingOccupant* buildings[3] = {};
    std::vector<cIKWSerializable*> objects;
    std::vector<const void*> addresses;
};

std::vector<uint8> Written(const cVX9LotDeveloper& developer, const Referred& referred) {
    cMemReferenceOStream out(referred.addresses);
    if (!developer.Write(out) || out.GetError())
        __builtin_trap();
    return std::vector<uint8>(out.GetData(), out.GetData() + out.GetSize());
}

void Run(const uint8_t* data, size_t size) {
    Referred referred;
    const std::vector<uint32> before = referred.Held();
    {
        cJNAutoRefCount<cVX9LotDeveloper> developer(new cVX9LotDeveloper);
        cMemReferenceIStream in(data, static_cast<uint32>(size), referred.objects);
        if (developer->Read(in)) {
            if (developer->GetNightLightingCursor() > developer->GetNightLightingList().size())
                __builtin_trap();
            const std::vector<uint8> first = Written(*developer, referred);
            cJNAutoRefCount<cVX9LotDeveloper> again(new cVX9LotDeveloper);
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
    cJNAutoRefCount<cVX9LotDeveloper> empty(new cVX9LotDeveloper);
    const std::vector<uint8> none = Written(*empty, referred);
    WriteSeed(folder + "/empty", none);
    // Three buildings, the cursor on the second, switching to night.
    std::vector<uint8> three(none.begin(), none.begin() + 14);
    three.insert(three.end(), {3, 0, 0, 0});
    for (uint8 id = 1; id <= 3; ++id)
        three.insert(three.end(), {id, 0, 0, 0, 0xC0, 0x0C, 0x5B, 0x7E});
    three.insert(three.end(), {1, 0, 0, 0, 2, 1});
    WriteSeed(folder + "/three_buildings", three);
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
