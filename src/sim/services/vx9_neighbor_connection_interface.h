// One connection of the open city to a city beside it in the region, as the simulators, the
// traffic and the city view's tools see it: its type (1 rail, 2 road, 3 highway, 4 power, 5 water
// pipe, 6 subway, 7 light rail, 8 avenue, 9 water, 10 dirt road, 11 monorail, 12 ground highway),
// the cell just outside the city where it leaves (x or z is -1 or the city's cell count on that
// side), the cell inside beside it, the flags the utility simulators keep on it in a pass, the
// properties the traffic keeps on it, and the city beyond.
#pragma once

#include "ground/kw_unknown.h"
#include "ground/types.h"

class cIVX9RegionalCity;
class cIVX9TrafficSource;
class cIVXPropertyHolder;

inline constexpr uint32 kIVX9NeighborConnectionIID = 0x0773FEF2;

class cIVX9NeighborConnection : public cIKWUnknown {
public:
    virtual uint32 GetType() const = 0;
    virtual void GetConnectionCell(int32& x, int32& z) const = 0;
    // The cell inside the open city beside the connection's cell; false when it has none (a
    // corner, or no city is open).
    virtual bool GetConnectionInnerCell(int32& x, int32& z) const = 0;
    virtual bool GetVisitedThisCycle() const = 0;
    virtual void SetVisitedThisCycle(bool visited) = 0;
    virtual bool GetIsActive() const = 0;
    virtual void SetIsActive(bool active) = 0;
    // The connection's own properties (no reference added; never null).
    virtual cIVXPropertyHolder* AsIVXPropertyHolder() = 0;
    // The connection as a source of trips for the traffic (no reference added); null while the
    // traffic keeps none for it.
    virtual cIVX9TrafficSource* AsTrafficSource() = 0;
    // The regional city beyond the connection's cell (no reference added); null when none.
    virtual cIVX9RegionalCity* GetCityOnOtherSideOfConnection() const = 0;

protected:
    ~cIVX9NeighborConnection() = default;
};
