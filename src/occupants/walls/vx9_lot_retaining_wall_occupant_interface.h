// The face of the retaining walls of one levelled lot: the lot, its wall type, which of the four
// edges carry a wall and a fingerprint of each edge's neighbours and terrain.
//
// Edges are numbered 0-3 and addressed by the mask 1 << e as the zone developer numbers them: 0 the
// row before the lot's first z, 1 the column after its last x, 2 the row after its last z, 3 the
// column before its first x.
#pragma once

#include "occupants/vx9_occupant_interface.h"

class cIVX9Lot;

inline constexpr uint32 kIVX9LotRetainingWallOccupantIID = 0x295D1162;

class cIVX9LotRetainingWallOccupant : public cIKWUnknown {
public:
    virtual cIVX9Occupant* AsOccupant() = 0;
    // Width and depth of the lot and the wall height; true.
    virtual bool SetSize(const float size[3]) = 0;
    // No reference added.
    virtual cIVX9Lot* GetLot() const = 0;
    // Holds one reference to the new lot and drops the old one.
    virtual void SetLot(cIVX9Lot* lot) = 0;
    // Bit e set when edge e has a wall.
    virtual int32 GetEdgeFlags() const = 0;
    virtual void SetEdgeFlags(int32 flags) = 0;
    // Per edge: 0 when the edge needs no wall, else the fingerprint of its neighbours and terrain.
    virtual void GetEdgeHashArray(int32 out[4]) const = 0;
    virtual void SetEdgeHashArray(const int32 in[4]) = 0;
    // 0: none chosen.
    virtual uint32 GetRetainingWallType() const = 0;
    virtual void SetRetainingWallType(uint32 type) = 0;

protected:
    ~cIVX9LotRetainingWallOccupant() = default;
};
