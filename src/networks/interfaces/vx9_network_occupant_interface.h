// A network occupant (one piece of road, rail, pipe, power line and the other networks) as other
// components see it: the network types the piece carries, its piece and turn, its edges and
// paths, its corner heights, its models, its surface and its night lights. Network pieces answer this face through QueryInterface; an occupant that does not answer
// it is no network piece. Nothing answers it until the network occupants subsystem exists; a piece
// that does not say otherwise has no models, no surface normal and no lights.
#pragma once

#include "ground/kw_unknown.h"
#include "ground/types.h"

class cIVX9Occupant;
class cIVX9PathInfo;
class cIY3DModelInstance;

inline constexpr uint32 kIVX9NetworkOccupantIID = 0xA821EF94;
// The piece flag of a piece whose night lights are on.
inline constexpr uint32 kVX9NetworkPieceFlagLit = 0x20000000;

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
    // The piece's models for a view: at most `capacity` into `out`, one reference each, and their
    // number in `count`. Pieces drawn by a model of their own hand out that model.
    virtual void GetModelInstances(int32 zoom, int32 rotation, cIY3DModelInstance** out, int32 capacity,
                                   int32& count) {
        count = 0;
    }
    // True when the models change with the zoom or rotation (they are then made again for each).
    virtual bool HasViewDependentModel() const { return false; }
    // The surface normal at a map point, not normalised; false where the piece cannot tell.
    virtual bool GetNormal(float x, float z, float out[3]) const { return false; }
    virtual bool IsLit() const { return HasNetworkPieceFlag(kVX9NetworkPieceFlagLit); }

    // The piece as an occupant (no reference added); null from a face that does not know it.
    virtual cIVX9Occupant* AsOccupant() { return nullptr; }
    // The network piece shown (the tile rule's result) and its turn: quarter turns in bits 0-6,
    // mirrored in bit 7.
    virtual uint32 PieceId() const { return 0; }
    virtual uint8 GetRotationAndFlip() const { return 0; }
    // The edge-type word of network type `type`: edge e in bits 8e..8e+7, bits 0-1 of each byte the
    // connection (0 none). 0 for a type the piece does not carry.
    virtual uint32 GetEdgeTypesFlag(uint32 type) const { return 0; }
    // Whether the piece carries `type` and connects across `edge` (0 west, 1 north, 2 east, 3 south).
    virtual bool ConnectsToNeighbor(uint32 edge, uint32 type) const { return false; }
    // The heights of corners 0-3 (min x min z, min x max z, max x max z, max x min z).
    virtual void GetVertexHeights(float out[4]) const { out[0] = out[1] = out[2] = out[3] = 0.0f; }
    // In the occupant manager (not a preview).
    virtual bool IsPlaced() const { return false; }
    // The number of paths of a type from `entry` to `exit` (255: any edge); 0 without paths.
    virtual uint32 PathConnectionExists(uint32 type, uint8 entry, uint8 exit) { return 0; }
    virtual int64 GetCostOfDemolition() const { return 0; }
    // True for pieces the network manager keeps as a whole (prebuilt models).
    virtual bool IsManagedGlobally() const { return false; }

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
