// The building development simulator as the rest of the game reaches it (QP::spBuildingDevelopmentSim):
// the kinds of growable building (developer types) and their growth developers, the city's
// construction resources, whether a cell suits a construction, the building map, the cheat flags,
// and the door to the registry of building, foundation and retaining-wall types.
//
// Every operation but GetBuildingProfile has an answer for an object that does not implement it
// (nothing known, nothing made), so that a stand-in overrides only what it needs.
#pragma once

#include <list>
#include <map>
#include <unordered_set>
#include <vector>

#include "city/city/vx9_city_components.h"
#include "ground/kw_unknown.h"
#include "ground/types.h"
#include "util/text/jn_string.h"

class cIVX9BuildingOccupant;
class cIVX9FoundationOccupant;
class cIVX9GrowthDeveloper;
class cIVX9LotRetainingWallOccupant;
class cIVX9Occupant;
class cKWPersistResourceKey;
struct cVX9BuildingProfile;
template <typename T> class cIVX9SimGrid;

// 0x07813EAE, as the city's component table gives it.
inline constexpr uint32 kIVX9BuildingDevelopmentSimulatorIID =
    VX9CityComponentIID(kVX9CityBuildingDevelopmentSimulator);

// Posted once the registry has read the content: void pointer 1 null, data 2 the number of building
// types.
inline constexpr uint32 kVX9MsgBuildingTypesUpdated = 0xA783EBC8;
// The command that places a building of a type at a map position (x, z) on the ground.
inline constexpr uint32 kVX9CommandPlaceBuilding = 0x0B99AE81;

// A test over building types, as the registry's searches take it (not reference-counted).
class cIVX9BuildingTypeFilter {
public:
    virtual ~cIVX9BuildingTypeFilter() = default;
    virtual bool IsBuildingTypeIncluded(uint32 buildingType) = 0;
};

class cIVX9BuildingDevelopmentSimulator : public cIKWUnknown {
public:
    // One kind of growable building: a purpose with a wealth.
    using DeveloperType = uint32;
    static constexpr DeveloperType kDeveloperTypeNone = 0;
    static constexpr DeveloperType kDeveloperTypeResidentialLowWealth = 0x1010;
    static constexpr DeveloperType kDeveloperTypeResidentialMediumWealth = 0x1020;
    static constexpr DeveloperType kDeveloperTypeResidentialHighWealth = 0x1030;
    static constexpr DeveloperType kDeveloperTypeServicesLowWealth = 0x3110;
    static constexpr DeveloperType kDeveloperTypeServicesMediumWealth = 0x3120;
    static constexpr DeveloperType kDeveloperTypeServicesHighWealth = 0x3130;
    static constexpr DeveloperType kDeveloperTypeOfficeMediumWealth = 0x3320;
    static constexpr DeveloperType kDeveloperTypeOfficeHighWealth = 0x3330;
    static constexpr DeveloperType kDeveloperTypeAgriculture = 0x4100;
    static constexpr DeveloperType kDeveloperTypeProcessing = 0x4200;
    static constexpr DeveloperType kDeveloperTypeManufacturing = 0x4300;
    static constexpr DeveloperType kDeveloperTypeHighTech = 0x4400;

    // Purposes and wealths of buildings (the building occupant's).
    using PurposeType = uint32;
    using WealthType = uint32;

    // One growth or decline attempt.
    struct GrowthProfile {
        cIVX9GrowthDeveloper* developer = nullptr; // not held
        int32 x = 0;                               // tract column
        int32 z = 0;                               // tract row
        uint8 stage = 0;                           // 0 in a decline
        bool operator==(const GrowthProfile& o) const {
            return developer == o.developer && x == o.x && z == o.z && stage == o.stage;
        }
    };

    // What one construction needs; filled by a growth developer and completed by its user.
    struct ConstructionProfile {
        int32 zoneType = 0; // the lowest zone type of the developer's kind of building
        uint32 reserved = 0;
        int32 wealth = 0;
        int32 purpose = 0;
        uint8 minLandValue = 0; // both 0: no land value range applies
        uint8 maxLandValue = 0;
        uint32 buildingType = 0;
        int32 orientation = 0; // 0 to 3
        int32 x = 0, z = 0;    // city cell
    };

    // Why IsSuitableForConstruction refused.
    enum ReasonForFailure : int32 {
        kReasonWrongZone = 0,
        kReasonWrongLandValue = 1,
        kReasonWrongWealth = 2,
        kReasonNoLot = 3,
        kReasonLotNotReady = 4,
        kReasonNoPower = 5,
    };

    // Held by the simulator; walked in ascending developer type.
    using tDeveloperMap = std::map<DeveloperType, cIVX9GrowthDeveloper*>;
    using tOccupantList = std::list<cIVX9Occupant*>;

    virtual bool Init() { return false; }
    virtual bool Shutdown() { return true; }

    // ---- Building types (the registry) ----
    // False for an unknown type or a cell that already holds a building.
    virtual bool LocationIsOKForNewBuilding(uint32 buildingType, float x, float z) { return false; }
    // Files the building with the occupant manager; false when it was refused.
    virtual bool AddNewBuildingOccupant(cIVX9BuildingOccupant* building) { return false; }
    // Makes, places and files a building of the type at a map position (y below 0: on the highest
    // ground of its footprint, written back) or at a cell's centre. The occupant manager holds the
    // only reference; null when none was made.
    virtual cIVX9BuildingOccupant* AddNewBuildingOccupant(uint32 buildingType, float* position, int32 orientation) {
        return nullptr;
    }
    virtual cIVX9BuildingOccupant* AddNewBuildingOccupant(uint32 buildingType, int32 x, int32 z, int32 orientation) {
        return nullptr;
    }
    virtual int64 GetCostOfOccupantDemolition(cIVX9BuildingOccupant* building, uint32 reserved) { return 0; }
    // The number of types; `count` is lowered to it, and up to `count` types are written to `types`.
    virtual uint32 GetAllBuildingTypes(uint32* types, uint32& count) { return count = 0; }
    virtual void GetAllBuildingTypes(std::vector<uint32>& types) { types.clear(); }
    virtual void GetAllBuildingFamilyTypes(std::vector<uint32>& families) { families.clear(); }
    virtual bool GetBuildingKeyFromType(uint32 buildingType, cKWPersistResourceKey& key) { return false; }
    virtual bool IsBuildingTypeValid(uint32 buildingType) { return false; }
    // True for a family and for a building type.
    virtual bool IsBuildingFamilyTypeValid(uint32 id) { return false; }
    // Every type the filter accepts (every type without one); the number inserted.
    virtual uint32 GetBuildingTypesByFilter(std::unordered_set<uint32>& types, cIVX9BuildingTypeFilter* filter) {
        return 0;
    }
    // A family's members and their number; a building type itself and 0; else nothing and 0.
    virtual uint32 GetBuildingTypesByFamily(std::unordered_set<uint32>& types, uint32 family) { return 0; }
    virtual uint32 GetBuildingTypesByFamily(std::vector<uint32>& types, uint32 family) { return 0; }
    virtual bool IsBuildingInFamily(uint32 buildingType, uint32 family) { return buildingType == family; }
    virtual void GetAllFoundationTypes(std::vector<uint32>& types) { types.clear(); }
    virtual bool GetFoundationKeyFromType(uint32 foundationType, cKWPersistResourceKey& key) { return false; }
    virtual bool AddNewFoundationOccupant(cIVX9FoundationOccupant* foundation) { return false; }
    // Makes and files a foundation of the usage (1 building, 2 lot, 3 prop, 4 other) of the given
    // width and length reaching down to `bottom` (below 0: the lowest ground of its footprint).
    virtual bool AddNewFoundationOccupant(uint32 foundationType, int32 usage, float* position, float sizeX,
                                          float sizeZ, int32 orientation, float bottom) {
        return false;
    }
    virtual bool DemolishFoundationOccupant(cIVX9FoundationOccupant* foundation, uint32 reserved) { return false; }
    virtual int64 GetCostOfOccupantDemolition(cIVX9FoundationOccupant* foundation, uint32 reserved) { return 0; }
    // Attaches the exemplar of the type (0: the occupant's own) as the occupant's default exemplar;
    // false when the type is unknown or its exemplar is missing.
    virtual bool LoadFoundationProperties(cIVX9FoundationOccupant* foundation, uint32 foundationType) {
        return false;
    }
    virtual void GetAllLotRetainingWallTypes(std::vector<uint32>& types) { types.clear(); }
    virtual bool GetLotRetainingWallKeyFromType(uint32 wallType, cKWPersistResourceKey& key) { return false; }
    virtual bool LoadLotRetainingWallProperties(cIVX9LotRetainingWallOccupant* wall, uint32 wallType) {
        return false;
    }

    // ---- Developer types and developers ----
    virtual DeveloperType GetDeveloperType(PurposeType purpose, WealthType wealth) const {
        return StaticGetDeveloperType(purpose, wealth);
    }
    virtual WealthType GetWealth(DeveloperType type) const { return StaticGetWealth(type); }
    virtual cIVX9GrowthDeveloper* GetDeveloper(PurposeType purpose, WealthType wealth) const {
        return GetDeveloper(GetDeveloperType(purpose, wealth));
    }
    // No reference added; null when the city has no developer of the type.
    virtual cIVX9GrowthDeveloper* GetDeveloper(DeveloperType type) const { return nullptr; }
    virtual const tDeveloperMap& GetDevelopers() const {
        static const tDeveloperMap none;
        return none;
    }
    // No reference added.
    virtual cIVX9TractDeveloper* GetTractDeveloper() const { return nullptr; }
    virtual cIVX9LotDeveloper* GetLotDeveloper() const { return nullptr; }

    // ---- Names, profiles, the building map ----
    // Empty for an unknown type.
    virtual const cJNString& GetExemplarName(uint32 buildingType) const {
        static const cJNString none;
        return none;
    }
    virtual const cJNString& GetBuildingName(uint32 buildingType) const {
        static const cJNString none;
        return none;
    }
    // The empty profile for an unknown type.
    virtual const cVX9BuildingProfile& GetBuildingProfile(uint32 buildingType) const = 0;
    // Null for an unknown type.
    virtual const cVX9BuildingProfile* GetBuildingProfilePtr(uint32 buildingType) const { return nullptr; }
    // One value a cell: 0 where no growable building stands, else its building map key.
    virtual cIVX9SimGrid<uint8>* GetBuildingMap() const { return nullptr; }
    virtual uint8 GetBuildingMapKey(uint32 buildingType) const { return 1; }
    virtual uint8 GetBuildingMapKey(PurposeType purpose, WealthType wealth) const {
        return StaticGetBuildingMapKey(purpose, wealth);
    }
    virtual const tOccupantList& GetSpecialBuildings() const {
        static const tOccupantList none;
        return none;
    }
    // The greatest capacity per cell the content allows the kind of building in the zone type.
    virtual float GetMaxCapacity(int32 zoneType, PurposeType purpose, WealthType wealth) const { return 0.0f; }

    // ---- Construction ----
    virtual bool IsSuitableForConstruction(const ConstructionProfile& profile, ReasonForFailure& reason) const {
        reason = kReasonNoLot;
        return false;
    }
    virtual cIVX9BuildingOccupant* PlopBuilding(const ConstructionProfile& profile) { return nullptr; }
    virtual uint16 GetFreeConstructionResources() const { return 0; }
    virtual int32 GetTotalConstructionResources() const { return 0; }
    // True, and the amount claimed, when it is free; otherwise nothing changes.
    virtual bool ClaimConstructionResources(uint16 amount) { return false; }
    virtual void ReleaseConstructionResources(uint16 amount) {}
    virtual uint32 GetDayOfLastSuccessfulBuild(DeveloperType type) const { return 0; }
    // The tuned multiplier of the city's difficulty level.
    virtual float GetStagePopulationMultiplier() const { return 1.0f; }

    // ---- Cheats ----
    virtual bool CheatIgnorePlumbing() const { return false; }
    virtual bool CheatIgnorePower() const { return false; }
    virtual bool CheatIgnoreCaps() const { return false; }
    virtual bool CheatDebugGrowth() const { return false; }
    virtual bool CheatCoffeeBar() const { return false; }

    // ---- The tables every user shares ----
    static constexpr DeveloperType StaticGetDeveloperType(PurposeType purpose, WealthType wealth) {
        switch (purpose) {
        case 1:
            return wealth >= 1 && wealth <= 3 ? 0x1000 + 0x10 * wealth : 0;
        case 2:
            return wealth >= 1 && wealth <= 3 ? 0x3100 + 0x10 * wealth : 0;
        case 3:
            return wealth == 2 || wealth == 3 ? 0x3300 + 0x10 * wealth : 0;
        case 5:
            return kDeveloperTypeAgriculture;
        case 6:
            return kDeveloperTypeProcessing;
        case 7:
            return kDeveloperTypeManufacturing;
        case 8:
            return kDeveloperTypeHighTech;
        default:
            return 0;
        }
    }
    static constexpr WealthType StaticGetWealth(DeveloperType type) {
        switch (type) {
        case kDeveloperTypeResidentialLowWealth:
        case kDeveloperTypeServicesLowWealth:
        case kDeveloperTypeAgriculture:
            return 1;
        case kDeveloperTypeResidentialMediumWealth:
        case kDeveloperTypeServicesMediumWealth:
        case kDeveloperTypeOfficeMediumWealth:
        case kDeveloperTypeProcessing:
        case kDeveloperTypeManufacturing:
            return 2;
        case kDeveloperTypeResidentialHighWealth:
        case kDeveloperTypeServicesHighWealth:
        case kDeveloperTypeOfficeHighWealth:
        case kDeveloperTypeHighTech:
            return 3;
        default:
            return 0;
        }
    }
    // The purpose of a developer type (0 for none).
    static constexpr PurposeType StaticGetPurpose(DeveloperType type) {
        switch (type & 0xFF00) {
        case 0x1000:
            return 1;
        case 0x3100:
            return 2;
        case 0x3300:
            return 3;
        case 0x4100:
            return 5;
        case 0x4200:
            return 6;
        case 0x4300:
            return 7;
        case 0x4400:
            return 8;
        default:
            return 0;
        }
    }
    // The key a kind of building has in the building map and the capacity table.
    static constexpr uint8 StaticGetBuildingMapKey(PurposeType purpose, WealthType wealth) {
        return static_cast<uint8>((purpose * 4 + wealth + 1) & 0xFF);
    }
    // Whether a building of one zone type may stand in a cell of another: the same type, a denser
    // zone of the same class, and the special zones for buildings of no zone.
    static constexpr bool BuildingFitsInZone(uint32 buildingZone, uint32 cellZone) {
        if (buildingZone == cellZone)
            return true;
        switch (cellZone) {
        case 2:
            return buildingZone == 1;
        case 3:
            return buildingZone == 1 || buildingZone == 2;
        case 5:
            return buildingZone == 4;
        case 6:
            return buildingZone == 4 || buildingZone == 5;
        case 9:
            return buildingZone == 8;
        case 11:
        case 12:
        case 15:
            return buildingZone == 0;
        default:
            return false;
        }
    }
    // Low-density zones take stages up to 3, medium up to 6, high and industry any.
    static constexpr bool GrowthStageFitsInZone(int32 stage, uint32 zone) {
        switch (zone) {
        case 1:
        case 4:
            return stage <= 3;
        case 2:
        case 5:
            return stage <= 6;
        case 3:
        case 6:
        case 7:
        case 8:
        case 9:
            return true;
        default:
            return false;
        }
    }

protected:
    ~cIVX9BuildingDevelopmentSimulator() = default;
};
