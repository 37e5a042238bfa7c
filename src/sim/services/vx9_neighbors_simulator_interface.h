// The neighbours simulator as the surface water reaches it (QP::spNeighborsSim; null while the
// simulator is not built): connections to neighbouring cities at cells just outside the city. The
// surface water keeps its water connections (type 9) there. Without the simulator nothing is kept.
#pragma once

#include "ground/kw_unknown.h"
#include "ground/types.h"

inline constexpr int32 kVX9NeighborConnectionWater = 9;

class cIVX9NeighborsSimulator : public cIKWUnknown {
public:
    virtual bool CreateConnection(int32 type, int32 x, int32 z, bool flag) { return false; }
    virtual bool DeleteConnection(int32 type, int32 x, int32 z, bool flag) { return false; }
    virtual bool HasConnection(int32 type, int32 x, int32 z, bool flag) const { return false; }

protected:
    ~cIVX9NeighborsSimulator() = default;
};
