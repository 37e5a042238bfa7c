// The city's lot manager (a face of the zone developer) as other components see it: the lot on a
// cell. Absent (QP::spLotManager null) until the zoning and development subsystem exists; callers
// then find no lot on any cell.
#pragma once

#include "city/city/vx9_city_components.h"
#include <vector>

#include "ground/kw_unknown.h"
#include "ground/types.h"

class cIVX9Lot;
class cIVX9Occupant;

// 0x681905BD, as the city's component table gives it.
inline constexpr uint32 kIVX9LotManagerIID = VX9CityComponentIID(kVX9CityLotManager);

class cIVX9LotManager : public cIKWUnknown {
public:
    // The lot covering cell (x, z); with `atLocationOnly` only when (x, z) is the lot's origin
    // cell. No reference added; null when there is none.
    virtual cIVX9Lot* GetLot(int32 x, int32 z, bool atLocationOnly) const = 0;
    // The lot a building stands on, with a reference for the caller; null when it stands on none
    // (and from a manager that does not keep buildings' lots).
    virtual cIVX9Lot* GetOccupantLot(cIVX9Occupant* building) const { return nullptr; }
    // Every lot of the city (no references added), taken at once so that a walk over them may
    // change lots; none from a manager that cannot list them.
    virtual void GetAllLots(std::vector<cIVX9Lot*>& out) const { out.clear(); }
    // Whether a lot of width x depth cells could be made with its corner at (x, z): 8 when it
    // could, smaller codes for worse reasons (0 outside the city), the worst of its cells. A manager
    // that makes no lots answers 0.
    virtual int32 CanCreateLot(int32 x, int32 z, int32 width, int32 depth, bool allowUnzoned, bool waterOK) const {
        return 0;
    }

protected:
    ~cIVX9LotManager() = default;
};
