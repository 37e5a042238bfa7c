// The building type registry: profiles, names and families read from building exemplars, the
// indexes of foundations and walls, the queries over them, the capacity per cell the lot
// templates allow, and the building occupants' source of names and profiles.
#include <unordered_set>

#include "develop/buildings/building_world.h"
#include "develop/configurations/vx9_lot_configuration.h"
#include "occupants/buildings/vx9_building_occupant.h"

namespace {

using bldtest::BuildingWorld;

class BuildingTypes : public BuildingWorld {
protected:
    cVX9BuildingTypeRegistry& registry = cVX9BuildingTypeRegistry::Get();

    // A lot template of w x d cells for the zones, whose building object (facing `rotation`)
    // stands at (x, z) metres inside the lot and names `ids`.
    static void AddTemplate(uint32 id, uint8 w, uint8 d, float x, float z, uint8 rotation, std::vector<uint32> ids,
                            std::initializer_list<int32> zones) {
        cJNAutoRefCount<cVX9LotConfiguration> c(new cVX9LotConfiguration);
        c->SetID(id);
        c->SetSize(w, d);
        c->SetZoneTypes(zones);
        cVX9LotConfigurationObject building;
        building.kind = kVX9LotObjectKindBuilding;
        building.rotation = rotation;
        building.position[0] = x;
        building.position[2] = z;
        building.candidates = std::move(ids);
        c->Objects().push_back(building);
        cVX9LotConfigurationManager::AddLotConfiguration(c.get(), true);
    }
};

TEST_F(BuildingTypes, ProfilesNamesAndFamiliesFromTheExemplars) {
    // Capacity pairs: the building's own developer type (R$$) counts, its last value and low 16 bits.
    StoreBuilding(0x5001, 1, 2, {12, 5, 10}, {0x1020, 0x10005, 0x1010, 3, 0x1020, 0x70007}, {0x1234, 0x1234, 0x2000});
    // The same type in another group: it stays once in its family.
    StoreBuilding(0x5001, 1, 2, {12, 5, 10}, {0x1020, 0x10005, 0x1010, 3, 0x1020, 0x70007}, {0x1234}, 0x77);
    // A wealth of 4 or more is no wealth; a bare exemplar is a building all the same.
    StoreBuilding(0x5002, 2, 5, {}, {}, {0x2000});
    StoreExemplar(bldtest::kBuildingGroup, 0x5003, [](cIVXPropertyHolder* h) {
        cVXPropertyHelp::SetPropertyValue(h, 0x10, uint32(2));
        cVXPropertyHelp::SetPropertyValue(h, 0x20, cJNString("shop"));
        cVXPropertyHelp::SetPropertyValue(h, 0x899AFBAD, cJNString("Corner Shop"));
        cVXPropertyHelp::SetPropertyValue(h, 0xAA1DD396, std::vector<uint32>{0x1001, 0x150B, 0x9999});
        cVXPropertyHelp::SetPropertyValue(h, 0x499AFA38, uint8(12));
    });
    StoreExemplar(bldtest::kBuildingGroup, 0x6001, [](cIVXPropertyHolder* h) {
        cVXPropertyHelp::SetPropertyValue(h, 0x10, uint32(17));
    });
    StoreExemplar(bldtest::kBuildingGroup, 0x6002, [](cIVXPropertyHolder* h) {
        cVXPropertyHelp::SetPropertyValue(h, 0x10, uint32(21));
    });
    StoreExemplar(bldtest::kBuildingGroup, 0x6003, [](cIVXPropertyHolder* h) {
        cVXPropertyHelp::SetPropertyValue(h, 0x10, uint32(9)); // another kind: left out
    });
    ASSERT_TRUE(registry.StaticInit(rm));
    Deliver();

    const cVX9BuildingProfile& a = registry.GetBuildingProfile(0x5001);
    EXPECT_EQ(a.purposeType, 1u);
    EXPECT_EQ(a.wealthType, 2u);
    EXPECT_EQ(a.capacity, 7u);
    ASSERT_EQ(a.capacityList.size(), 1u);
    EXPECT_EQ(a.capacityList[0], (std::map<uint32, uint16>{{0x1010, 3}, {0x1020, 7}}));
    EXPECT_EQ(a.constructionDays, 30u);
    EXPECT_FLOAT_EQ(a.size[2], 10.0f);
    const cVX9BuildingProfile& b = registry.GetBuildingProfile(0x5002);
    EXPECT_EQ(b.wealthType, 0u);
    EXPECT_EQ(b.capacity, 0u);
    EXPECT_TRUE(b.capacityList.empty());
    const cVX9BuildingProfile& c = registry.GetBuildingProfile(0x5003);
    EXPECT_EQ(c.occupantGroupFlags, (1u << 1) | (1u << 24));
    EXPECT_EQ(c.constructionDays, 12u);
    EXPECT_STREQ(registry.GetBuildingName(0x5003).ToChar(), "Corner Shop");
    EXPECT_STREQ(registry.GetExemplarName(0x5003).ToChar(), "shop");
    EXPECT_STREQ(registry.GetBuildingName(0x5002).ToChar(), "Building");
    EXPECT_STREQ(registry.GetExemplarName(0x5002).ToChar(), "Building");
    EXPECT_EQ(registry.GetBuildingProfilePtr(0x9999), nullptr);
    EXPECT_EQ(registry.GetBuildingProfile(0x9999).purposeType, 0u);
    EXPECT_STREQ(registry.GetBuildingName(0x9999).ToChar(), "");

    // Families, in the order their members came, each member once.
    std::vector<uint32> members;
    EXPECT_EQ(registry.GetBuildingTypesByFamily(members, 0x1234), 1u);
    EXPECT_EQ(members, std::vector<uint32>{0x5001});
    EXPECT_EQ(registry.GetBuildingTypesByFamily(members, 0x2000), 2u);
    EXPECT_EQ(members, (std::vector<uint32>{0x5001, 0x5002}));
    // A building type is its own one-member answer with a count of 0; anything else leaves it.
    EXPECT_EQ(registry.GetBuildingTypesByFamily(members, 0x5003), 0u);
    EXPECT_EQ(members, std::vector<uint32>{0x5003});
    EXPECT_EQ(registry.GetBuildingTypesByFamily(members, 0x4444), 0u);
    EXPECT_EQ(members, std::vector<uint32>{0x5003});
    std::unordered_set<uint32> set;
    EXPECT_EQ(registry.GetBuildingTypesByFamily(set, 0x5002), 0u);
    EXPECT_EQ(set, std::unordered_set<uint32>{0x5002});
    EXPECT_TRUE(registry.IsBuildingInFamily(0x5002, 0x2000));
    EXPECT_TRUE(registry.IsBuildingInFamily(0x4444, 0x4444));
    EXPECT_FALSE(registry.IsBuildingInFamily(0x5003, 0x2000));
    EXPECT_TRUE(registry.IsBuildingFamilyTypeValid(0x1234));
    EXPECT_TRUE(registry.IsBuildingFamilyTypeValid(0x5003));
    EXPECT_FALSE(registry.IsBuildingFamilyTypeValid(0x4444));

    // Listings in type order; a count larger than the types is lowered.
    std::vector<uint32> all;
    registry.GetAllBuildingTypes(all);
    EXPECT_EQ(all, (std::vector<uint32>{0x5001, 0x5002, 0x5003}));
    uint32 first[2] = {};
    uint32 count = 2;
    EXPECT_EQ(registry.GetAllBuildingTypes(first, count), 3u);
    EXPECT_EQ(first[1], 0x5002u);
    count = 9;
    EXPECT_EQ(registry.GetAllBuildingTypes(nullptr, count), 3u);
    EXPECT_EQ(count, 3u);
    registry.GetAllFoundationTypes(all);
    EXPECT_EQ(all, std::vector<uint32>{0x6001});
    registry.GetAllLotRetainingWallTypes(all);
    EXPECT_EQ(all, std::vector<uint32>{0x6002});
    cKWPersistResourceKey key;
    EXPECT_TRUE(registry.GetBuildingKey(0x5002, key));
    EXPECT_EQ(key.mGroup, bldtest::kBuildingGroup);
    EXPECT_FALSE(registry.GetFoundationKey(0x6002, key));

    // The building occupants read names and profiles through the registry while it is filled.
    cJNAutoRefCount<cVX9BuildingOccupant> building(new cVX9BuildingOccupant);
    building->SetBuildingType(0x5003);
    EXPECT_STREQ(building->GetBuildingName().ToChar(), "Corner Shop");
    EXPECT_EQ(building->GetBuildingProfile().constructionDays, 12u);
    registry.StaticShutdown();
    EXPECT_STREQ(building->GetBuildingName().ToChar(), "");
    EXPECT_FALSE(registry.IsBuildingTypeValid(0x5003));
}

TEST_F(BuildingTypes, CapacityPerCellThatTheLotTemplatesAllow) {
    // 20 m along x and 10 m along z at the middle of a 1 x 2 lot (16 m by 32 m): it fits only turned.
    StoreBuilding(0x5101, 1, 1, {20, 5, 10}, {0x1010, 12}, {0x2A10});
    // Capacity 9 on a 2 x 2 lot: 9/4 + 0.5 = 2.75 per cell, answered as 2.
    StoreBuilding(0x5102, 2, 1, {10, 5, 10}, {0x3110, 9});
    // Capacity 1 on a 4 x 4 lot is raised to 1 per cell; a building without purpose counts nowhere.
    StoreBuilding(0x5103, 8, 3, {10, 5, 10}, {0x4400, 1});
    StoreBuilding(0x5104, 0, 0, {10, 5, 10}, {0x1010, 50});
    // A building without a size cannot be fitted on any lot.
    StoreBuilding(0x5105, 1, 3, {}, {0x1030, 40});
    AddTemplate(1, 1, 2, 8, 16, 0, {0x2A10}, {1});
    AddTemplate(2, 1, 2, 8, 16, 1, {0x2A10}, {2});
    AddTemplate(3, 2, 2, 16, 16, 0, {0x5102}, {4, 5});
    AddTemplate(4, 4, 4, 32, 32, 2, {0x5103, 0x5104, 0x5105}, {8});
    ASSERT_TRUE(registry.StaticInit(rm));

    const struct {
        int32 zone;
        uint32 purpose, wealth;
        float capacity;
    } cases[] = {
        {1, 1, 1, 0.0f}, // the unturned template overhangs its lot
        {2, 1, 1, 6.0f}, // 12 / 2 + 0.5
        {4, 2, 1, 2.0f}, {5, 2, 1, 2.0f}, {6, 2, 1, 0.0f},
        {8, 8, 3, 1.0f}, {8, 0, 0, 0.0f}, {8, 1, 3, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zone * 100 + int32(c.purpose) * 10 + int32(c.wealth));
        EXPECT_FLOAT_EQ(registry.GetMaxCapacity(c.zone, c.purpose, c.wealth), c.capacity);
    }
    EXPECT_FLOAT_EQ(registry.GetZoneCapacities().at({4, uint8(2 * 4 + 1 + 1)}), 2.75f);
}

} // namespace
