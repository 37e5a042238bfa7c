// Arbitrary bytes as the stored record of the occupant manager, a building occupant or a foundation
// occupant; the first byte picks which. Nothing may crash, hang or allocate from an unchecked count.
// A record that reads must write again, and what was written must read back and write the same
// bytes. A manager that read its record must start, answer a query over the whole grid and stop.
// The manager's record is also read on a stream whose object references name three occupants of
// known boxes (id 1: one cell, 2: 2 x 3 cells, 3: 1 x 2 cells, overlapping): whether it reads or
// not, every reference it took must be given back with the manager.
//
// With VELDRANE_WRITE_SEEDS=<folder> set, the target first writes one record of each kind, made by
// the classes' own writers, into that folder, for the committed corpus.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "ground/auto_ref_count.h"
#include "occupants/buildings/vx9_building_occupant.h"
#include "occupants/buildings/vx9_foundation_occupant.h"
#include "occupants/manager/manager_record.h"
#include "occupants/manager/vx9_occupant_manager.h"
#include "persist/savegame/reference_streams.h"
#include "util/io/jn_mem_stream.h"

namespace {

std::vector<uint8> Written(const cIKWSerializable& object) {
    cJNMemOStream out;
    object.Write(out);
    return std::vector<uint8>(out.GetData(), out.GetData() + out.GetSize());
}

template <typename T> void RoundTrip(const uint8_t* data, size_t size) {
    cJNAutoRefCount<T> object(new T);
    cJNMemIStream in(data, static_cast<uint32>(size));
    if (!object->Read(in))
        return;
    const std::vector<uint8> first = Written(*object);
    cJNAutoRefCount<T> again(new T);
    cJNMemIStream back(first.data(), static_cast<uint32>(first.size()));
    if (!again->Read(back) || Written(*again) != first)
        __builtin_trap();
}

void Manager(const uint8_t* data, size_t size) {
    cJNAutoRefCount<cVX9OccupantManager> manager(new cVX9OccupantManager);
    cJNMemIStream in(data, static_cast<uint32>(size));
    if (!manager->Read(in))
        return;
    const std::vector<uint8> first = Written(*manager);
    if (!manager->Init())
        __builtin_trap();
    tVX9OccupantList list;
    const int32 lo[2] = {0, 0}, hi[2] = {191, 191};
    manager->GetOccupantsByOccupantManagerCells(list, lo, hi, 0u, 0xFFFFFFFF);
    if (!list.empty()) // plain streams carry no object references
        __builtin_trap();
    manager->Shutdown();
    cJNAutoRefCount<cVX9OccupantManager> again(new cVX9OccupantManager);
    cJNMemIStream back(first.data(), static_cast<uint32>(first.size()));
    if (!again->Read(back) || Written(*again) != first)
        __builtin_trap();
}

// The occupants the references name, made once, with their manager boxes.
struct Referred {
    Referred() {
        const uint8 boxes[][4] = {{64, 64, 64, 64}, {64, 64, 65, 66}, {65, 66, 65, 67}};
        for (const auto& box : boxes) {
            auto* occupant = new cVX9BuildingOccupant;
            occupant->AddRef();
            occupant->SetOccupantManagerBBox(box);
            objects.push_back(static_cast<cIKWSerializable*>(occupant));
            addresses.push_back(static_cast<cIKWUnknown*>(static_cast<cIVX9Occupant*>(occupant)));
        }
    }
    ~Referred() {
        for (cIKWSerializable* object : objects)
            object->Release();
    }
    std::vector<cIKWSerializable*> objects;
    std::vector<const void*> addresses;
};
Referred& TheReferred() {
    static Referred referred;
    return referred;
}

uint32 References(cIKWSerializable* object) {
    const uint32 count = object->AddRef();
    object->Release();
    return count - 1;
}

std::vector<uint8> WrittenWithReferences(const cVX9OccupantManager& manager) {
    cMemReferenceOStream out(TheReferred().addresses);
    if (!manager.Write(out) || out.GetError())
        __builtin_trap();
    return std::vector<uint8>(out.GetData(), out.GetData() + out.GetSize());
}

void ManagerWithReferences(const uint8_t* data, size_t size) {
    Referred& referred = TheReferred();
    std::vector<uint32> before;
    for (cIKWSerializable* object : referred.objects)
        before.push_back(References(object));
    {
        cJNAutoRefCount<cVX9OccupantManager> manager(new cVX9OccupantManager);
        cMemReferenceIStream in(data, static_cast<uint32>(size), referred.objects);
        if (manager->Read(in)) {
            const std::vector<uint8> first = WrittenWithReferences(*manager);
            cJNAutoRefCount<cVX9OccupantManager> again(new cVX9OccupantManager);
            cMemReferenceIStream back(first.data(), static_cast<uint32>(first.size()), referred.objects);
            if (!again->Read(back) || WrittenWithReferences(*again) != first)
                __builtin_trap();
        }
    }
    for (size_t i = 0; i < referred.objects.size(); ++i)
        if (References(referred.objects[i]) != before[i])
            __builtin_trap();
}

// A manager's record of a 1024 x 1024 city with the referred occupants in the cells of their boxes,
// the newest first in each cell.
std::vector<uint8> ReferredCity() {
    mgrtest::CellLists cells{{{64, 64}, {2, 1}}, {{65, 66}, {3, 2}}, {{65, 67}, {3}}};
    for (const auto& [x, z] : {std::pair(64, 65), std::pair(64, 66), std::pair(65, 64), std::pair(65, 65)})
        cells[{x, z}] = {2};
    return mgrtest::ManagerRecord(cells);
}

void WriteSeed(const std::string& path, uint8 kind, const std::vector<uint8>& record) {
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fputc(kind, f);
        std::fwrite(record.data(), 1, record.size(), f);
        std::fclose(f);
    }
}

void WriteSeeds(const std::string& folder) {
    cJNAutoRefCount<cVX9OccupantManager> manager(new cVX9OccupantManager);
    manager->SetCitySize(1024.0f, 1024.0f);
    WriteSeed(folder + "/manager_unstarted", 0, Written(*manager));
    manager->Init();
    WriteSeed(folder + "/manager_empty_grid", 0, Written(*manager));
    manager->Shutdown();
    WriteSeed(folder + "/manager_with_references", 3, ReferredCity());
    cJNAutoRefCount<cVX9BuildingOccupant> building(new cVX9BuildingOccupant);
    const float lo[3] = {10, 0, 10}, hi[3] = {42, 30, 26};
    building->SetBoundingBox(lo, hi);
    building->SetBuildingType(0x1234);
    building->SetOrientation(2);
    WriteSeed(folder + "/building", 1, Written(*building));
    cJNAutoRefCount<cVX9FoundationOccupant> foundation(new cVX9FoundationOccupant);
    const float at[3] = {10, 50, 10}, size[3] = {16, 4, 8};
    foundation->SetPosition(at);
    foundation->SetSize(size);
    WriteSeed(folder + "/foundation", 2, Written(*foundation));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* folder = std::getenv("VELDRANE_WRITE_SEEDS"))
        WriteSeeds(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    switch (data[0] % 4) {
    case 0:
        Manager(data + 1, size - 1);
        break;
    case 1:
        RoundTrip<cVX9BuildingOccupant>(data + 1, size - 1);
        break;
    case 2:
        RoundTrip<cVX9FoundationOccupant>(data + 1, size - 1);
        break;
    default:
        ManagerWithReferences(data + 1, size - 1);
        break;
    }
    return 0;
}
