#include "region/neighbors/vx9_neighbor_connection.h"

#include "region/neighbors/vx9_neighbors_simulator.h"

bool VX9NeighborInnerCell(int32 x, int32 z, int32 cellsX, int32 cellsZ, int32& ix, int32& iz) {
    const bool outX = x == -1 || x == cellsX, outZ = z == -1 || z == cellsZ;
    const bool inX = x >= 0 && x < cellsX, inZ = z >= 0 && z < cellsZ;
    if (!((outX && inZ) || (outZ && inX)))
        return false;
    ix = x == -1 ? 0 : x == cellsX ? cellsX - 1 : x;
    iz = z == -1 ? 0 : z == cellsZ ? cellsZ - 1 : z;
    return true;
}

bool cVX9NeighborConnection::QueryInterface(uint32 iid, void** out) {
    if (iid != kIVX9NeighborConnectionIID && iid != kIKWUnknownIID)
        return false;
    *out = static_cast<cIVX9NeighborConnection*>(this);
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
    return VX9NeighborInnerCell(mX, mZ, cellsX, cellsZ, x, z);
}

bool cVX9NeighborConnection::GetConnectionInnerCell(int32& x, int32& z) const {
    int32 ox = 0, oz = 0, cx = 0, cz = 0;
    return VX9OpenCityCells(ox, oz, cx, cz) && GetConnectionInnerCell(x, z, cx, cz);
}

cIVXPropertyHolder* cVX9NeighborConnection::AsIVXPropertyHolder() {
    if (!mProperties)
        mProperties = new cVXPropertyHolder();
    return mProperties.get();
}

cIVX9RegionalCity* cVX9NeighborConnection::GetCityOnOtherSideOfConnection() const {
    int32 ox = 0, oz = 0, cx = 0, cz = 0;
    if (!VX9OpenCityCells(ox, oz, cx, cz))
        return nullptr;
    return VX9RegionalCityAtCell(int64(ox) + mX, int64(oz) + mZ);
}
