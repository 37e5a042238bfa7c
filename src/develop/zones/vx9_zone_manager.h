// cVX9ZoneManager: the city component that owns the zone map, one signed byte of zone type per
// cell, and places and removes zoning over cell regions for the player, the "PlaceZone" command
// and the networks (the cells under a new network piece are dezoned).
//
// A placement checks every member cell (networks, water, lots in the way), prices the cells that
// change and the lots that must go, and only then, when committed and paid for, writes the map,
// hands the changed cells to the zone developer and posts kVX9MsgZoneChanged. The first failure
// code of a placement is the one reported. While later parts of the city are absent: a placement
// that must clear lots fails with 5 (nothing demolishes them), landfill is refused with 5, no cell
// is dropped for its slope, and a priced placement without a budget fails with 1.
//
// Tuning comes from the exemplar (0x6534284A, 0xE7E2C2DB, 0xE9482490); an array property that does
// not hold one value per zone type is refused as a whole (the fault is kept, naming the exemplar).
//
// Stored form, version 1 (little-endian): u16 version, the zone map (object reference), per-type
// tables s32 zone cells, s32 undeveloped tiles, s32 third counts, s32 × 4 totals, s32 minimum and
// maximum zone size, s64 zoning and dezoning cost, u32 overlay texture, u32 drag colour, u8 display
// alpha, two maps of (s8 zone type, s8 result, u32 count) each behind its u32 count, then the
// city, occupant manager, terrain, pollution and budget simulators as object references.
#pragma once

#include <array>
#include <map>
#include <string>
#include <utility>

#include "develop/interfaces/vx9_zone_manager_interface.h"
#include "framework/messages/kw_message2.h"
#include "city/city/vx9_city_component.h"
#include "util/io/kw_stream.h"

class cIKWCommandZoneManager;
template <typename T> class cVX9SimGrid;

inline constexpr uint32 kVX9ZoneTuningGroup = 0xE7E2C2DB;
inline constexpr uint32 kVX9ZoneTuningInstance = 0xE9482490;
inline constexpr uint32 kVX9ZoneMapTypeTag = 0x49B9E603;
inline constexpr uint32 kVX9ZoneOverlayTextureType = 0x7AB50E44;
inline constexpr uint32 kVX9ZoneOverlayTextureGroup = 0x1ABE787D;
// The city has run its Init (the start switches take their turn).
inline constexpr uint32 kVX9MsgZoneCityStarted = 0x26D31EC1;
// The zone manager's own, posted to itself: the -ZoneDrag start switch's turn.
inline constexpr uint32 kVX9MsgZoneDragReplay = 0x8C1D5E90;

class cVX9ZoneManager final : public cIVX9ZoneManager,
                              public cIKWMessageTarget2,
                              public cIKWSerializable,
                              public cIVX9CityComponent,
                              public cIVX9SavedSizeCheck {
public:
    static constexpr uint16 kStoredVersion = 1;
    static constexpr uint32 kResultCount = 19;

    cVX9ZoneManager();
    ~cVX9ZoneManager();

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    uint32 Release() override;

    bool Init() override;
    bool Shutdown() override;

    // cIVX9ZoneManager
    uint32 GetZoneType(int32 x, int32 z) const override;
    cIVX9SimGrid<int8>* GetZoneGrid() override;
    int32 GetZoneCount(int32 type) const override;
    int32 GetMinZoneSize(int32 type) const override;
    int32 GetMaxZoneSize(int32 type) const override;
    uint32 GetZoneDragColor(int32 type) const override;
    bool GetTextureForZone(int32 type, cKWPersistResourceKey& key) const override;
    bool PlaceZone(VX9CellRegion<int32>& region, int32 zoneType, bool commit, bool free, bool byPlayer,
                   bool ignoreSizeLimits, bool wholeLotsOnly, int64* cost, int32* failure,
                   tVX9LotRefList* lots) override;

    int32 GetUndevelopedTileCount() const { return mUndevelopedTotal; }
    int32 GetUndevelopedTileCount(int32 type) const;
    int32 GetAbandonedTileCount() const { return mAbandonedTotal; }
    // 0 for a zone type past 15 or a result past 18, without adding an entry.
    uint32 GetDevelopmentFailureCount(int32 zoneType, int32 result);
    uint8 GetZoneDisplayAlpha() const { return mAlpha; }
    uint8 GetDefaultZoneDisplayAlpha() const { return mDefaultAlpha; }
    void SetZoneDisplayAlpha(uint8 alpha) { mAlpha = alpha; }
    // Why the tuning exemplar's values were refused; empty when they were taken.
    const std::string& GetTuningFault() const { return mTuningFault; }
    // Reads the tuning exemplar from the resource manager (Init does so).
    void ReadTuning();
    // Zones what the -ZoneDrag start switch names, as a player's drag would.
    void ReplayZoneDragSwitch();

    bool DoMessage(cIKWMessage2* message) override;
    // The zone map read must have one value per cell of the city.
    bool FitsCitySize(int32 cellsX, int32 cellsZ) const override;

    bool Write(cIKWOStream& stream) const override;
    bool Read(cIKWIStream& stream) override;
    uint32 GetKWCLSID() const override;

private:
    using tResultKey = std::pair<uint8, uint8>;
    using tResultMap = std::map<tResultKey, uint32>;

    void MakeZoneMap();
    void DezoneUnderNetwork(cIKWUnknown* object);
    void ReleaseZoneMap();
    static bool WriteResultMap(cIKWOStream& stream, const tResultMap& map);
    static bool ReadResultMap(cIKWIStream& stream, tResultMap& map);

    uint32 mRefCount = 0;
    bool mInitialised = false;
    bool mLoaded = false;
    cVX9SimGrid<int8>* mZoneMap = nullptr;
    std::array<int32, kVX9ZoneTypeCount> mZoneCounts{};
    std::array<int32, kVX9ZoneTypeCount> mUndeveloped{};
    std::array<int32, kVX9ZoneTypeCount> mThirdCounts{};
    int32 mUndevelopedTotal = 0;
    int32 mReserved1 = 0;
    int32 mAbandonedTotal = 0;
    int32 mReserved2 = 0;
    std::array<int32, kVX9ZoneTypeCount> mMinSize{};
    std::array<int32, kVX9ZoneTypeCount> mMaxSize{};
    std::array<float, kVX9ZoneTypeCount> mMaxSlope{};
    std::array<int64, kVX9ZoneTypeCount> mZoningCost{};
    std::array<int64, kVX9ZoneTypeCount> mDezoningCost{};
    std::array<uint32, kVX9ZoneTypeCount> mOverlayTexture{};
    std::array<uint32, kVX9ZoneTypeCount> mDragColor{};
    uint8 mAlpha = 0xFF;
    uint8 mDefaultAlpha = 0xFF;
    tResultMap mFailureCounts;
    tResultMap mSecondCounts;
    std::string mTuningFault;
    cIKWCommandZoneManager* mCommand = nullptr;
};

uint32 KWCOM_cVX9ZoneManagerCLSID();
cIKWUnknown* KWCOM_CreatecVX9ZoneManager();
