// A network occupant (one piece of road, rail, pipe, power line and the other networks) as other
// components see it: the network types the piece carries. Network pieces answer this face through
// QueryInterface; an occupant that does not answer it is no network piece. Nothing answers it until
// the network occupants subsystem exists.
#pragma once

#include "framework/object/kw_unknown.h"
#include "util/base/types.h"

class cIVX9PathInfo;

inline constexpr uint32 kIVX9NetworkOccupantIID = 0xA821EF94;

class cIVX9NetworkOccupant : public cIKWUnknown {
public:
    // Bit n set for network type n: 0 road, 1 rail, 2 highway, 3 street, 4 pipe, 5 power line,
    // 6 avenue, 7 subway, 8 light rail, 9 monorail, 10 one-way road, 11 dirt road, 12 ground highway.
    virtual uint32 GetNetworkFlag() const = 0;
    // The piece's own flags (the renderer reads 0x40000, lit as flat ground; 0x100000, a piece that
    // shows no cell mark without active edges; 0x304, pieces raised above the ground). None until
    // the pieces say otherwise.
    virtual uint32 GetNetworkPieceFlags() const { return 0; }
    bool HasNetworkPieceFlag(uint32 flag) const { return (GetNetworkPieceFlags() & flag) != 0; }
    // Non-zero when the piece has active edges.
    virtual uint32 GetActiveEdges() const { return 0; }
    // The height of the piece's surface at a map point; false where it cannot tell.
    virtual bool GetAltitude(float x, float z, float& out) const { return false; }
    // The paths automata follow over the piece (no reference added); null where it keeps none.
    virtual cIVX9PathInfo* GetPathInfo() const { return nullptr; }

protected:
    ~cIVX9NetworkOccupant() = default;
};

// A network piece that lies below the ground (a subway or pipe piece and its connections) answers
// this face as well: which of a cell's two ground triangles it needs hidden to be seen.
inline constexpr uint32 kIVX9UndergroundNetworkOccupantIID = 0x4A10AFC2;

class cIVX9UndergroundNetworkOccupant : public cIKWUnknown {
public:
    virtual void GetHiddenTriangles(int32 cellX, int32 cellZ, bool& first, bool& second) const = 0;

protected:
    ~cIVX9UndergroundNetworkOccupant() = default;
};
