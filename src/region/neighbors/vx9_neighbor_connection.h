// cVX9NeighborConnection: one neighbour connection of the open city: its type (1 rail, 2 road,
// 3 highway, 4 power, 5 water pipe, 6 subway, 7 light rail, 8 avenue, 9 water, 10 dirt road,
// 11 monorail, 12 ground highway) and the cell just outside the city where it leaves (x or z is -1
// or the city's cell count on that side), with the flags the simulators keep on it.
#pragma once

#include "ground/kw_unknown.h"

class cIVX9RegionalCity;

inline constexpr uint32 kIVX9NeighborConnectionIID = 0x0773FEF2;

class cVX9NeighborConnection final : public cIKWUnknown {
public:
    cVX9NeighborConnection(uint32 type, int32 x, int32 z) : mType(type), mX(x), mZ(z) {}
    cVX9NeighborConnection(const cVX9NeighborConnection&) = delete;
    cVX9NeighborConnection& operator=(const cVX9NeighborConnection&) = delete;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    uint32 Release() override;

    uint32 GetType() const { return mType; }
    void GetConnectionCell(int32& x, int32& z) const {
        x = mX;
        z = mZ;
    }
    // The cell inside the city beside the connection's cell; false when it has none (a corner).
    bool GetConnectionInnerCell(int32& x, int32& z, int32 cellsX, int32 cellsZ) const;
    bool GetVisitedThisCycle() const { return mVisited; }
    void SetVisitedThisCycle(bool visited) { mVisited = visited; }
    bool GetIsActive() const { return mActive; }
    void SetIsActive(bool active) { mActive = active; }
    // The regional city beyond the connection's cell (no reference added); null when none.
    cIVX9RegionalCity* GetCityOnOtherSideOfConnection() const;

private:
    ~cVX9NeighborConnection() = default;

    uint32 mRefCount = 0;
    uint32 mType;
    int32 mX;
    int32 mZ;
    bool mVisited = false;
    bool mActive = true;
};
