// The city's zone manager as other components see it: the zone type of every cell, and zoning
// placed or removed over a cell region. The zone manager (develop/zones/) implements it; while no
// zone manager runs (QP::spZoneManager null) callers take no cell for a special lot (airport,
// seaport or plopped building). The defaults below answer what a manager without a zone map
// answers: no zone, no map, and every placement refused.
#pragma once

#include <vector>

#include "city/city/vx9_city_components.h"
#include "ground/auto_ref_count.h"
#include "ground/kw_unknown.h"
#include "ground/types.h"
#include "persist/interfaces/kw_persist_resource_key.h"
#include "util/data/jn_cell_map.h"

class cIVX9Lot;
template <typename T> class cIVX9SimGrid;

// 0x67652433, as the city's component table gives it.
inline constexpr uint32 kIVX9ZoneManagerIID = VX9CityComponentIID(kVX9CityZoneManager);

// Zone types: 0 none, 1..3 residential ($, $$, $$$), 4..6 commercial, 7 agriculture, 8 and 9
// industry, then the special lots.
inline constexpr uint32 kVX9ZoneTypeNone = 0;
inline constexpr uint32 kVX9ZoneTypeMilitary = 10;
inline constexpr uint32 kVX9ZoneTypeAirport = 11;
inline constexpr uint32 kVX9ZoneTypeSeaport = 12;
inline constexpr uint32 kVX9ZoneTypeSpaceport = 13;
inline constexpr uint32 kVX9ZoneTypeLandfill = 14;
inline constexpr uint32 kVX9ZoneTypePlopped = 15;
inline constexpr uint32 kVX9ZoneTypeCount = 16;

// Posted after zoning changed: void 1 and object the zone manager, void 2 the cell region whose bits
// are the changed cells (owned by the message), data 3 the new zone type, data 4 the by-player flag.
inline constexpr uint32 kVX9MsgZoneChanged = 0x07699455;

// Why a placement failed.
enum eVX9ZonePlacementFailure : int32 {
    kVX9ZoneFailureNone = 0,
    kVX9ZoneFailureFunds = 1,        // cost above the funds, or the withdrawal refused
    kVX9ZoneFailureLandfillWater = 2, // landfill over water
    kVX9ZoneFailureTooSmall = 3,     // narrower or shallower than the type's minimum
    kVX9ZoneFailureTooLarge = 4,     // wider or deeper than the type's maximum
    kVX9ZoneFailureCannotClear = 5,  // something on the area cannot be cleared
};

using tVX9LotRefList = std::vector<cJNAutoRefCount<cIVX9Lot>>;

class cIVX9ZoneManager : public cIKWUnknown {
public:
    // The zone of cell (x, z); the caller keeps the cell inside the city.
    virtual uint32 GetZoneType(int32 x, int32 z) const = 0;
    virtual bool IsRCIZone(int32 type) const { return type >= 1 && type <= 9; }
    // The zone map, no reference added; null without one.
    virtual cIVX9SimGrid<int8>* GetZoneGrid() { return nullptr; }
    virtual int32 GetZoneCount(int32 type) const { return 0; }
    virtual int32 GetMinZoneSize(int32 type) const { return 0; }
    virtual int32 GetMaxZoneSize(int32 type) const { return 0; }
    virtual uint32 GetZoneDragColor(int32 type) const { return 0; }
    // The overlay texture of a zone type (type 0x7AB50E44, group 0x1ABE787D); false past 15.
    virtual bool GetTextureForZone(int32 type, cKWPersistResourceKey& key) const { return false; }
    // Zones the member cells of `region` (cells that cannot be zoned are taken out of it). With
    // `commit` false only prices and checks. `cost`, `failure` and `lots` may be null; `lots`
    // receives, in cell order, every lot the placement removes or would remove.
    virtual bool PlaceZone(VX9CellRegion<int32>& region, int32 zoneType, bool commit, bool free, bool byPlayer,
                           bool ignoreSizeLimits, bool wholeLotsOnly, int64* cost, int32* failure,
                           tVX9LotRefList* lots) {
        if (failure)
            *failure = kVX9ZoneFailureCannotClear;
        return false;
    }

protected:
    ~cIVX9ZoneManager() = default;
};
