// Arbitrary bytes as a building site's stored record, on a stream whose object references name a
// lot, a building and a prop (which is neither, so a reference to it as the lot or the building
// does not resolve). Nothing may crash, hang or allocate from an unchecked count. A record that
// reads must write again and read back to the same bytes; the site read is then told that the city
// has loaded and run through its days and animation to the end, and every reference it took of
// the named objects must be given back.
//
// With VELDRANE_WRITE_SEEDS=<folder> set, the target first writes records of an inert site and of a
// site in its first two stages,
// made by the site's own writer, into that folder, for the committed corpus.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "city/simulator/vx9_simulator_interface.h"
#include "common/fuzz_seed_file.h"
#include "develop/interfaces/vx9_lot_interface.h"
#include "framework/core/qp_pointers.h"
#include "framework/messages/jn_message2_standard.h"
#include "ground/auto_ref_count.h"
#include "occupants/buildings/vx9_building_occupant.h"
#include "occupants/construction/vx9_construction_occupant.h"
#include "occupants/props/vx9_prop_occupant.h"
#include "persist/savegame/reference_streams.h"

namespace {

class FuzzLot final : public cIVX9Lot, public cIKWSerializable {
public:
    bool QueryInterface(uint32 iid, void** out) override {
        if (iid == kIVX9LotIID || iid == kIKWUnknownIID)
            *out = static_cast<cIVX9Lot*>(this);
        else if (iid == kIKWSerializableIID)
            *out = static_cast<cIKWSerializable*>(this);
        else
            return false;
        AddRef();
        return true;
    }
    uint32 AddRef() override { return ++refs; }
    uint32 Release() override { return --refs; }
    void GetLocation(int32& x, int32& z) const override { x = z = 0; }
    void GetSize(int32& w, int32& d) const override { w = d = 2; }
    uint32 GetState() const override { return 1; }
    bool IsInLivableState() const override { return false; }
    uint32 GetBuildingType(bool) const override { return 0; }
    float GetOccupancy() const override { return 0.0f; }
    uint32 GetOccupantWealth() const override { return 1; }
    cIVX9LotConfiguration* GetLotConfiguration() const override { return nullptr; }
    cIVX9Occupant* GetBuilding() const override { return building; }
    bool Write(cIKWOStream&) const override { return true; }
    bool Read(cIKWIStream&) override { return true; }
    uint32 GetKWCLSID() const override { return 0x7E571071; }
    cIVX9Occupant* building = nullptr;
    uint32 refs = 1;
};

struct Referred {
    Referred() {
        building = new cVX9BuildingOccupant;
        building->AddRef();
        const float lo[3] = {0, 0, 0}, hi[3] = {20, 24, 20};
        building->SetBoundingBox(lo, hi);
        lot.building = building->AsOccupant();
        prop = new cVX9PropOccupant;
        prop->AddRef();
        objects = {static_cast<cIKWSerializable*>(&lot), static_cast<cIKWSerializable*>(building),
                   static_cast<cIKWSerializable*>(prop)};
        addresses = {static_cast<const cIKWUnknown*>(static_cast<cIVX9Lot*>(&lot)),
                     static_cast<const cIKWUnknown*>(static_cast<cIVX9BuildingOccupant*>(building)),
                     static_cast<const cIKWUnknown*>(static_cast<cIVX9PropOccupant*>(prop))};
    }
    ~Referred() {
        building->Release();
        prop->Release();
    }
    std::vector<uint32> Held() const {
        std::vector<uint32> held;
        for (cIKWSerializable* object : objects) {
            const uint32 count = object->AddRef();
            object->Release();
            held.push_back(count);
        }
        return held;
    }
    FuzzLot lot;
    cVX9BuildingOccupant* building;
    cVX9PropOccupant* prop;
    std::vector<cIKWSerializable*> objects;
    std::vector<const void*> addresses;
};

std::vector<uint8> Written(const cVX9ConstructionOccupant& site, const Referred& referred) {
    cMemReferenceOStream out(referred.addresses);
    if (!site.Write(out) || out.GetError())
        __builtin_trap();
    return std::vector<uint8>(out.GetData(), out.GetData() + out.GetSize());
}

void Run(const uint8_t* data, size_t size) {
    Referred referred;
    const std::vector<uint32> before = referred.Held();
    {
        cJNAutoRefCount<cVX9ConstructionOccupant> site(new cVX9ConstructionOccupant);
        cMemReferenceIStream in(data, static_cast<uint32>(size), referred.objects);
        if (site->Read(in)) {
            const std::vector<uint8> first = Written(*site, referred);
            cJNAutoRefCount<cVX9ConstructionOccupant> again(new cVX9ConstructionOccupant);
            cMemReferenceIStream back(first.data(), static_cast<uint32>(first.size()), referred.objects);
            if (!again->Read(back) || Written(*again, referred) != first)
                __builtin_trap();

            site->Init();
            cJNAutoRefCount<cJNMessage2Standard> loaded(new cJNMessage2Standard);
            loaded->SetType(kVX9MsgCityInitComplete);
            site->DoMessage(loaded);
            // Without a simulator every day is day 0: a site whose next event day is 0 steps
            // through its stages; any other stays where it is. Neither may run away.
            for (int step = 0; step < 64 && site->Stage() != cVX9ConstructionOccupant::kStageFinished; ++step) {
                site->DoAnimationTick(123457);
                site->DoDailySim();
            }
            site->Shutdown();
        }
    }
    if (referred.Held() != before)
        __builtin_trap();
}

using fuzzfile::WriteSeed;

void WriteSeeds(const std::string& folder) {
    Referred referred;
    cJNAutoRefCount<cVX9ConstructionOccupant> empty(new cVX9ConstructionOccupant);
    WriteSeed(folder + "/inert", Written(*empty, referred));
    cJNAutoRefCount<cVX9ConstructionOccupant> site(new cVX9ConstructionOccupant);
    site->SetLot(&referred.lot);
    // Without a simulator every day is day 0, so the writer's site gets no further than its first
    // growing segment; the fuzzer reaches the later stages by their stage byte.
    for (int32 stage = 0; stage <= 1; ++stage) {
        for (int step = 0; step < 64 && site->Stage() != stage; ++step)
            site->DoDailySim();
        site->DoAnimationTick(150000);
        WriteSeed(folder + "/stage_" + std::to_string(stage), Written(*site, referred));
    }
    site->Shutdown();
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
