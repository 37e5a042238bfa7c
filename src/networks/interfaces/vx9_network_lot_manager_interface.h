// The network lot manager as other components see it: the network lot (street furniture layout)
// of a cell, the props placed for it, and the wealth of a street. Absent (QP::spNetworkLotManager
// null) until the network occupants subsystem exists; callers then find no network lot on any cell,
// so no street prop is placed, and read a street's wealth as 0 (unknown).
#pragma once

#include <vector>

#include "city/city/vx9_city_components.h"
#include "ground/kw_unknown.h"
#include "ground/types.h"

class cIVX9PropOccupant;
struct cVX9LotConfigurationObject;

// 0x89A5BA3F, as the city's component table gives it.
inline constexpr uint32 kIVX9NetworkLotManagerIID = VX9CityComponentIID(kVX9CityNetworkLotManager);

class cIVX9NetworkLot : public cIKWUnknown {
public:
    // Null when the network lot has no objects.
    virtual const std::vector<cVX9LotConfigurationObject>* GetLotConfigurationObjectArray() const = 0;

protected:
    ~cIVX9NetworkLot() = default;
};

class cIVX9NetworkLotManager : public cIKWUnknown {
public:
    // No reference added; null when the cell has no network lot.
    virtual cIVX9NetworkLot* GetNetworkLot(int32 x, int32 z) const = 0;
    // Makes and places the prop of type `propType` for object `objectIndex` of the network lot.
    // The new prop with one reference for the caller; null when none was made.
    virtual cIVX9PropOccupant* CreateProp(cIVX9NetworkLot* lot, uint32 objectIndex, uint32 propType) = 0;
    // 1 low, 2 medium, 3 high.
    virtual uint32 GetWealthForNetwork(int32 x, int32 z) const = 0;
    // Calls `visit` for every network lot with its cell, until it answers false; nothing from a
    // manager that cannot list them.
    using tNetworkLotVisitor = bool (*)(int32 x, int32 z, cIVX9NetworkLot* lot, void* context);
    virtual void IterateAllNetworkLots(tNetworkLotVisitor visit, void* context) {}
    // Lays out the network lot's objects again.
    virtual bool RedevelopLot(int32 x, int32 z, cIVX9NetworkLot* lot) { return false; }

protected:
    ~cIVX9NetworkLotManager() = default;
};
