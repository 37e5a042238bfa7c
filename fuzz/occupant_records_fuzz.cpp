// Arbitrary bytes as the stored record of the occupant manager, a building occupant or a foundation
// occupant; the first byte picks which. Nothing may crash, hang or allocate from an unchecked count.
// A record that reads must write again, and what was written must read back and write the same
// bytes. A manager that read its record must start, answer a query over the whole grid and stop.
//
// With VELDRANE_WRITE_SEEDS=<folder> set, the target first writes one record of each kind, made by
// the classes' own writers, into that folder, for the committed corpus.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/object/auto_ref_count.h"
#include "occupants/buildings/vx9_building_occupant.h"
#include "occupants/buildings/vx9_foundation_occupant.h"
#include "occupants/manager/vx9_occupant_manager.h"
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
    switch (data[0] % 3) {
    case 0:
        Manager(data + 1, size - 1);
        break;
    case 1:
        RoundTrip<cVX9BuildingOccupant>(data + 1, size - 1);
        break;
    default:
        RoundTrip<cVX9FoundationOccupant>(data + 1, size - 1);
        break;
    }
    return 0;
}
