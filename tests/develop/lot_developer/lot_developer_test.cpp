#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <vector>

#include "develop/configurations/vx9_lot_configuration.h"
#include "develop/develop_world.h"
#include "develop/development_stand_in.h"
#include "develop/lot_developer/vx9_lot_developer.h"
#include "city/grid/vx9_sim_grid_interface.h"
#include "develop/lots/vx9_lot.h"
#include "framework/messages/jn_message2_standard.h"
#include "occupants/buildings/vx9_building_occupant.h"
#include "occupants/construction/construction_lot_state.h"
#include "occupants/construction/vx9_construction_occupant_interface.h"
#include "occupants/filters/vx9_occupant_filter.h"
#include "occupants/props/prop_occupant_classes.h"
#include "occupants/props/vx9_prop_manager_interface.h"
#include "occupants/props/vx9_prop_occupant.h"
#include "persist/savegame/reference_streams.h"

namespace {

using devtest::Owned;

// A prop manager that makes real prop occupants, files them and remembers which lot each went to.
class LotProps : public Owned<cIVX9PropManager> {
public:
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    bool IsPropTypeValid(uint32 type) override { return type < 0x10000000 || type >= 0x1C000000; }
    bool GetPropTypesByFamily(std::vector<uint32>& out, uint32 family) override {
        const auto at = families.find(family);
        if (at == families.end())
            return false;
        out = at->second;
        return true;
    }
    const cIVX9PropOccupant::PropProfile& GetPropProfile(uint32) const override { return profile; }
    bool CreateProp(uint32 type, cIVX9PropOccupant*& out) override {
        auto* prop = new cVX9PropOccupant;
        prop->AddRef();
        prop->SetPropType(type);
        const float lo[3] = {-1, 0, -1}, hi[3] = {1, 2, 1};
        prop->SetBoundingBox(lo, hi);
        out = prop;
        return true;
    }
    bool GetLotProps(ilist<cIVX9Occupant*>& out, cIVX9Lot* lot) override {
        for (auto& [occupant, owner] : filed)
            if (owner == lot) {
                occupant->AddRef();
                out.push_back(occupant);
            }
        return true;
    }
    bool AddLotProp(cIVX9Lot* lot, cIVX9Occupant* occupant) override {
        occupant->AddRef();
        filed.emplace_back(occupant, lot);
        return true;
    }
    bool RemovePropA(cIVX9Occupant* occupant) override {
        for (auto at = filed.begin(); at != filed.end(); ++at)
            if (at->first == occupant) {
                occupant->Release();
                filed.erase(at);
                return true;
            }
        return false;
    }
    bool GetStreetProps(ilist<cIVX9Occupant*>&, int32, int32) override { return false; }
    bool GetStreetProps(ilist<cIVX9Occupant*>&, const VX9Rect<int32>&) override { return false; }
    ~LotProps() {
        for (auto& entry : filed)
            entry.first->Release();
    }
    std::vector<std::pair<cIVX9Occupant*, cIVX9Lot*>> filed;
    std::map<uint32, std::vector<uint32>> families;
    cIVX9PropOccupant::PropProfile profile;
};

class LotDeveloperWorld : public devtest::DevelopWorld {
protected:
    LotDeveloperWorld() {
        EXPECT_TRUE(VX9RegisterPropOccupantClasses());
        StartDevelopment();
        QP::spPropManager = &props;
        for (uint32 type : {0x5001u, 0x5002u})
            development.AddType(type, 1, 1, 10);
        QP::spBuildingDevelopmentSim = &development;
        cVX9LotDeveloper::SeedRandom(7);
        developer2 = new cVX9LotDeveloper;
        developer2->AddRef();
        EXPECT_TRUE(developer2->Init());
        QP::spLotDeveloper = developer2;

        configuration = new cVX9LotConfiguration;
        configuration->SetSize(2, 2);
        cVX9LotConfigurationObject building;
        building.kind = kVX9LotObjectKindBuilding;
        building.position[0] = building.position[2] = 16.0f;
        building.bounds[0] = building.bounds[1] = 24.0f;
        building.bounds[2] = building.bounds[3] = 8.0f;
        building.candidates = {0x5002, 0x5001};
        cVX9LotConfigurationObject prop;
        prop.kind = kVX9LotObjectKindProp;
        prop.objectId = 77;
        prop.position[0] = 3.0f;
        prop.position[2] = 5.0f;
        prop.candidates = {0x1234};
        cVX9LotConfigurationObject optional = prop;
        optional.flags = kVX9LotObjectFlagOptional;
        configuration->Objects() = {building, prop, optional};
    }
    ~LotDeveloperWorld() override {
        QP::spLotDeveloper = nullptr;
        developer2->Shutdown();
        developer2->Release();
        Deliver();
        QP::spBuildingDevelopmentSim = nullptr;
        QP::spPropManager = nullptr;
    }

    cVX9Lot* NewLot(int32 x, int32 z, int32 facing) {
        cIVX9Lot* lot = nullptr;
        EXPECT_TRUE(developer->CreateLot(x, z, 2, 2, facing, lot));
        lot->Release(); // the lot manager keeps it
        return static_cast<cVX9Lot*>(lot);
    }
    int32 Buildings() {
        tVX9OccupantList found;
        occupants->GetOccupantsByStandardCityCells(found, nullptr, nullptr, kVX9OccupantTypeBuilding, 1000);
        for (cIVX9Occupant* o : found)
            o->Release();
        return int32(found.size());
    }
    int32 Sites() {
        tVX9OccupantList found;
        occupants->GetOccupantsByStandardCityCells(found, nullptr, nullptr, 0u, 1000);
        int32 n = 0;
        for (cIVX9Occupant* o : found) {
            cJNAutoRefCount<cIKWUnknown> site;
            n += o->QueryInterface(kIVX9ConstructionOccupantIID, site.AsPPVoidParam());
            o->Release();
        }
        return n;
    }

    LotProps props;
    devtest::StandInDevelopment development;
    cVX9LotDeveloper* developer2 = nullptr;
    cJNAutoRefCount<cVX9LotConfiguration> configuration;
};

TEST(LotObjectPlace, ObjectsStandByTheLotsFacing) {
    // A lot from (32, 48) to (64, 80).
    cVX9LotConfigurationObject object;
    object.position[0] = 3.0f;
    object.position[2] = 5.0f;
    object.bounds[0] = 4, object.bounds[1] = 6, object.bounds[2] = 2, object.bounds[3] = 4;
    object.rotation = 3;
    struct Case {
        int32 facing;
        float x, z;
        float footprint[4];
        int32 orientation;
    } cases[] = {
        {0, 64 - 3, 80 - 5, {60, 74, 62, 76}, 3},
        {1, 32 + 5, 80 - 3, {36, 76, 38, 78}, 0},
        {2, 32 + 3, 48 + 5, {34, 52, 36, 54}, 1},
        {3, 64 - 5, 48 + 3, {58, 50, 60, 52}, 2},
        {7, 0, 0, {0, 0, 0, 1}, 0},
    };
    for (const Case& c : cases) {
        const tVX9LotObjectPlace place = VX9PlaceLotObject(object, c.facing, 32, 48, 64, 80);
        EXPECT_FLOAT_EQ(place.x, c.x) << "facing " << c.facing;
        EXPECT_FLOAT_EQ(place.z, c.z) << "facing " << c.facing;
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(place.footprint[i], c.footprint[i]) << "facing " << c.facing << " corner value " << i;
        EXPECT_EQ(place.orientation, c.orientation) << "facing " << c.facing;
    }
    // A base texture snaps to the centre of its cell.
    object.kind = kVX9LotObjectKindBaseTexture;
    object.position[0] = 20.0f;
    EXPECT_FLOAT_EQ(VX9PlaceLotObject(object, 2, 32, 48, 64, 80).x, 32 + 24.0f);
}

TEST_F(LotDeveloperWorld, ConstructionFilesTheBuildingAndASiteAndTheBuiltLotGetsItsProps) {
    cVX9Lot* lot = NewLot(4, 4, 2);
    ASSERT_TRUE(developer2->StartConstruction(lot, configuration.get(), 0x5001, true));
    EXPECT_EQ(lot->GetState(), kVX9LotStateConstructing);
    EXPECT_EQ(lot->GetBuildingType(false), 0x5001u);
    EXPECT_EQ(lot->GetLotConfiguration(), configuration.get());
    EXPECT_TRUE(lot->GetVerticesAreLocked());
    EXPECT_EQ(Buildings(), 1);
    EXPECT_EQ(Sites(), 1) << "a building site stands in for the building";
    cIVX9BuildingOccupant* building = developer2->GetFirstBuilding(lot);
    ASSERT_NE(building, nullptr);
    EXPECT_EQ(lot->GetBuilding(), building->AsOccupant()) << "the site finds the lot's building";
    float at[3];
    building->AsOccupant()->GetPosition(at);
    EXPECT_FLOAT_EQ(at[0], 64 + 16.0f);
    EXPECT_FLOAT_EQ(at[2], 64 + 16.0f);
    EXPECT_FLOAT_EQ(at[1], 10.0f) << "on the ground";
    Deliver();
    // The site's own props aside, the configuration's come once the lot is built.
    const auto lotProps = [&] {
        std::vector<cIVX9Occupant*> made;
        for (auto& [occupant, owner] : props.filed) {
            uint32 tag = 0;
            if (owner == lot && occupant->GetLotTag(tag) && tag == 77)
                made.push_back(occupant);
        }
        return made;
    };
    EXPECT_TRUE(lotProps().empty()) << "no props while the lot is built";

    // The site, once finished, sets the lot occupied: the configuration's props follow.
    ASSERT_TRUE(VX9SetConstructionLotState(lot, kVX9LotStateBuilt));
    EXPECT_EQ(lot->GetState(), kVX9LotStateOccupied);
    Deliver();
    ASSERT_EQ(lotProps().size(), 1u) << "the optional prop is the prop developer's";
    cIVX9Occupant* prop = lotProps()[0];
    prop->GetPosition(at);
    EXPECT_FLOAT_EQ(at[0], 64 + 3.0f);
    EXPECT_FLOAT_EQ(at[2], 64 + 5.0f);
    uint32 tag = 0;
    EXPECT_TRUE(prop->GetLotTag(tag));
    EXPECT_EQ(tag, 77u);
}

TEST_F(LotDeveloperWorld, LotsWithoutABuildingOrWithoutConstruction) {
    // No building type: the lot is configured and nothing is made.
    cVX9Lot* lot = NewLot(4, 4, 2);
    EXPECT_TRUE(developer2->StartConstruction(lot, configuration.get(), 0, true));
    EXPECT_EQ(lot->GetState(), kVX9LotStateConstructing);
    EXPECT_EQ(Buildings(), 0);
    // Without construction the lot is occupied at once, with no site.
    cVX9Lot* other = NewLot(10, 4, 2);
    EXPECT_TRUE(developer2->StartConstruction(other, configuration.get(), 0x5001, false));
    EXPECT_EQ(other->GetState(), kVX9LotStateOccupied);
    EXPECT_EQ(Buildings(), 1);
    EXPECT_EQ(Sites(), 0);
    // A building that cannot be made leaves the lot empty and free, not constructing for good.
    cVX9Lot* failed = NewLot(16, 4, 2);
    EXPECT_FALSE(developer2->StartConstruction(failed, configuration.get(), 0xBAD, true));
    EXPECT_EQ(failed->GetState(), kVX9LotStateEmpty);
    EXPECT_EQ(failed->GetBuildingType(false), 0u);
    EXPECT_EQ(failed->GetLotConfiguration(), nullptr);
    EXPECT_FALSE(failed->GetVerticesAreLocked());
    // The default lot takes the lowest type its building object names.
    cVX9Lot* chosen = NewLot(22, 4, 2);
    EXPECT_TRUE(developer2->ConstructDefaultLot(chosen, configuration.get(), 0, false));
    EXPECT_EQ(chosen->GetBuildingType(false), 0x5001u);
    EXPECT_FALSE(developer2->IsLotDeveloped(chosen));
}

TEST_F(LotDeveloperWorld, DemolitionEmptiesZonedLotsAndDeletesUnzonedOnes) {
    cVX9Lot* lot = NewLot(4, 4, 2); // unzoned, as a plopped building's lot is
    ASSERT_TRUE(developer2->StartConstruction(lot, configuration.get(), 0x5001, false));
    Deliver();
    developer2->StartDemolishLot(lot);
    EXPECT_EQ(lot->GetState(), kVX9LotStateDestructing);
    EXPECT_EQ(Buildings(), 0);
    EXPECT_TRUE(props.filed.empty());
    cJNAutoRefCount<cIVX9Lot> hold(lot);
    developer2->EndDemolishLot(lot);
    EXPECT_EQ(developer->GetLot(4, 4, false), nullptr) << "a lot of no zone goes";

    for (int32 x = 10; x <= 11; ++x)
        for (int32 z = 4; z <= 5; ++z)
            zones->GetZoneGrid()->SetTractValue(x, z, 1);
    NewLot(10, 4, 2)->UpdateZoneType();
    cIVX9Lot* zoned = developer->GetLot(10, 4, false);
    ASSERT_NE(zoned, nullptr);
    ASSERT_TRUE(developer2->StartConstruction(zoned, configuration.get(), 0x5001, false));
    developer2->StartDemolishLot(zoned);
    developer2->EndDemolishLot(zoned);
    EXPECT_EQ(developer->GetLot(10, 4, false), zoned) << "a zoned lot stays";
    EXPECT_EQ(zoned->GetState(), kVX9LotStateEmpty);
    EXPECT_EQ(zoned->GetLotConfiguration(), nullptr);
}

TEST_F(LotDeveloperWorld, AnExplodedLotLeavesRubble) {
    cVX9Lot* lot = NewLot(4, 4, 2);
    ASSERT_TRUE(developer2->StartConstruction(lot, configuration.get(), 0x5001, false));
    Deliver();
    for (auto& entry : props.filed)
        entry.first->Release();
    props.filed.clear();
    developer2->ExplodeLot(lot, true);
    EXPECT_EQ(Buildings(), 0);
    EXPECT_EQ(lot->GetState(), kVX9LotStateDestroyed);
    EXPECT_EQ(lot->GetCondition(), 6u) << "scorched";
    EXPECT_EQ(lot->GetBuildingType(false), 0u);
    ASSERT_GE(props.filed.size(), 2u) << "at least the middle pieces of a 16 x 16 box";
    for (auto& [occupant, owner] : props.filed) {
        EXPECT_EQ(owner, lot);
        float lo[3], hi[3];
        occupant->GetBoundingBox(lo, hi);
        EXPECT_GE(lo[0], 64.0f - 0.01f) << "pushed inside the building's box";
        EXPECT_LE(hi[0], 96.0f + 0.01f);
    }
}

TEST(LotRubble, PiecesByTheBoxSize) {
    cJNRandom random(3);
    const float lo[3] = {0, 0, 0};
    const float middling[3] = {11, 10, 24}, thin[3] = {8, 10, 30}, big[3] = {40, 10, 40};
    for (int round = 0; round < 20; ++round) {
        const auto pieces = VX9PlanRubble(lo, middling, false, random);
        int32 corners = 0, middle = 0;
        for (const auto& p : pieces)
            (p.corner ? corners : middle)++;
        EXPECT_EQ(middle, 2);
        EXPECT_LE(corners, 4);
        for (const auto& p : pieces)
            if (p.corner)
                EXPECT_EQ(p.propType, 0x1DCF0000u) << "only boxes over 12 both ways vary their corners";

        const auto narrow = VX9PlanRubble(lo, thin, true, random);
        ASSERT_EQ(narrow.size(), 1u) << "a box under 10 wide has no corner pieces";
        EXPECT_TRUE(narrow[0].propType == 0x1C470000u || narrow[0].propType == 0x1C490000u);

        EXPECT_GE(VX9PlanRubble(lo, big, false, random).size(), 12u) << "(int)(40 x 40 / 128) + 4 pieces, up to 4 corners left out";
    }
    const float bad[3] = {std::numeric_limits<float>::infinity(), 0, 5};
    EXPECT_TRUE(VX9PlanRubble(lo, bad, false, random).empty());
}

TEST_F(LotDeveloperWorld, NightLightsSwitchInBatchesAndTheListIsStored) {
    std::vector<cJNAutoRefCount<cVX9BuildingOccupant>> buildings;
    for (int i = 0; i < 10; ++i) {
        buildings.emplace_back(new cVX9BuildingOccupant);
        const float at[3] = {float(8 + 16 * (i % 8)), 10, float(8 + 16 * (i / 8) + 200)};
        buildings.back()->SetPosition(at);
        buildings.back()->Init();
        ASSERT_TRUE(occupants->InsertOccupant(buildings.back()->AsOccupant(), 0));
    }
    Deliver();
    ASSERT_EQ(developer2->GetNightLightingList().size(), 10u);

    developer2->OnDayNightTransition(false);
    EXPECT_EQ(developer2->GetNightChangeMode(), cVX9LotDeveloper::kNightChangeToNight);
    EXPECT_TRUE(developer2->AdvanceNightChange(150)); // 200 + 150: a batch
    const auto lit = [&] {
        int32 n = 0;
        for (auto* b : developer2->GetNightLightingList())
            n += b->IsLit();
        return n;
    };
    EXPECT_EQ(lit(), 8);
    EXPECT_TRUE(developer2->AdvanceNightChange(150)); // 150: under the threshold
    EXPECT_EQ(lit(), 8);
    EXPECT_TRUE(developer2->AdvanceNightChange(100));
    EXPECT_EQ(lit(), 10);
    EXPECT_EQ(developer2->GetNightChangeMode(), cVX9LotDeveloper::kNightChangeNone);
    EXPECT_FALSE(developer2->AdvanceNightChange(1000));

    // Stored and read back with the cursor at the fourth building.
    developer2->OnDayNightTransition(true);
    developer2->AdvanceNightChange(0);
    std::vector<const void*> addresses;
    std::vector<cIKWSerializable*> objects;
    for (auto* b : developer2->GetNightLightingList()) {
        addresses.push_back(static_cast<const cIKWUnknown*>(b));
        objects.push_back(static_cast<cVX9BuildingOccupant*>(b));
    }
    // Three switched: put the cursor at 3 by a record of its own.
    cMemReferenceOStream out(addresses);
    ASSERT_TRUE(developer2->Write(out));
    std::vector<uint8> bytes(out.GetData(), out.GetData() + out.GetSize());
    const size_t cursorAt = 2 + 4 + 4 + 4 + 4 + 10 * 8;
    bytes[cursorAt] = 3;
    cJNAutoRefCount<cVX9LotDeveloper> loaded(new cVX9LotDeveloper);
    cMemReferenceIStream in(bytes.data(), uint32(bytes.size()), objects);
    ASSERT_TRUE(loaded->Read(in));
    EXPECT_EQ(loaded->GetNightLightingList(), developer2->GetNightLightingList());
    EXPECT_EQ(loaded->GetNightLightingCursor(), 3u);
    EXPECT_EQ(loaded->GetNightChangeMode(), cVX9LotDeveloper::kNightChangeToDay);
    EXPECT_FALSE(loaded->GetLightsOnForNewBuildings());

    // Faults are refused: another version, a cursor past the list, a mode past 2, a cut record.
    for (auto [at, value] : std::vector<std::pair<size_t, uint8>>{{0, 2}, {cursorAt, 11}, {cursorAt + 4, 3}}) {
        std::vector<uint8> bad = bytes;
        bad[at] = value;
        cJNAutoRefCount<cVX9LotDeveloper> refused(new cVX9LotDeveloper);
        cMemReferenceIStream badIn(bad.data(), uint32(bad.size()), objects);
        EXPECT_FALSE(refused->Read(badIn)) << "byte " << at;
        EXPECT_TRUE(refused->GetNightLightingList().empty());
    }
    cMemReferenceIStream cut(bytes.data(), uint32(bytes.size() - 1), objects);
    EXPECT_FALSE(cJNAutoRefCount<cVX9LotDeveloper>(new cVX9LotDeveloper)->Read(cut));

    for (auto& b : buildings)
        occupants->RemoveOccupant(b->AsOccupant(), true, 0);
    Deliver();
    EXPECT_TRUE(developer2->GetNightLightingList().empty());
}

TEST(LotDeveloperRecord, AnEmptyListStoresCountAndIndexZero) {
    cJNAutoRefCount<cVX9LotDeveloper> developer(new cVX9LotDeveloper);
    cMemReferenceOStream out({});
    ASSERT_TRUE(developer->Write(out));
    const std::vector<uint8> bytes(out.GetData(), out.GetData() + out.GetSize());
    ASSERT_EQ(bytes.size(), 2u + 4 + 4 + 4 + 4 + 4 + 1 + 1);
    EXPECT_EQ(bytes[0], 1);
    for (size_t i = 14; i < 22; ++i)
        EXPECT_EQ(bytes[i], 0) << i;
    cJNAutoRefCount<cVX9LotDeveloper> again(new cVX9LotDeveloper);
    cMemReferenceIStream in(bytes.data(), uint32(bytes.size()), {});
    EXPECT_TRUE(again->Read(in));
    EXPECT_TRUE(again->GetNightLightingList().empty());
}

} // namespace
