// What the network tool knows of one city cell while it solves a dragged path: the network piece
// standing there, the edge flags of each network type, the corner heights and their limits, and
// the solving step that last changed the cell.
//
// A record holds a counted reference to its piece, so every copy (a saved state of the cache, the
// list the tool takes of all cells) keeps the piece alive on its own and never releases a piece it
// does not hold.
#pragma once

#include "ground/auto_ref_count.h"
#include "networks/interfaces/vx9_network_occupant_interface.h"
#include "ground/types.h"

inline constexpr uint32 kVX9NetworkCellTypeCount = 13;

// x in the low 16 bits, z in the high 16 bits.
inline constexpr uint32 VX9PackNetworkCellId(uint32 x, uint32 z) { return (x & 0xFFFF) | (z << 16); }

struct cVX9NetworkCellInfo {
    uint32 x = 0;
    uint32 z = 0;
    uint32 networkTypes = 0; // bit t for network type t, with the bridge and tunnel bits
    cJNAutoRefCount<cIVX9NetworkOccupant> occupant;
    uint8 oneWay = 0;     // two bits per edge
    int32 dragStep = -1;  // the drag step that planned the cell
    uint32 edgeFlags[kVX9NetworkCellTypeCount] = {};
    uint32 combinedEdgeFlags = 0;
    bool planned = false;
    bool hasPiece = false;
    bool intersection = false;
    bool immovable = false;
    bool inserted = false;
    bool tunnelInterior = false;
    bool connectionNode = false;
    bool inSolveSet = false;
    bool fromOccupant = false;
    float heights[4] = {};
    // Ranges 0-3: the allowed heights of each corner; 4-7: the preferred heights.
    float ranges[8][2] = {};
    uint32 vertexIndices[4] = {};
    int32 solvedId = -1; // -1: not solved

    void RecomputeEdgesFromAllTypes() {
        uint32 all = 0;
        for (uint32 word : edgeFlags)
            all |= word;
        combinedEdgeFlags = all;
    }
};
