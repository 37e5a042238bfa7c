// cVX9LotDeveloper: the city component that turns lots into developed places. It starts
// construction on a lot (the building occupant at once, beside a building site that builds it and
// finally sets the lot occupied), lays out the configuration's props and flora once the lot is
// built, and takes buildings off lots on demolition and explosion, leaving rubble. It keeps every
// building of the city in its night-lighting list and switches their lights a few at a time at
// dusk and dawn.
//
// A building that cannot be made leaves the lot empty, never constructing or occupied for good.
// While the flora simulator or the demolition service are absent no flora is planted or cleared.
//
// Tuning comes from the exemplar (0x6534284A, 0xE7E2C2DB, 0xE8DA7677) over built-in defaults.
//
// Stored form, version 1 (little-endian): u16 version, s32 vertices per row, f32 city width and
// depth, u32 count of the night-lighting list and its buildings as object references, u32 cursor
// index, u8 night-change mode, u8 lights on for new buildings. A cursor past the list, or a mode
// above 2, is refused.
#pragma once

#include <deque>
#include <vector>

#include "city/city/vx9_city_component.h"
#include "develop/interfaces/vx9_lot_developer_interface.h"
#include "framework/messages/kw_message2.h"
#include "util/io/kw_stream.h"
#include "util/system/random/jn_random.h"

class cIKWMessage2Standard;
class cVX9Lot;
class cVX9LotConfiguration;

inline constexpr uint32 kVX9LotDeveloperTuningType = 0x6534284A;
inline constexpr uint32 kVX9LotDeveloperTuningGroup = 0xE7E2C2DB;
inline constexpr uint32 kVX9LotDeveloperTuningInstance = 0xE8DA7677;
// Posted (no data) when every building's lights were switched at once.
inline constexpr uint32 kVX9MsgAllBuildingLightsSwitched = 0xA6B79621;
// The 24-hour clock's day/night transition: data 2 is 1 at daybreak, 0 at nightfall.
inline constexpr uint32 kVX9MsgDayNightTransition = 0x44778234;
inline constexpr uint32 kVX9MsgTrafficMapFinished = 0x69247DC7;
inline constexpr uint32 kVX9MsgAnimationTick = 0x86AD10EE;

struct tVX9LotDeveloperTuning {
    uint16 declineDelay = 90;
    float thresholds[3] = {0.2f, 0.4f, 0.6f};
    float flatnessTolerance = 1.0f;
    float foundationSlope = 1.0f;
    uint32 lotFoundationType = 0x890B7312;
    uint32 buildingFoundationType = 0x890B7312;
    bool levelSteepLots = true;
    bool levelLotInteriors = true;
    float interiorLevellingTolerance = 0.0f;
    float levellingMaximumSlope = 0.0f;
    uint32 nightChangeTimerStart = 200;
    uint32 nightChangeBatchSize = 8;
};

// Where an object of a lot configuration stands on a lot: world x, z, its world footprint
// (minimum x, z, maximum x, z) and its orientation, from the lot's corners (x0, z0) of its first
// cell and (x1, z1) past its last and the lot's facing. A facing outside 0 to 3 puts it at 0, 0.
struct tVX9LotObjectPlace {
    float x = 0.0f, z = 0.0f;
    float footprint[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    int32 orientation = 0;
};
tVX9LotObjectPlace VX9PlaceLotObject(const cVX9LotConfigurationObject& object, int32 facing, float x0, float z0,
                                     float x1, float z1);

// Rubble over a building's box: the pieces' prop types, rotations and positions (x, z).
struct tVX9RubblePiece {
    uint32 propType = 0;
    int32 rotation = 0;
    float x = 0.0f, z = 0.0f;
    bool corner = false;
};
std::vector<tVX9RubblePiece> VX9PlanRubble(const float minimum[3], const float maximum[3], bool burnt,
                                           cJNRandom& random);

class cVX9LotDeveloper final : public cIVX9LotDeveloper,
                               public cIKWMessageTarget2,
                               public cIKWSerializable,
                               public cIVX9CityComponent {
public:
    static constexpr uint16 kStoredVersion = 1;

    enum eNightChangeMode : int32 { kNightChangeNone = 0, kNightChangeToDay = 1, kNightChangeToNight = 2 };

    cVX9LotDeveloper();
    ~cVX9LotDeveloper();

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    uint32 Release() override;

    bool Init() override;
    bool Shutdown() override;
    uint32 GetSimulatorType() const { return kVX9LotDeveloperSimulatorType; }
    const tVX9LotDeveloperTuning& GetTuning() const { return mTuning; }
    // Reads the tuning exemplar over the defaults (Init does so).
    void ReadTuning();

    // cIVX9LotDeveloper
    cIVX9PropOccupant* CreateLotProp(cIVX9Lot* lot, uint32 objectIndex, uint32 propType) override;
    bool GetForceEmptyLotBaseTextures() const override { return mForceEmptyBaseTextures; }
    bool GetPositionForLotConfigurationObject(cIVX9Lot* lot, const cVX9LotConfigurationObject& object,
                                              float position[3], int32& orientation) override;
    bool StartConstruction(cIVX9Lot* lot, cIVX9LotConfiguration* configuration, uint32 buildingType,
                           bool doConstruction) override;
    bool ConstructDefaultLot(cIVX9Lot* lot, cIVX9LotConfiguration* configuration, uint32 buildingType,
                             bool doConstruction) override;
    void StartDemolishLot(cIVX9Lot* lot) override;
    void EndDemolishLot(cIVX9Lot* lot) override;
    cIVX9BuildingOccupant* GetFirstBuilding(cIVX9Lot* lot) override;
    bool IsLotDeveloped(cIVX9Lot*) override { return false; }

    // The building's place by the configuration's primary building object; false (position
    // untouched) when the lot has no configuration or it has no building object.
    bool GetPositionForBuilding(cIVX9Lot* lot, float position[3], int32& orientation);
    // Swaps the lot's building for one of the type without construction.
    void ChangeBuilding(cIVX9Lot* lot, uint32 buildingType);
    // Sets the lot's state, then removes every building on it (their props, and their foundations
    // when asked). Stops, false, at the first building the occupant manager does not remove.
    bool ClearLotBuildings(cIVX9Lot* lot, uint32 state, bool removeFoundations, uint32 removalFlags);
    // Blows up or burns the lot's building, leaving a decal, the burnt shell and rubble.
    void ExplodeLot(cIVX9Lot* lot, bool burnt);
    void AbandonBuilding(cIVX9Lot* lot, uint32 vacateReason);
    void ReoccupyBuilding(cIVX9Lot* lot, uint32 developerType);
    // The configuration's props (not the optional ones) and flora, once the lot is built.
    void AddLotProps(cIVX9Lot* lot);
    void AddLotFlora(cIVX9Lot* lot);
    void RemoveLotProps(cIVX9Lot* lot);
    void AddLotRubbleProps(cIVX9Lot* lot, const float minimum[3], const float maximum[3], bool burnt);
    // The generator behind the rubble and the prop choices (seeded from the clock at start).
    static void SeedRandom(uint32 seed);

    // Night lighting.
    const std::deque<cIVX9BuildingOccupant*>& GetNightLightingList() const { return mNightList; }
    uint32 GetNightLightingCursor() const { return mNightCursor; }
    int32 GetNightChangeMode() const { return mNightMode; }
    bool GetLightsOnForNewBuildings() const { return mLightsOnForNew; }
    void OnDayNightTransition(bool daybreak);
    // False when no night change is in progress.
    bool AdvanceNightChange(uint32 elapsed);
    bool IsDemandPositive() const { return mDemandPositive; }

    bool DoMessage(cIKWMessage2* message) override;
    bool Write(cIKWOStream& stream) const override;
    bool Read(cIKWIStream& stream) override;
    uint32 GetKWCLSID() const override;

private:
    void AddToNightList(cIVX9BuildingOccupant* building);
    void RemoveFromNightList(cIVX9BuildingOccupant* building);
    void ReleaseNightList();
    void SwitchAll(bool lit);
    void OnLotStateChanged(cIKWMessage2Standard* message);
    cVX9Lot* LotOfMessage(cIKWMessage2Standard* message);
    bool LotCorners(cIVX9Lot* lot, float& x0, float& z0, float& x1, float& z1) const;
    float ObjectHeight(cVX9Lot* lot, const cVX9LotConfigurationObject& object, const tVX9LotObjectPlace& place) const;
    void ClearLotBlockingObjects(cIVX9Lot* lot);
    void RemoveLotFlora(cIVX9Lot* lot);
    void ClearLot(cVX9Lot* lot);
    void GetLotOccupantsOfType(cIVX9Lot* lot, uint32 type, std::vector<cIVX9Occupant*>& out) const;

    uint32 mRefCount = 0;
    bool mInitialised = false;
    bool mOnClock = false;
    bool mSubscribed = false;
    tVX9LotDeveloperTuning mTuning;
    int32 mVerticesPerRow = 0;
    float mCityWidth = 0.0f;
    float mCityDepth = 0.0f;
    int32 mCellsX = 0;
    int32 mCellsZ = 0;
    bool mForceEmptyBaseTextures = false;
    bool mNetworksChanged = false;
    bool mBusinessUnitsChanged = false;
    bool mDemandPositive = false;
    uint32 mEstablishmentGraceEnd = 0;
    std::deque<cIVX9BuildingOccupant*> mNightList; // one reference each
    uint32 mNightCursor = 0;
    int32 mNightMode = kNightChangeNone;
    uint32 mNightBatch = 8;
    uint32 mNightTimer = 200;
    bool mLightsOnForNew = false;
    int32 mDailyPassState = 3;
};

uint32 KWCOM_cVX9LotDeveloperCLSID();
cIKWUnknown* KWCOM_CreatecVX9LotDeveloper();
