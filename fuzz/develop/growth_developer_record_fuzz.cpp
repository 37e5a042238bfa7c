// Arbitrary bytes as a growth developer's stored record, on a stream whose object references name a
// grid of each kind the developer keeps (unsigned 8-bit, signed 16-bit, unsigned 16-bit) and one of
// a kind it does not (signed 8-bit), which must be refused wherever it stands. Nothing may crash or
// leak; a record that reads must write again and read back to the same bytes, and every reference
// taken must be given back.
//
// With VELDRANE_WRITE_SEEDS=<folder> set, the target first writes records made by the developer's
// own writer into that folder, for the committed corpus.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "city/grid/city_cell_extent.h"
#include "city/grid/vx9_sim_grid.h"
#include "common/fuzz_seed_file.h"
#include "develop/growth/vx9_growth_developer.h"
#include "persist/savegame/reference_streams.h"

namespace {

constexpr int32 kGrowthFuzzCells = 16;

bool GrowthFuzzExtent(tVX9CityCellExtent& extent) {
    extent = tVX9CityCellExtent{kGrowthFuzzCells, kGrowthFuzzCells, 16.0f, 16.0f};
    return true;
}

struct Referred {
    Referred() {
        VX9SetCityCellExtentSource(&GrowthFuzzExtent);
        const tVX9CityCellExtent city{kGrowthFuzzCells, kGrowthFuzzCells, 16.0f, 16.0f};
        auto* u8 = new cVX9SimGrid<uint8>(kVX9GrowthGridTagU8);
        u8->SetTractSize(4, city);
        auto* s16 = new cVX9SimGrid<int16>(kVX9GrowthGridTagS16);
        s16->SetTractSize(4, city);
        auto* u16 = new cVX9SimGrid<uint16>(kVX9GrowthGridTagU16);
        u16->SetTractSize(4, city);
        auto* other = new cVX9SimGrid<int8>(0x49B9E603);
        other->SetTractSize(1, city);
        for (cIKWSerializable* s : {static_cast<cIKWSerializable*>(u8), static_cast<cIKWSerializable*>(s16),
                                    static_cast<cIKWSerializable*>(u16), static_cast<cIKWSerializable*>(other)}) {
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
    std::vector<cIKWSerializable*> objects;
    std::vector<const void*> addresses;
};

std::vector<uint8> Written(const cVX9GrowthDeveloper& developer, const Referred& referred) {
    cMemReferenceOStream out(referred.addresses);
    if (!developer.Write(out) || out.GetError())
        __builtin_trap();
    return std::vector<uint8>(out.GetData(), out.GetData() + out.GetSize());
}

void Run(const uint8_t* data, size_t size) {
    Referred referred;
    const std::vector<uint32> before = referred.Held();
    {
        cJNAutoRefCount<cVX9GrowthDeveloper> developer(new cVX9GrowthDeveloper);
        cMemReferenceIStream in(data, static_cast<uint32>(size), referred.objects);
        if (developer->Read(in)) {
            const std::vector<uint8> first = Written(*developer, referred);
            cJNAutoRefCount<cVX9GrowthDeveloper> again(new cVX9GrowthDeveloper);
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
    // No grids, then every grid named (ids 1 u8, 2 s16, 3 u16 as the developer keeps them).
    std::vector<uint8> none = {1, 0, 7, 0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    WriteSeed(folder + "/no_grids", none);
    std::vector<uint8> all = {1, 0, 7, 0, 0, 0, 40, 0, 0, 0};
    for (uint8 id : {1, 2, 2, 3, 3})
        all.insert(all.end(), {id, 0, 0, 0, 0xC0, 0x0C, 0x5B, 0x7E});
    WriteSeed(folder + "/every_grid", all);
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
