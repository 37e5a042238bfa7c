// Arbitrary bytes as a developer or building exemplar record, in the binary form (the bytes follow
// the binary signature unless they carry a signature of their own). A developer exemplar is taken
// only with a source demand and a tract size that is a power of two, and one refused with a
// developer type names itself; a building exemplar gives a profile whose wealth is below 4 and
// whose capacity is the one its own developer type is given. Nothing may crash, hang or leak.
//
// With VELDRANE_WRITE_SEEDS=<folder> set, the target first writes exemplars made by the property
// writer into that folder, for the committed corpus.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/fuzz_seed_file.h"
#include "develop/buildings/vx9_building_development_simulator.h"
#include "develop/buildings/vx9_building_type_registry.h"
#include "framework/core/qp_pointers.h"
#include "ground/auto_ref_count.h"
#include "persist/ram_record.h"
#include "persist/resources/kw_persist_resource_manager_impl.h"
#include "props/vx_property_help.h"
#include "props/vx_property_holder.h"
#include "props/vx_res_exemplar.h"
#include "props/vx_res_exemplar_factory.h"

namespace {

using Key = cKWPersistResourceKey;
const Key kDeveloperKey(kExemplarTypeID, 0x4A7E6300, 0x1010);

struct DeveloperWorld {
    cKWPersistResourceManager* rm = new cKWPersistResourceManager;
    cVXResExemplarFactory* exemplars = new cVXResExemplarFactory;
    cRamSegment* segment = new cRamSegment;
    DeveloperWorld() {
        rm->AddRef();
        exemplars->AddRef();
        segment->AddRef();
        QP::spRM = rm;
        rm->RegisterObjectFactory(0x453429B3, kExemplarTypeID, exemplars);
        segment->SetSegmentID(1);
        rm->RegisterDBSegment(*segment);
    }
    std::vector<uint8> Bytes(cVXResExemplar& e) {
        cJNAutoRefCount<cRamRecord> record(new cRamRecord());
        return exemplars->SerialWrite(e, *record) ? record->mBytes : std::vector<uint8>{};
    }
};

DeveloperWorld& TheDeveloperWorld() {
    static DeveloperWorld* world = new DeveloperWorld;
    return *world;
}

void Run(const uint8_t* data, size_t size) {
    DeveloperWorld& w = TheDeveloperWorld();
    std::vector<uint8> bytes(data, data + size);
    if (size < 8 || (std::memcmp(data, "EQZB1###", 8) != 0 && std::memcmp(data, "EQZT1###", 8) != 0)) {
        const char* signature = "EQZB1###";
        bytes.insert(bytes.begin(), signature, signature + 8);
    }
    w.segment->mRecords[kDeveloperKey] = bytes;
    cJNAutoRefCount<cIVXResExemplar> exemplar;
    if (!w.rm->GetPrivateResource(kDeveloperKey, kIVXResExemplarIID, exemplar.AsPPVoidParam(), 0, nullptr) ||
        !exemplar)
        return;
    const cIVXPropertyHolder* holder = exemplar->AsIVXPropertyHolder();

    std::string fault;
    const bool taken = VX9CheckDeveloperExemplar(holder, kDeveloperKey.mInstance, fault);
    uint32 type = 0, demand = 0;
    const bool typed = cVXPropertyHelp::GetPropertyValue(holder, 0x21, type) && type != 0;
    if (taken && (!typed || !cVXPropertyHelp::GetPropertyValue(holder, 0x87CD6301, demand) || !fault.empty()))
        __builtin_trap();
    uint8 tract = 64;
    if (taken && holder->HasProperty(0x87CD6310) &&
        (!cVXPropertyHelp::GetPropertyValue(holder, 0x87CD6310, tract) || tract == 0 || (tract & (tract - 1)) != 0))
        __builtin_trap();
    if (!taken && typed && fault.find("0x00001010") == std::string::npos)
        __builtin_trap(); // refused without naming the exemplar

    const cVX9BuildingProfile profile = cVX9BuildingTypeRegistry::ReadProfile(holder);
    if (profile.wealthType >= 4 || profile.capacityList.size() > 1)
        __builtin_trap();
    const uint32 own =
        cIVX9BuildingDevelopmentSimulator::StaticGetDeveloperType(profile.purposeType, profile.wealthType);
    const uint16 expected = profile.capacityList.empty() || !profile.capacityList[0].count(own)
                                ? 0
                                : profile.capacityList[0].at(own);
    if (profile.capacity != expected)
        __builtin_trap();
    // Entered into the registry and taken out again.
    cVX9BuildingTypeRegistry& registry = cVX9BuildingTypeRegistry::Get();
    registry.AddExemplar(kDeveloperKey, holder);
    std::vector<uint32> families;
    registry.GetAllBuildingFamilyTypes(families);
    for (uint32 family : families) {
        std::vector<uint32> members;
        registry.GetBuildingTypesByFamily(members, family);
        if (members.size() != 1 || members[0] != kDeveloperKey.mInstance)
            __builtin_trap();
    }
    registry.StaticShutdown();
}

using fuzzfile::WriteSeed;

void WriteSeeds(const std::string& folder) {
    DeveloperWorld& w = TheDeveloperWorld();
    cJNAutoRefCount<cVXResExemplar> e(new cVXResExemplar);
    e->SetKey(kDeveloperKey);
    cIVXPropertyHolder* h = e->AsIVXPropertyHolder();
    cVXPropertyHelp::SetPropertyValue(h, 0x10, uint32(4));
    cVXPropertyHelp::SetPropertyValue(h, 0x21, uint32(0x1010));
    cVXPropertyHelp::SetPropertyValue(h, 0x87CD6301, uint32(0x1010));
    cVXPropertyHelp::SetPropertyValue(h, 0x87CD6310, uint8(4));
    cVXPropertyHelp::SetPropertyValue(h, 0x87CD6340, std::vector<float>{0, -10, 255, 30});
    WriteSeed(folder + "/developer", w.Bytes(*e));
    cVXPropertyHelp::SetPropertyValue(h, 0x87CD6310, uint8(6));
    WriteSeed(folder + "/developer_tract_6", w.Bytes(*e));

    cJNAutoRefCount<cVXResExemplar> b(new cVXResExemplar);
    b->SetKey(kDeveloperKey);
    h = b->AsIVXPropertyHolder();
    cVXPropertyHelp::SetPropertyValue(h, 0x10, uint32(2));
    cVXPropertyHelp::SetPropertyValue(h, 0x27812833, uint8(1));
    cVXPropertyHelp::SetPropertyValue(h, 0x27812832, uint8(1));
    cVXPropertyHelp::SetPropertyValue(h, 0x27812810, std::vector<float>{12, 4, 12});
    cVXPropertyHelp::SetPropertyValue(h, 0x27812834, std::vector<uint32>{0x1010, 8, 0x1020, 3, 0x1010});
    cVXPropertyHelp::SetPropertyValue(h, 0x27812870, std::vector<uint32>{0x2A100011, 0x2A100011});
    cVXPropertyHelp::SetPropertyValue(h, 0xAA1DD396, std::vector<uint32>{0x1000, 0x150A});
    WriteSeed(folder + "/building", w.Bytes(*b));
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
