#include "region/neighbors/vx9_neighbor_connection.h"

#include "region/neighbors/vx9_neighbors_simulator.h"

bool cVX9NeighborConnection::QueryInterface(uint32 iid, void** out) {
    if (iid != kIVX9NeighborConnectionIID && iid != kIKWUnknownIID)
        return false;
    *out = static_cast<cIKWUnknown*>(this);
    AddRef();
    return true;
}

uint32 cVX9NeighborConnection::Release() {
    if (mRefCount <= 1) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cVX9NeighborConnection::GetConnectionInnerCell(int32& x, int32& z, int32 cellsX, int32 cellsZ) const {
    const bool outX = mX == -1 || mX == cellsX, outZ = mZ == -1 || mZ == cellsZ;
    if (outX == outZ)
        return false;
    x = mX == -1 ? 0 : mX == cellsX ? cellsX - 1 : mX;
    z = mZ == -1 ? 0 : mZ == cellsZ ? cellsZ - 1 : mZ;
    return true;
}

cIVX9RegionalCity* cVX9NeighborConnection::GetCityOnOtherSideOfConnection() const {
    int32 ox = 0, oz = 0, cx = 0, cz = 0;
    if (!VX9OpenCityCells(ox, oz, cx, cz))
        return nullptr;
    return VX9RegionalCityAtCell(int64(ox) + mX, int64(oz) + mZ);
}
