// cVX9NeighborConnection: one neighbour connection of the open city (the face's types and cells),
// with the flags the simulators keep on it, its own properties (the traffic's trip figures) and
// the serial number of the city it was made toward, so that a connection whose city was replaced
// by another on the same tile is known as stale.
#pragma once

#include "ground/auto_ref_count.h"
#include "props/vx_property_holder.h"
#include "sim/services/vx9_neighbor_connection_interface.h"

class cVX9NeighborConnection final : public cIVX9NeighborConnection {
public:
    cVX9NeighborConnection(uint32 type, int32 x, int32 z, uint32 citySerial = 0)
        : mType(type), mX(x), mZ(z), mCitySerial(citySerial) {}
    cVX9NeighborConnection(const cVX9NeighborConnection&) = delete;
    cVX9NeighborConnection& operator=(const cVX9NeighborConnection&) = delete;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    uint32 Release() override;

    uint32 GetType() const override { return mType; }
    void GetConnectionCell(int32& x, int32& z) const override {
        x = mX;
        z = mZ;
    }
    bool GetConnectionInnerCell(int32& x, int32& z) const override;
    // The same for a city of `cellsX` x `cellsZ` cells.
    bool GetConnectionInnerCell(int32& x, int32& z, int32 cellsX, int32 cellsZ) const;
    bool GetVisitedThisCycle() const override { return mVisited; }
    void SetVisitedThisCycle(bool visited) override { mVisited = visited; }
    bool GetIsActive() const override { return mActive; }
    void SetIsActive(bool active) override { mActive = active; }
    cIVXPropertyHolder* AsIVXPropertyHolder() override;
    // The traffic keeps no trip source on a connection yet.
    cIVX9TrafficSource* AsTrafficSource() override { return nullptr; }
    cIVX9RegionalCity* GetCityOnOtherSideOfConnection() const override;

    // The serial number of the city beyond when the connection was made; 0 when not known.
    uint32 GetCitySerial() const { return mCitySerial; }
    void SetCitySerial(uint32 serial) { mCitySerial = serial; }

private:
    ~cVX9NeighborConnection() = default;

    uint32 mRefCount = 0;
    uint32 mType;
    int32 mX;
    int32 mZ;
    uint32 mCitySerial;
    bool mVisited = false;
    bool mActive = true;
    cJNAutoRefCount<cVXPropertyHolder> mProperties;
};

// The inner cell of the outside cell (x, z) of a city of `cellsX` x `cellsZ` cells; false at a
// corner or for a cell on no side.
bool VX9NeighborInnerCell(int32 x, int32 z, int32 cellsX, int32 cellsZ, int32& ix, int32& iz);
