// The program's registry of building types, building families, foundation types and retaining-wall
// types, read once from every exemplar of the content the first time a building development
// simulator starts, and kept for every city after it until the program shuts it down.
//
// A building exemplar (exemplar type 2) becomes a profile (purpose, wealth, capacity, construction
// days, sharing, occupant-group flags, size, costs) with its names and family memberships; a
// foundation (17) and a wall (21) exemplar are indexed by type. From the profiles and the lot
// templates the registry derives, per zone type and kind of building, the greatest capacity per cell
// the content allows. While it is filled it is the building occupants' source of names and profiles.
//
// Queries that list every type answer in ascending type order, so that what a city does with them
// does not depend on the hash tables of the run.
#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "occupants/buildings/vx9_building_profile.h"
#include "persist/interfaces/kw_persist_resource_key.h"
#include "util/text/jn_string.h"

class cIKWPersistResourceManager;
class cIVX9BuildingOccupant;
class cIVX9BuildingTypeFilter;
class cIVX9FoundationOccupant;
class cIVX9LotRetainingWallOccupant;
class cIVXPropertyHolder;

// Exemplar types the registry reads.
inline constexpr uint32 kVX9ExemplarTypeBuilding = 2;
inline constexpr uint32 kVX9ExemplarTypeDeveloper = 4;
inline constexpr uint32 kVX9ExemplarTypeFoundation = 17;
inline constexpr uint32 kVX9ExemplarTypeLotRetainingWall = 21;

// Building exemplar properties.
inline constexpr uint32 kVX9PropertyBuildingSize = 0x27812810;
inline constexpr uint32 kVX9PropertyBuildingWealth = 0x27812832;
inline constexpr uint32 kVX9PropertyBuildingPurpose = 0x27812833;
inline constexpr uint32 kVX9PropertyBuildingCapacity = 0x27812834;
inline constexpr uint32 kVX9PropertyBuildingSharing = 0x27812836;
inline constexpr uint32 kVX9PropertyBuildingFamilies = 0x27812870;
inline constexpr uint32 kVX9PropertyBuildingConstructionDays = 0x499AFA38;
inline constexpr uint32 kVX9PropertyBuildingAmount = 0x49CAC341;
inline constexpr uint32 kVX9PropertyBuildingDemolitionCost = 0x099AFACD;
inline constexpr uint32 kVX9PropertyFoundationMaxHeight = 0x88FCC3E3;

class cVX9BuildingTypeRegistry {
public:
    // The program's registry.
    static cVX9BuildingTypeRegistry& Get();

    bool IsInitialized() const { return mInitialized; }
    // Once per run (until Shutdown): reads every exemplar `resources` lists, posts the building
    // types message on QP::spMS2 and computes the capacity table from the lot templates. True.
    bool StaticInit(cIKWPersistResourceManager* resources);
    // Empties every table and takes the building occupants' source away.
    void StaticShutdown();

    // Enters one exemplar by its exemplar type (2, 17 or 21; others are passed over).
    void AddExemplar(const cKWPersistResourceKey& key, const cIVXPropertyHolder* holder);
    // Builds the profile of a building exemplar (type: its instance) and enters it with its names
    // and families.
    void AddBuildingData(const cKWPersistResourceKey& key, const cIVXPropertyHolder* holder);
    // The profile a building exemplar describes.
    static cVX9BuildingProfile ReadProfile(const cIVXPropertyHolder* holder);
    // Recomputes the capacity table from the lot configuration manager's templates.
    void CalculateMaxCapacity();

    // ---- Queries ----
    bool IsBuildingTypeValid(uint32 type) const { return mBuildingKeys.count(type) != 0; }
    bool IsBuildingFamilyTypeValid(uint32 id) const { return mFamilies.count(id) != 0 || IsBuildingTypeValid(id); }
    bool IsFamily(uint32 id) const { return mFamilies.count(id) != 0; }
    bool GetBuildingKey(uint32 type, cKWPersistResourceKey& key) const;
    bool GetFoundationKey(uint32 type, cKWPersistResourceKey& key) const;
    bool GetLotRetainingWallKey(uint32 type, cKWPersistResourceKey& key) const;
    uint32 GetAllBuildingTypes(uint32* types, uint32& count) const;
    void GetAllBuildingTypes(std::vector<uint32>& out) const { SortedKeys(mBuildingKeys, out); }
    void GetAllBuildingFamilyTypes(std::vector<uint32>& out) const { SortedKeys(mFamilies, out); }
    void GetAllFoundationTypes(std::vector<uint32>& out) const { SortedKeys(mFoundationKeys, out); }
    void GetAllLotRetainingWallTypes(std::vector<uint32>& out) const { SortedKeys(mWallKeys, out); }
    uint32 GetBuildingTypesByFilter(std::unordered_set<uint32>& out, cIVX9BuildingTypeFilter* filter) const;
    uint32 GetBuildingTypesByFamily(std::unordered_set<uint32>& out, uint32 id) const;
    uint32 GetBuildingTypesByFamily(std::vector<uint32>& out, uint32 id) const;
    bool IsBuildingInFamily(uint32 type, uint32 id) const;
    // The empty profile for an unknown type.
    const cVX9BuildingProfile& GetBuildingProfile(uint32 type) const;
    const cVX9BuildingProfile* GetBuildingProfilePtr(uint32 type) const;
    // An empty name for an unknown type.
    const cJNString& GetBuildingName(uint32 type) const;
    const cJNString& GetExemplarName(uint32 type) const;
    float GetMaxCapacity(int32 zoneType, uint32 purpose, uint32 wealth) const;
    const std::map<std::pair<int32, uint8>, float>& GetZoneCapacities() const { return mZoneCapacities; }
    uint8 GetBuildingMapKey(uint32 type) const;

    // ---- Occupants ----
    // Gives the building its type's exemplar as default exemplar and its box from the exemplar's
    // size (type 0: the building's own). True.
    bool LoadBuildingProperties(cIVX9BuildingOccupant* building, uint32 type) const;
    // The same for a foundation (its height limit from the exemplar); false without an exemplar.
    bool LoadFoundationProperties(cIVX9FoundationOccupant* foundation, uint32 type) const;
    bool LoadLotRetainingWallProperties(cIVX9LotRetainingWallOccupant* wall, uint32 type) const;

    // The bits of the occupant-group flags: bit i for the i-th group id of the table.
    static uint32 CategoryFlagsOf(const std::vector<uint32>& groups);

private:
    cVX9BuildingTypeRegistry() = default;
    template <typename tMap> static void SortedKeys(const tMap& map, std::vector<uint32>& out) {
        out.clear();
        out.reserve(map.size());
        for (const auto& entry : map)
            out.push_back(entry.first);
        std::sort(out.begin(), out.end());
    }
    void InstallSource(bool on);
    void Fill(cIKWPersistResourceManager* resources);

    bool mInitialized = false;
    std::unordered_map<uint32, cKWPersistResourceKey> mBuildingKeys;
    std::unordered_map<uint32, cJNString> mBuildingNames;
    std::unordered_map<uint32, cJNString> mExemplarNames;
    std::unordered_map<uint32, cVX9BuildingProfile> mProfiles;
    std::unordered_map<uint32, std::vector<uint32>> mFamilies;
    std::map<std::pair<int32, uint8>, float> mZoneCapacities;
    std::unordered_map<uint32, cKWPersistResourceKey> mFoundationKeys;
    std::unordered_map<uint32, cKWPersistResourceKey> mWallKeys;
    cVX9BuildingProfile mEmptyProfile;
    cJNString mEmptyName;
};
