// The building development simulator: developer types and zone fit, developers made from the
// developer exemplars (and the exemplars refused), the tuning, the construction resources, the
// special buildings, the building map, the "PlaceBuilding" command, foundations and the record.
#include <cmath>
#include <limits>

#include "develop/buildings/building_world.h"
#include "framework/commands/cheats/kw_cheat_code_manager.h"
#include "city/grid/vx9_sim_grid.h"
#include "city/simulator/vx9_simulator_interface.h"
#include "framework/commands/kw_command_parameter_set.h"
#include "framework/messages/jn_message2_standard.h"
#include "occupants/buildings/vx9_building_occupant.h"
#include "occupants/filters/vx9_occupant_filter.h"
#include "persist/savegame/reference_streams.h"
#include "util/data/jn_variant.h"

namespace {

using bldtest::BuildingWorld;
using bldtest::StandInDeveloper;
using tBDS = cIVX9BuildingDevelopmentSimulator;

// Ground that rises a quarter metre per metre eastward.
class SlopeTerrain : public devtest::Owned<cILNDTerrain> {
public:
    using cILNDTerrain::GetAltitude;
    using cILNDTerrain::GetWaterLevel;
    float GetAltitude(float x, float) const override { return 10.0f + 0.25f * x; }
    float GetWaterLevel(float, float) const override { return 0.0f; }
    int32 CellCountX() const override { return devtest::kCityCells; }
    int32 CellCountZ() const override { return devtest::kCityCells; }
};

// A lot over a cell rectangle with a building type, as a lot message carries it.
class MessageLot : public devtest::Owned<cIVX9Lot> {
public:
    bool QueryInterface(uint32 iid, void** out) override {
        if (iid != kIVX9LotIID)
            return false;
        *out = static_cast<cIVX9Lot*>(this);
        AddRef();
        return true;
    }
    void GetLocation(int32& x, int32& z) const override { x = rect.left, z = rect.top; }
    void GetSize(int32& w, int32& d) const override { w = rect.right - rect.left + 1, d = rect.bottom - rect.top + 1; }
    uint32 GetState() const override { return 0; }
    bool IsInLivableState() const override { return false; }
    uint32 GetBuildingType(bool) const override { return type; }
    float GetOccupancy() const override { return 0; }
    uint32 GetOccupantWealth() const override { return 0; }
    cIVX9LotConfiguration* GetLotConfiguration() const override { return nullptr; }
    bool GetBoundingRect(VX9Rect<int32>& cells) const override { return cells = rect, true; }
    VX9Rect<int32> rect{4, 6, 5, 7};
    uint32 type = 0;
};

class Development : public BuildingWorld {
protected:
    Development() { QP::spTerrain = &slope; }

    // Sends the simulator a message as the server would deliver it.
    void Send(uint32 type, uint32 d1 = 0, uint32 d2 = 0, uint32 d4 = 0, cIKWUnknown* object = nullptr,
              void* void1 = nullptr) {
        cJNAutoRefCount<cJNMessage2Standard> m(new cJNMessage2Standard);
        m->SetType(type);
        m->SetData1(d1);
        m->SetData2(d2);
        m->SetData4(d4);
        if (object)
            m->SetIKWUnknown(object);
        if (void1)
            m->SetVoid1(void1);
        sim->DoMessage(m.get());
    }
    void PlaceBuilding(uint32 type, float x, float z) {
        cJNAutoRefCount<cKWCommandParameterSet> p(new cKWCommandParameterSet);
        cJNVariant t, vx, vz;
        t.SetValUint32(type);
        vx.SetValFloat32(x);
        vz.SetValFloat32(z);
        p->AppendParameter(t);
        p->AppendParameter(vx);
        p->AppendParameter(vz);
        Send(kVX9CommandPlaceBuilding, 0, 0, 0, nullptr, static_cast<cIKWCommandParameterSet*>(p.get()));
    }
    std::vector<cIVX9Occupant*> BuildingsAt(int32 x, int32 z, int32 x2 = -1, int32 z2 = -1) {
        std::vector<cIVX9Occupant*> found;
        const int32 min[2] = {x, z}, max[2] = {x2 < 0 ? x : x2, z2 < 0 ? z : z2};
        tVX9OccupantList list;
        occupants->GetOccupantsByStandardCityCells(list, min, max, kVX9OccupantTypeBuilding, 1000);
        for (cIVX9Occupant* o : list) {
            found.push_back(o);
            o->Release(); // the list adds references; the manager keeps the occupant
        }
        return found;
    }

    SlopeTerrain slope;
};

TEST_F(Development, DeveloperTypesAndWhatFitsAZone) {
    const struct {
        uint32 purpose, wealth, type;
    } types[] = {{1, 1, 0x1010}, {1, 3, 0x1030}, {1, 0, 0},      {2, 2, 0x3120}, {3, 1, 0},      {3, 2, 0x3320},
                 {3, 3, 0x3330}, {4, 2, 0},      {5, 3, 0x4100}, {6, 1, 0x4200}, {8, 0, 0x4400}, {9, 1, 0},
                 {0, 1, 0}};
    for (const auto& t : types)
        EXPECT_EQ(tBDS::StaticGetDeveloperType(t.purpose, t.wealth), t.type) << t.purpose << "/" << t.wealth;
    const struct {
        uint32 type, wealth;
    } wealths[] = {{0x4100, 1}, {0x4300, 2}, {0x3330, 3}, {0x1020, 2}, {0x1040, 0}, {0, 0}};
    for (const auto& w : wealths)
        EXPECT_EQ(tBDS::StaticGetWealth(w.type), w.wealth) << std::hex << w.type;

    const struct {
        uint32 building, cell;
        bool fits;
    } zones[] = {{1, 3, true},  {3, 1, false}, {2, 3, true},  {4, 6, true},   {6, 4, false},  {7, 8, false},
                 {8, 9, true},  {0, 15, true}, {0, 11, true}, {1, 15, false}, {16, 16, true}, {0, 16, false}};
    for (const auto& z : zones)
        EXPECT_EQ(tBDS::BuildingFitsInZone(z.building, z.cell), z.fits) << z.building << " in " << z.cell;
    const struct {
        int32 stage;
        uint32 zone;
        bool fits;
    } stages[] = {{3, 1, true}, {4, 1, false}, {4, 2, true}, {7, 5, false}, {99, 3, true}, {99, 8, true},
                  {1, 10, false}, {1, 0, false}};
    for (const auto& s : stages)
        EXPECT_EQ(tBDS::GrowthStageFitsInZone(s.stage, s.zone), s.fits) << s.stage << " in " << s.zone;
    EXPECT_EQ(tBDS::StaticGetBuildingMapKey(1, 1), 6u);
    EXPECT_EQ(tBDS::StaticGetBuildingMapKey(8, 3), 36u);
}

TEST_F(Development, DevelopersFromTheExemplarsAndTheOnesRefused) {
    StoreDeveloper(1, 0x1010, 0x1010, 16);
    StoreDeveloper(2, 0x1010, 0x1010); // the same type again: the developer is started again
    StoreDeveloper(3, 0x3110, 0);      // no source demand
    StoreDeveloper(4, 0x4200, 0x4200, 0);
    StoreDeveloper(5, 0x4300, 0x4300, 12);
    StoreDeveloper(6, 0, 0x1020); // no developer type: nothing, and no fault
    StartSimulator();

    ASSERT_EQ(sim->GetDevelopers().size(), 1u);
    auto* r = static_cast<StandInDeveloper*>(sim->GetDeveloper(0x1010));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->inits, 2);
    EXPECT_EQ(StandInDeveloper::sMade, 1);
    EXPECT_EQ(sim->GetDeveloper(1, 1), r);
    EXPECT_EQ(sim->GetDeveloper(0x3110), nullptr);
    EXPECT_EQ(sim->GetHighestStages(), (std::map<uint32, uint8>{{0x1010, 0}}));
    const std::vector<std::string>& faults = sim->GetDeveloperFaults();
    ASSERT_EQ(faults.size(), 3u);
    EXPECT_NE(faults[0].find("0x00000003"), std::string::npos) << faults[0];
    EXPECT_NE(faults[0].find("no source demand"), std::string::npos) << faults[0];
    EXPECT_NE(faults[1].find("0x00000004"), std::string::npos) << faults[1];
    EXPECT_NE(faults[1].find("tract size 0"), std::string::npos) << faults[1];
    EXPECT_NE(faults[2].find("tract size 12"), std::string::npos) << faults[2];

}

// (Each test has resources of its own: a tuning exemplar once read stays cached for the test.)
TEST_F(Development, StageMultiplierPerDifficulty) {
    StoreTuning({1.5f, 1.0f, 0.75f}, {50, 500});
    StartSimulator();
    EXPECT_FLOAT_EQ(sim->GetStagePopulationMultiplier(), 1.5f); // no city: the easy level
    EXPECT_EQ(sim->GetTuningFault(), "");
    EXPECT_EQ(sim->GetMinConstructionResources(), 50u);
    EXPECT_EQ(sim->GetMaxConstructionResources(), 500u);
}

TEST_F(Development, TuningWithoutAMultiplierForEachDifficultyIsRefusedNamed) {
    StartSimulator();
    EXPECT_FLOAT_EQ(sim->GetStagePopulationMultiplier(), 1.0f) << "no tuning: no multiplier";
    EXPECT_EQ(sim->GetTuningFault(), "");
    StopSimulator();

    StoreTuning({1.5f, 1.0f});
    StartSimulator();
    EXPECT_FLOAT_EQ(sim->GetStagePopulationMultiplier(), 1.0f);
    EXPECT_NE(sim->GetTuningFault().find("0xe8da7677"), std::string::npos) << sim->GetTuningFault();
    EXPECT_NE(sim->GetTuningFault().find("hold 2"), std::string::npos) << sim->GetTuningFault();
}

TEST_F(Development, ConstructionResourcesClaimedReleasedAndSetFromDemand) {
    StartSimulator();
    EXPECT_EQ(sim->GetTotalConstructionResources(), 100);
    EXPECT_EQ(sim->GetFreeConstructionResources(), 100u);
    EXPECT_TRUE(sim->ClaimConstructionResources(60));
    EXPECT_TRUE(sim->ClaimConstructionResources(40)); // exactly what is free
    EXPECT_FALSE(sim->ClaimConstructionResources(1));
    EXPECT_EQ(sim->GetFreeConstructionResources(), 0u);
    sim->ReleaseConstructionResources(150); // more than was claimed
    EXPECT_EQ(sim->GetFreeConstructionResources(), 150u);
    EXPECT_EQ(sim->GetTotalConstructionResources(), 100);

    // The month's total: the three supplies times 0.5, within 100 and 2000.
    const struct {
        float r, c, i;
        int32 total;
    } months[] = {{1000, 600, 400, 1000}, {-5000, 100, 0, 100}, {3e9f, 3e9f, 0, 2000}, {50, 50, 50, 100}};
    for (const auto& m : months) {
        demands.SetSupply(0x1001, m.r);
        demands.SetSupply(0x3001, m.c);
        demands.SetSupply(0x4001, m.i);
        Send(kVX9MsgSimulatorMonth);
        EXPECT_EQ(sim->GetTotalConstructionResources(), m.total) << m.r;
        // The month's cycle runs out over idle time before the next month starts another.
        EXPECT_EQ(sim->GetPlanningState(), 1);
        for (int step = 0; step < 3; ++step)
            Send(kVX9MsgSimulatorIdle);
        EXPECT_EQ(sim->GetPlanningState(), 0);
    }
    // A month while the cycle is under way changes nothing.
    demands.SetSupply(0x1001, 1000);
    Send(kVX9MsgSimulatorMonth);
    const int32 total = sim->GetTotalConstructionResources();
    demands.SetSupply(0x1001, 3000);
    Send(kVX9MsgSimulatorMonth);
    EXPECT_EQ(sim->GetTotalConstructionResources(), total);
}

TEST_F(Development, SpecialBuildingsFromTheOccupantMessages) {
    StartSimulator();
    const auto make = [](uint32 group, bool preview) {
        cJNAutoRefCount<cVX9BuildingOccupant> b(new cVX9BuildingOccupant);
        cVXPropertyHelp::SetPropertyValue(b->AsPropertyHolder(), kVX9PropertyOccupantGroups, std::vector<uint32>{group});
        if (preview)
            cVXPropertyHelp::SetPropertyValue(b->AsPropertyHolder(), 0x029244DB, true);
        return b;
    };
    auto a = make(0x150A, false), b = make(0x150B, false), c = make(0x150A, true), d = make(0x1500, false);
    for (auto* o : {a.get(), b.get(), c.get(), d.get()})
        Send(kVX9MsgOccupantInserted, 0, 0, 0, nullptr, static_cast<cIVX9Occupant*>(o));
    EXPECT_EQ(sim->GetSpecialBuildings(), (tBDS::tOccupantList{a.get(), b.get()}));
    Send(kVX9MsgOccupantRemoved, 0, 0, 0, nullptr, static_cast<cIVX9Occupant*>(d.get())); // not listed
    Send(kVX9MsgOccupantRemoved, 0, 0, 0, nullptr, static_cast<cIVX9Occupant*>(a.get()));
    EXPECT_EQ(sim->GetSpecialBuildings(), tBDS::tOccupantList{b.get()});
}

TEST_F(Development, TheBuildingMapFollowsBuiltLots) {
    StoreBuilding(0x5201, 1, 1, {10, 5, 10}, {0x1010, 4});
    StoreBuilding(0x5202, 8, 3, {10, 5, 10}, {0x4400, 4});
    StartSimulator();
    cIVX9SimGrid<uint8>* map = sim->GetBuildingMap();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->GetTractCountX(), devtest::kCityCells);

    MessageLot message;
    MessageLot* lot = &message;
    lot->type = 0x5201;
    // Empty to constructing: marked; constructing to occupied changes nothing; vacant clears it.
    Send(kVX9MsgLotStateChanged, kVX9LotStateEmpty, kVX9LotStateConstructing, 1, lot);
    EXPECT_EQ(map->GetCellValue(4, 6), 6u);
    EXPECT_EQ(map->GetCellValue(5, 7), 6u);
    EXPECT_EQ(map->GetCellValue(6, 7), 0u);
    Send(kVX9MsgLotStateChanged, kVX9LotStateConstructing, kVX9LotStateOccupied, 1, lot);
    EXPECT_EQ(map->GetCellValue(5, 6), 6u);
    Send(kVX9MsgLotStateChanged, kVX9LotStateOccupied, kVX9LotStateVacant, 1, lot);
    EXPECT_EQ(map->GetCellValue(5, 6), 0u);

    lot->type = 0x5202;
    Send(kVX9MsgLotStateChanged, kVX9LotStateEmpty, kVX9LotStateOccupied, 3, lot);
    EXPECT_EQ(map->GetCellValue(4, 7), 36u);
    // A lot without a building type is not mapped.
    lot->type = 0;
    Send(kVX9MsgLotStateChanged, kVX9LotStateOccupied, kVX9LotStateVacant, 3, lot);
    EXPECT_EQ(map->GetCellValue(4, 7), 36u);
}

TEST_F(Development, PlaceBuildingRefusesUnknownTypesAndPositionsOffTheCity) {
    StoreBuilding(0x5301, 1, 1, {12, 5, 8}, {0x1010, 4});
    StartSimulator();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        uint32 type;
        float x, z;
    } refused[] = {{0x9999, 100, 100}, {0x5301, std::nanf(""), 100}, {0x5301, 100, inf},
                   {0x5301, -1, 100},  {0x5301, 100, 512},           {0x5301, 1e30f, 8}};
    for (const auto& r : refused)
        PlaceBuilding(r.type, r.x, r.z);
    EXPECT_TRUE(BuildingsAt(0, 0, devtest::kCityCells - 1, devtest::kCityCells - 1).empty());

    // On the highest ground of its footprint (the building shrunk by half a metre a side).
    PlaceBuilding(0x5301, 100, 100);
    std::vector<cIVX9Occupant*> here = BuildingsAt(6, 6);
    ASSERT_EQ(here.size(), 1u);
    float position[3];
    here[0]->GetPosition(position);
    EXPECT_FLOAT_EQ(position[1], 10.0f + 0.25f * (100 + 6 - 0.5f));
    cJNAutoRefCount<cIVX9BuildingOccupant> building;
    ASSERT_TRUE(here[0]->QueryInterface(kIVX9BuildingOccupantIID, building.AsPPVoidParam()));
    EXPECT_EQ(building->GetOrientation(), 2);
    // A second building on the same cell is refused.
    PlaceBuilding(0x5301, 98, 99);
    EXPECT_EQ(BuildingsAt(6, 6).size(), 1u);
    EXPECT_FALSE(sim->LocationIsOKForNewBuilding(0x5301, 97, 97));
    EXPECT_FALSE(sim->LocationIsOKForNewBuilding(0x9999, 300, 300));
    EXPECT_TRUE(sim->LocationIsOKForNewBuilding(0x5301, 300, 300));
    // Turned a quarter, the box's extents swap.
    float at[3] = {200, 30, 200};
    cIVX9BuildingOccupant* turned = sim->AddNewBuildingOccupant(0x5301, at, 1);
    ASSERT_NE(turned, nullptr);
    float min[3], max[3];
    turned->AsOccupant()->GetBoundingBox(min, max);
    EXPECT_FLOAT_EQ(max[0] - min[0], 8.0f);
    EXPECT_FLOAT_EQ(max[2] - min[2], 12.0f);
}

TEST_F(Development, FoundationsNeedTheirExemplarAndHalfAMetre) {
    StoreExemplar(bldtest::kBuildingGroup, 0x890B7312, [](cIVXPropertyHolder* h) {
        cVXPropertyHelp::SetPropertyValue(h, 0x10, uint32(17));
        cVXPropertyHelp::SetPropertyValue(h, 0x88FCC3E3, 7.5f);
    });
    StartSimulator();
    float at[3] = {64, 20, 64};
    EXPECT_FALSE(sim->AddNewFoundationOccupant(0x1234, 1, at, 16, 16, 0, 5));
    const struct {
        float top, bottom, height;
    } cases[] = {{20, 5, 15}, {20, 19.8f, 0.5f}, {20, 25, 0.5f}};
    float x = 40;
    for (const auto& c : cases) {
        float position[3] = {x, c.top, 40};
        ASSERT_TRUE(sim->AddNewFoundationOccupant(0x890B7312, 1, position, 8, 8, 0, c.bottom));
        tVX9OccupantList found;
        const int32 cell[2] = {int32(x / 16), 2};
        occupants->GetOccupantsByStandardCityCells(found, cell, cell, kVX9OccupantTypeFoundation, 1000);
        ASSERT_EQ(found.size(), 1u);
        found.front()->Release(); // the list's reference; the manager keeps it
        cJNAutoRefCount<cIVX9FoundationOccupant> f;
        ASSERT_TRUE(found.front()->QueryInterface(kIVX9FoundationOccupantIID, f.AsPPVoidParam()));
        EXPECT_FLOAT_EQ(f->GetMaxHeight(), 7.5f);
        float min[3], max[3];
        found.front()->GetBoundingBox(min, max);
        EXPECT_FLOAT_EQ(max[1] - min[1], c.height) << c.bottom;
        EXPECT_TRUE(sim->DemolishFoundationOccupant(f.get(), 0));
        x += 64;
    }
}

TEST_F(Development, TheRecordReadsBackAndRefusesOtherVersions) {
    StoreDeveloper(1, 0x1010, 0x1010);
    StoreDeveloper(2, 0x3110, 0x3110);
    StartSimulator();
    sim->MarkTract(0x1010, 3, 4);
    sim->MarkTract(0x1010, 1, 2);
    sim->MarkTract(0x3110, 0, 0);
    Send(kKWCheatCodeMessageType, kVX9CheatIgnorePower);
    Send(kKWCheatCodeMessageType, kVX9CheatCoffeeBar);
    EXPECT_TRUE(sim->CheatCoffeeBar());
    Send(kKWCheatCodeMessageType, kVX9CheatCoffeeBar);
    EXPECT_FALSE(sim->CheatCoffeeBar());
    sim->GetBuildingMap()->SetTractValue(2, 3, 6);

    cVX9SimGrid<uint8>* map = static_cast<cVX9SimGrid<uint8>*>(sim->GetBuildingMap());
    cJNAutoRefCount<cIKWSerializable> resources;
    ASSERT_TRUE(sim->GetConstructionResourcesChannel()->QueryInterface(kIKWSerializableIID, resources.AsPPVoidParam()));
    std::vector<cIKWSerializable*> objects{static_cast<cIKWSerializable*>(map), resources.get()};
    for (const auto& [type, developer] : sim->GetDevelopers())
        objects.push_back(static_cast<StandInDeveloper*>(developer));
    std::vector<const void*> addresses(objects.begin(), objects.end());
    cMemReferenceOStream out(addresses);
    ASSERT_TRUE(sim->Write(out));

    cVX9BuildingDevelopmentSimulator* again = NewSimulator();
    cMemReferenceIStream in(out.GetData(), out.GetSize(), objects);
    ASSERT_TRUE(again->Read(in));
    EXPECT_TRUE(again->CheatIgnorePower());
    EXPECT_FALSE(again->CheatIgnorePlumbing());
    EXPECT_EQ(again->GetGrowthMarks(), sim->GetGrowthMarks());
    EXPECT_FALSE(again->IsTractUnmarked(0x1010, 1, 2));
    EXPECT_TRUE(again->IsTractUnmarked(0x3110, 1, 2));
    EXPECT_EQ(again->GetDevelopers(), sim->GetDevelopers());
    EXPECT_EQ(again->GetBuildingMap(), sim->GetBuildingMap());
    EXPECT_TRUE(again->FitsCitySize(devtest::kCityCells, devtest::kCityCells));
    EXPECT_FALSE(again->FitsCitySize(devtest::kCityCells, 64));
    cMemReferenceOStream twice(addresses);
    ASSERT_TRUE(again->Write(twice));
    EXPECT_EQ(std::vector<uint8>(twice.GetData(), twice.GetData() + twice.GetSize()),
              std::vector<uint8>(out.GetData(), out.GetData() + out.GetSize()));
    // Started after it was read, as the city does it: what it read stays, and each developer it
    // read is started again from its exemplar.
    auto* r = static_cast<StandInDeveloper*>(sim->GetDeveloper(0x1010));
    const int inits = r->inits;
    ASSERT_TRUE(again->Init());
    EXPECT_EQ(r->inits, inits + 1);
    EXPECT_EQ(again->GetBuildingMap()->GetCellValue(2, 3), 6u);
    EXPECT_EQ(again->GetDevelopers(), sim->GetDevelopers());
    again->Shutdown();
    again->Release();

    // Versions 3 and 5, and every cut of the record, are refused and leave a fresh simulator as it was.
    std::vector<uint8> bytes(out.GetData(), out.GetData() + out.GetSize());
    for (uint16 version : {uint16(3), uint16(5)}) {
        std::vector<uint8> other = bytes;
        other[0] = uint8(version);
        cVX9BuildingDevelopmentSimulator* fresh = NewSimulator();
        cMemReferenceIStream wrong(other.data(), uint32(other.size()), objects);
        EXPECT_FALSE(fresh->Read(wrong));
        EXPECT_EQ(fresh->GetBuildingMap(), nullptr);
        fresh->Release();
    }
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        cVX9BuildingDevelopmentSimulator* fresh = NewSimulator();
        cMemReferenceIStream part(bytes.data(), uint32(cut), objects);
        EXPECT_FALSE(fresh->Read(part)) << cut;
        EXPECT_TRUE(fresh->GetGrowthMarks().empty());
        fresh->Release();
    }
}

} // namespace
